#include "export/export_files.h"

#include <algorithm>
#include <cstring>

#include "export/fixed_form.h"
#include "platform/text/text.h"

namespace zel {

using platform::Decimal;

namespace {
constexpr int kNumberWidth = 10;
constexpr const char* kLineEnd = "\r\n";
// The text columns and the four number columns of a line, and its CR LF.
constexpr std::size_t kZelUmLineLength = 4 + 2 + 3 + 20 + 20 + 30 + 30 + 4 * kNumberWidth + 2;

// The number form written into out[0, kNumberWidth).
void WriteNumberColumn(const Decimal& value, int decimals, char* out) {
  value.WriteFixed(out, kNumberWidth, decimals);
}

// Divide yields 0 for a zero divisor, as every division in the program does.
Decimal UnitPrice(const Decimal& gpreis, const Decimal& menge) { return gpreis.Divide(menge, 2); }

}  // namespace

std::string NumberColumn(const Decimal& value, int decimals) {
  std::string column(kNumberWidth, ' ');
  WriteNumberColumn(value, decimals, column.data());
  return column;
}

std::string UnitPriceColumn(const Decimal& gpreis, const Decimal& menge) {
  return NumberColumn(UnitPrice(gpreis, menge), 2);
}

namespace zel_um_line {

char* Begin(std::string* out) {
  const std::size_t at = out->size();
  out->resize(at + kZelUmLineLength);
  return out->data() + at;
}

void PutNumbers(char* at, const Decimal& menge, const Decimal& bestand, const Decimal& gpreis) {
  WriteNumberColumn(menge, 0, at);
  WriteNumberColumn(bestand, 0, at + kNumberWidth);
  WriteNumberColumn(gpreis, 2, at + 2 * kNumberWidth);
  WriteNumberColumn(UnitPrice(gpreis, menge), 2, at + 3 * kNumberWidth);
  std::memcpy(at + 4 * kNumberWidth, kLineEnd, 2);
}

namespace {
// A number column from a numeric field of the column's width and decimals. Bytes already in the
// number form are the column as WriteNumberColumn would write the number they read, so they go
// in as they are; every other stored form (blanks, "*", a sign that the form does not show) is
// read and written anew. Returns the number read, as ParseField reads it.
Decimal PutStoredColumn(char* at, std::string_view stored, int decimals) {
  Decimal value;
  if (stored.size() == kNumberWidth && IsFixedForm(stored, decimals, &value)) {
    std::memcpy(at, stored.data(), kNumberWidth);
  } else {
    value = Decimal::ParseField(stored, decimals);
    WriteNumberColumn(value, decimals, at);
  }
  return value;
}
}  // namespace

void PutStoredNumbers(char* at, std::string_view menge, std::string_view bestand,
                      std::string_view gpreis) {
  const Decimal mengeValue = PutStoredColumn(at, menge, 0);
  PutStoredColumn(at + kNumberWidth, bestand, 0);
  const Decimal gpreisValue = PutStoredColumn(at + 2 * kNumberWidth, gpreis, 2);
  WriteNumberColumn(UnitPrice(gpreisValue, mengeValue), 2, at + 3 * kNumberWidth);
  std::memcpy(at + 4 * kNumberWidth, kLineEnd, 2);
}

}  // namespace zel_um_line

// A line is written in its place at the end of *out, a work row at a time into the file's block,
// without a text per column.
void AppendZelUmLine(const WorkRow& row, std::string* out) {
  const std::string* const texts[] = {&row.JAHR,     &row.MONAT, &row.WG,   &row.NUMMER,
                                      &row.KREDITOR, &row.TEXT1, &row.TEXT2};
  AppendZelUmLineFrom(
      out, [&](int i) { return std::string_view(*texts[i]); },
      [&](char* at) { zel_um_line::PutNumbers(at, row.MENGE, row.BESTAND, row.GPREIS); });
}

std::string ZelUmLine(const WorkRow& row) {
  std::string line;
  line.reserve(kZelUmLineLength);
  AppendZelUmLine(row, &line);
  return line;
}

std::string ZelInfoText(std::string_view firma, const platform::Date& von,
                        const platform::Date& bis, std::size_t suppliers, std::size_t groups,
                        long articles) {
  std::string text;
  text += "FIRMA          " + std::string(firma) + kLineEnd;
  text += "ZEITRAUM       " + von.ToText() + " - " + bis.ToText() + kLineEnd;
  text += "LIEFERANTEN    " + std::to_string(suppliers) + kLineEnd;
  text += "WARENGRUPPEN   " + std::to_string(groups) + kLineEnd;
  text += "ARTIKEL        " + std::to_string(articles);
  return text;
}

Decimal GroupSortKey(std::string_view group) {
  const std::string_view head = group.substr(0, std::min<std::size_t>(group.size(), 3));
  std::size_t i = 0;
  while (i < head.size() &&
         (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) {
    ++i;
  }
  bool negative = false;
  if (i < head.size() && (head[i] == '+' || head[i] == '-')) negative = head[i++] == '-';
  platform::DecimalUnits units = 0;
  int scale = 0;
  bool point = false, digit = false;
  for (; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      units = units * 10 + (c - '0');
      if (point) ++scale;
    } else {
      break;
    }
  }
  if (!digit) return Decimal();
  return Decimal::FromUnits(negative ? -units : units, scale);
}

void SortProductGroups(std::vector<std::string>& groups) {
  std::vector<std::pair<Decimal, std::string>> keyed;
  keyed.reserve(groups.size());
  for (std::string& g : groups) keyed.emplace_back(GroupSortKey(g), std::move(g));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < groups.size(); ++i) groups[i] = std::move(keyed[i].second);
}

std::string ZelWgText(const std::vector<std::string>& groups) {
  std::string text;
  for (const std::string& g : groups) text += g + kLineEnd;
  return text;
}

std::string ArchiveName(const platform::Date& day) { return day.ToStoredText() + ".zip"; }

}  // namespace zel
