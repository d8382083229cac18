#include "export/work_rows.h"

#include <algorithm>

#include "export/work_table.h"
#include "platform/table_engine.h"

namespace zel {

using platform::Decimal;

namespace {

enum WorkField { kJahr = 1, kMonat, kWg, kNummer, kKreditor, kText1, kText2, kMenge, kBestand, kGpreis };

// Where each text field lies in Row::texts.
struct TextField {
  int pos;
  std::size_t offset, width;
};
constexpr TextField kTextFields[] = {{kJahr, 0, 4},      {kMonat, 4, 2},     {kWg, 6, 3},
                                     {kNummer, 9, 20},   {kKreditor, 29, 20}, {kText1, 49, 30},
                                     {kText2, 79, 30}};

constexpr std::size_t kKeyWidth = 20;

// Whether the value, rounded to the field's decimals, fits the work table's numeric fields of
// width 10: the sign counts as a character, the point too.
bool Fits(const Decimal& value, int decimals) {
  static const Decimal kMax0 = 9999999999LL, kMin0 = -999999999LL;
  static const Decimal kMax2 = *Decimal::Parse("9999999.99"), kMin2 = *Decimal::Parse("-999999.99");
  const Decimal r = value.Round(decimals);
  return decimals == 0 ? (r >= kMin0 && r <= kMax0) : (r >= kMin2 && r <= kMax2);
}

}  // namespace

std::string WorkRows::Texts(std::string_view jahr, std::string_view monat, std::string_view wg,
                            std::string_view nummer, std::string_view kreditor,
                            std::string_view text1, std::string_view text2) {
  std::string texts;
  texts.reserve(109);
  for (const auto& [text, field] :
       {std::pair{jahr, kTextFields[0]}, std::pair{monat, kTextFields[1]},
        std::pair{wg, kTextFields[2]}, std::pair{nummer, kTextFields[3]},
        std::pair{kreditor, kTextFields[4]}, std::pair{text1, kTextFields[5]},
        std::pair{text2, kTextFields[6]}}) {
    texts += text.substr(0, std::min(text.size(), field.width));
    texts.append(field.width - std::min(text.size(), field.width), ' ');
  }
  return texts;
}

// The slot of the key, or the free slot where it belongs; the table is never full.
std::size_t WorkRows::Slot(std::string_view key) const {
  std::size_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = h & mask;; at = (at + 1) & mask) {
    const std::uint32_t entry = slots_[at];
    if (entry == 0 || std::string_view(keys_).substr((entry - 1) * kKeyWidth, kKeyWidth) == key) {
      return at;
    }
  }
}

void WorkRows::Grow() {
  slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    slots_[Slot(std::string_view(keys_).substr(row * kKeyWidth, kKeyWidth))] =
        static_cast<std::uint32_t>(row + 1);
  }
}

WorkRows::Row* WorkRows::Find(const std::string& key) {
  if (slots_.empty()) return nullptr;
  const std::uint32_t entry = slots_[Slot(key)];
  return entry == 0 ? nullptr : &rows_[entry - 1];
}

void WorkRows::Add(const std::string& key, Row row) {
  const std::size_t at = rows_.size();
  const bool fits = Fits(row.menge, 0) && (!row.hasStock || Fits(row.bestand, 0)) &&
                    Fits(row.gpreis, 2);
  rows_.push_back(std::move(row));
  keys_ += key;
  if (2 * rows_.size() > slots_.size()) {
    Grow();
  } else {
    slots_[Slot(key)] = static_cast<std::uint32_t>(at + 1);
  }
  if (fits) {
    pending_.push_back(at);
    return;
  }
  // Earlier rows go first, so that the records keep the order in which the articles were met.
  WritePending();
  platform::DbSelectArea(kWorkAlias);
  WriteNew(rows_[at]);
}

void WorkRows::AddSums(Row& row, const Decimal& quantity, const Decimal& factor,
                       const Decimal& amount) {
  // The stored sum plus quantity / factor, rounded once on the exact value.
  const Decimal menge = (row.menge * factor + quantity).Divide(factor, 0);
  const Decimal gpreis = (row.gpreis + amount).Round(2);
  if (Fits(menge, 0) && Fits(gpreis, 2)) {
    row.menge = menge;
    row.gpreis = gpreis;
    row.dirty = true;
    return;
  }
  if (row.recno == 0) WritePending();
  platform::DbSelectArea(kWorkAlias);
  platform::DbGoto(row.recno);
  platform::DbRLock();
  platform::FieldPut(kMenge, menge);
  platform::FieldPut(kGpreis, gpreis);
  row.menge = platform::FieldGetNumber(kMenge);
  row.gpreis = platform::FieldGetNumber(kGpreis);
  row.dirty = false;
}

// Appends the row and fills it in the order the pass gives its fields; the selected area is the
// work table.
void WorkRows::WriteNew(Row& row) {
  platform::DbAppend();
  row.recno = platform::RecNo();
  const std::string_view texts = row.texts;
  for (const TextField& f : kTextFields) {
    if (f.pos == kKreditor && !row.hasSupplier) continue;
    platform::FieldPut(f.pos, texts.substr(f.offset, f.width));
  }
  platform::FieldPut(kMenge, row.menge);
  if (row.hasStock) platform::FieldPut(kBestand, row.bestand);
  platform::FieldPut(kGpreis, row.gpreis);
  row.menge = platform::FieldGetNumber(kMenge);
  row.gpreis = platform::FieldGetNumber(kGpreis);
  row.dirty = false;
}

void WorkRows::WritePending() {
  if (pending_.empty()) return;
  platform::DbSelectArea(kWorkAlias);
  for (std::size_t at : pending_) WriteNew(rows_[at]);
  pending_.clear();
}

void WorkRows::Finish() {
  if (platform::DbAreaNumber(kWorkAlias) == 0) return;
  platform::DbSelectArea(kWorkAlias);
  std::vector<Row*> changed;
  for (Row& row : rows_) {
    if (row.recno != 0 && row.dirty) changed.push_back(&row);
  }
  for (Row* row : changed) {
    platform::DbGoto(row->recno);
    platform::DbRLock();
    platform::FieldPut(kMenge, row->menge);
    platform::FieldPut(kGpreis, row->gpreis);
    row->dirty = false;
  }
  if (!pending_.empty()) {
    // Appends without an index to keep up, then the index from all records in one sorted build.
    platform::DbCloseArea();
    if (!platform::DbUseArea(tableFile_)) return;
    platform::DbSelectArea(kWorkAlias);
    for (std::size_t at : pending_) WriteNew(rows_[at]);
    pending_.clear();
    platform::DbCommit();
    CreateWorkIndex();
  }
  platform::DbUnlock();
}

}  // namespace zel
