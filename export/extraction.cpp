// The pass of one export: the document headers of the merchandise-management system in record
// order, their positions condensed per article into the work table zel_um.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "export/run_context.h"
#include "export/work_table.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/table_engine.h"
#include "platform/text.h"

namespace zel {

using platform::Decimal;

namespace {

// The terminal is brought up to date with the progress line after this many headers (and at the
// end of the pass); the screen model itself carries the line of every header.
constexpr long kHeadersPerPresent = 256;

// A field of a merchandise-management table, read by position once its table is open. A field
// the table lacks keeps its name, so that reading it raises the engine's own error.
class Column {
 public:
  explicit Column(const char* name) : name_(name) {}
  void Bind() { pos_ = platform::FieldPos(name_); }
  std::string Text() const {
    return pos_ > 0 ? platform::FieldGetText(pos_) : platform::FieldGetText(name_);
  }
  Decimal Number() const {
    return pos_ > 0 ? platform::FieldGetNumber(pos_) : platform::FieldGetNumber(name_);
  }
  platform::Date DateValue() const {
    return pos_ > 0 ? platform::FieldGetDate(pos_) : platform::FieldGetDate(name_);
  }
  // Numbers by value (a blank one is 0), everything else by its stored bytes.
  std::string Identity() const {
    const int pos = pos_ > 0 ? pos_ : platform::FieldPos(name_);
    if (pos > 0 && platform::FieldInfo(pos).type == 'N') return Number().ToText();
    return Text();
  }

 private:
  const char* name_;
  int pos_ = 0;
};

// Work-table field positions, in the order of WorkTableFields().
enum WorkField { kJahr = 1, kMonat, kWg, kNummer, kKreditor, kText1, kText2, kMenge, kBestand, kGpreis };

// A list of distinct texts in the order first met, with a set beside it for the look-up.
class DistinctList {
 public:
  explicit DistinctList(std::vector<std::string>& list) : list_(list), seen_(list.begin(), list.end()) {}
  void Add(const std::string& value) {
    if (seen_.insert(value).second) list_.push_back(value);
  }

 private:
  std::vector<std::string>& list_;
  std::unordered_set<std::string> seen_;
};

// The document key of AP1001: the number as a whole number right-aligned in 7 characters with
// its blanks turned to "0", and "-00". A number too wide gives seven "*", which no key matches.
std::string DocumentKey(const Decimal& number) {
  std::string key = number.ToFixed(7, 0);
  for (char& c : key) {
    if (c == ' ') c = '0';
  }
  return key + "-00";
}

std::string Counter(long n) { return Decimal(n).ToFixed(8, 0); }

class Pass {
 public:
  explicit Pass(RunContext& run) : run_(run), groups_(run.AWG), suppliers_(run.AKREDITOR) {}

  void OpenTables() {
    const std::string& root = run_.CPATH1;
    // An area whose open was given up has nothing to attach an index to; the next operation
    // that needs it reports the missing alias.
    platform::DbUseArea(root + "\\DATEN\\AS1000.DBF");
    if (platform::DbUseArea(root + "\\DATEN\\AP1000.DBF")) {
      platform::DbSetIndex(root + "\\INDEX\\AP1001.NTX");
    }
    if (platform::DbUseArea(root + "\\DATEN\\LL1000.DBF")) {
      platform::DbSetIndex(root + "\\INDEX\\LL1001.NTX");
    }
    if (platform::DbUseArea(root + "\\DATEN\\LA1000.DBF")) {
      platform::DbSetIndex(root + "\\INDEX\\LA1004.NTX");
    }
    Bind("AS1000", {&as04_, &as10_, &as13_, &as35_});
    Bind("AP1000", {&ap04_, &ap06_, &ap07_, &ap08_, &ap09_, &ap10_, &ap12_, &ap13_, &ap18_, &ap21_});
    Bind("LL1000", {&ll07_, &ll08_});
    Bind("LA1000", {&la04_, &la16_});
  }

  void WalkHeaders() {
    platform::Console& console = platform::TheConsole();
    console.BeginBatch();
    platform::DbSelectArea("AS1000");
    platform::DbGoTop();
    long walked = 0;
    while (Select("AS1000") && !platform::Eof()) {
      Header();
      platform::DbSelectArea("AS1000");
      console.Write(run_.NYB - 2, run_.NXV + 1,
                    "AUFTRAG" + Counter(run_.NZAHL) + " " + Counter(platform::RecNo()) + " VON" +
                        Counter(platform::RecCount()));
      if (++walked % kHeadersPerPresent == 0) {
        console.EndBatch();
        console.BeginBatch();
      }
      platform::DbSkip();
    }
    console.EndBatch();
    WriteBackSums();
  }

  void CloseTables() {
    for (const char* alias : {"AS1000", "AP1000", "LL1000", "LA1000"}) {
      if (platform::DbSelectArea(alias)) platform::DbCloseArea();
    }
  }

 private:
  static bool Select(std::string_view alias) { return platform::DbSelectArea(alias); }

  // Binds the columns of one table when it is open; a table given up keeps names only.
  static void Bind(std::string_view alias, std::initializer_list<Column*> columns) {
    if (platform::DbAreaNumber(alias) == 0) return;
    platform::DbSelectArea(alias);
    for (Column* c : columns) c->Bind();
  }

  void Header() {
    const platform::Date date = as13_.DateValue();
    const std::string type = platform::Upper(as10_.Text());
    // The empty date is earlier than every date, so an empty DVON sets no lower bound.
    if (date < run_.DVON || date > run_.DBIS || (type != "R" && type != "G")) return;
    ++run_.NZAHL;
    header_.credit = type == "G";
    header_.date = date;
    header_.byNumber = platform::StartsWith(as35_.Text(), "R");
    const std::string csuch = DocumentKey(as04_.Number());

    Select("AP1000");
    if (!platform::DbSeek(csuch)) return;
    while (!platform::Eof() && platform::StartsWith(csuch, ap04_.Text())) {
      Position();
      Select("AP1000");
      platform::DbSkip();
    }
  }

  // One position of the current header; AP1000 is selected on entry.
  void Position() {
    run_.NIDNR = ap07_.Number();
    const std::string number = ap08_.Text();
    if (header_.byNumber && run_.NIDNR.IsZero() && platform::StartsWith(ap06_.Text(), "#T")) {
      run_.NIDNR = ArticleByNumber(number);
      Select("AP1000");
    }
    const Decimal amount = ap18_.Number();
    if (amount.IsZero() || run_.NIDNR.IsZero()) return;

    const int sign = header_.credit ? -1 : 1;
    const Decimal factorField = ap12_.Number();
    const Decimal factor = factorField > Decimal(0) ? factorField : Decimal(1);
    // The quantity stays the exact quotient quantity * sign / factor until a store rounds it.
    const Decimal quantity = ap13_.Number() * Decimal(sign);
    const Decimal price = amount * Decimal(sign);
    const std::string group = ap21_.Text();
    groups_.Add(platform::Upper(group));

    Counted p{number, group, ap09_.Text(), ap10_.Text(), quantity, factor, price};
    const std::string key = WorkKey(number);
    const auto row = rows_.find(key);
    if (row != rows_.end()) {
      AddToRow(row->second, p);
    } else {
      Select(kWorkAlias);
      rows_.emplace(key, NewRow(p));
    }
  }

  // The article identifier of a "#T" position found by its number in LA1001, 0 when none.
  Decimal ArticleByNumber(const std::string& number) {
    Decimal id;
    Select("LA1000");
    platform::DbSetIndex(run_.CPATH1 + "\\INDEX\\LA1001.NTX");
    if (platform::DbSeek(platform::Lower(platform::Trim(number)))) id = la04_.Number();
    platform::DbSetIndex(run_.CPATH1 + "\\INDEX\\LA1004.NTX");
    return id;
  }

  struct Counted {
    std::string number, group, text1, text2;
    Decimal quantity;  // signed, not yet divided by the factor
    Decimal factor;    // at least 1
    Decimal price;     // signed
  };

  // The sums of an article's row as the table holds them. The work table belongs to the run, so
  // the additions are kept here and written back once at the end of the pass; a sum that
  // overflows its field is written at once, so that the engine shows its "Data width error" at
  // the position that caused it and the field reads back as the table then holds it.
  struct RowSums {
    long recno = 0;
    Decimal menge, gpreis;
    bool dirty = false;
  };

  static bool Fits(const Decimal& value, int decimals) {
    return value.ToFixed(10, decimals).front() != '*';
  }

  void AddToRow(RowSums& row, const Counted& p) {
    // The stored sum plus quantity / factor, rounded once on the exact value, as a store into
    // the field rounds it.
    const Decimal menge = (row.menge * p.factor + p.quantity).Divide(p.factor, 0);
    const Decimal gpreis = (row.gpreis + p.price).Round(2);
    if (Fits(menge, 0) && Fits(gpreis, 2)) {
      row.menge = menge;
      row.gpreis = gpreis;
      row.dirty = true;
      return;
    }
    Select(kWorkAlias);
    platform::DbGoto(row.recno);
    platform::DbRLock();
    platform::FieldPut(kMenge, menge);
    platform::FieldPut(kGpreis, gpreis);
    row.menge = platform::FieldGetNumber(kMenge);
    row.gpreis = platform::FieldGetNumber(kGpreis);
    row.dirty = false;
  }

  void WriteBackSums() {
    std::vector<const RowSums*> dirty;
    for (const auto& [key, row] : rows_) {
      if (row.dirty) dirty.push_back(&row);
    }
    std::sort(dirty.begin(), dirty.end(),
              [](const RowSums* a, const RowSums* b) { return a->recno < b->recno; });
    if (dirty.empty() || !Select(kWorkAlias)) return;
    for (const RowSums* row : dirty) {
      platform::DbGoto(row->recno);
      platform::DbRLock();
      platform::FieldPut(kMenge, row->menge);
      platform::FieldPut(kGpreis, row->gpreis);
    }
    platform::DbCommit();
  }

  RowSums NewRow(const Counted& p) {
    platform::DbAppend();
    RowSums sums;
    sums.recno = platform::RecNo();
    platform::FieldPut(kJahr, platform::PadLeft(std::to_string(header_.date.Year()), 4));
    platform::FieldPut(kMonat, header_.date.ToText().substr(3, 2));
    platform::FieldPut(kWg, p.group.substr(0, std::min<std::size_t>(p.group.size(), 3)));
    platform::FieldPut(kNummer, p.number);
    Select("LL1000");
    const bool supplierFound = platform::DbSeek(run_.NIDNR);
    std::string supplierText, supplierNumber;
    if (supplierFound) {
      supplierText = ll08_.Text();
      supplierNumber = ll07_.Identity();
    }
    Select(kWorkAlias);
    if (supplierFound) {
      platform::FieldPut(kKreditor, supplierText);
      suppliers_.Add(supplierNumber);
    }
    platform::FieldPut(kText1, p.text1);
    platform::FieldPut(kText2, p.text2);
    platform::FieldPut(kMenge, p.quantity.Divide(p.factor, 0));
    Select("LA1000");
    Decimal stock;
    const bool stockFound = platform::DbSeek(run_.NIDNR);
    if (stockFound) stock = la16_.Number();
    Select(kWorkAlias);
    if (stockFound) {
      platform::FieldPut(kBestand, stock > Decimal(0) ? stock.Divide(p.factor, 0) : Decimal(0));
    }
    platform::FieldPut(kGpreis, p.price);
    sums.menge = platform::FieldGetNumber(kMenge);
    sums.gpreis = platform::FieldGetNumber(kGpreis);
    return sums;
  }

  struct HeaderState {
    bool credit = false;
    bool byNumber = false;
    platform::Date date;
  };

  RunContext& run_;
  DistinctList groups_;
  DistinctList suppliers_;
  HeaderState header_;
  std::unordered_map<std::string, RowSums> rows_;  // by the work table's key
  Column as04_{"AS04"}, as10_{"AS10"}, as13_{"AS13"}, as35_{"AS35"};
  Column ap04_{"AP04"}, ap06_{"AP06"}, ap07_{"AP07"}, ap08_{"AP08"}, ap09_{"AP09"}, ap10_{"AP10"},
      ap12_{"AP12"}, ap13_{"AP13"}, ap18_{"AP18"}, ap21_{"AP21"};
  Column ll07_{"LL07"}, ll08_{"LL08"};
  Column la04_{"LA04"}, la16_{"LA16"};
};

}  // namespace

PassOutcome ExtractIntoWorkTable() {
  RunContext& run = Run();
  if (platform::DbAreaNumber(kWorkAlias) != 0) {
    platform::DbSelectArea(kWorkAlias);
    platform::DbCloseArea();
  }
  CreateWorkTable(run.CDIR);
  if (!platform::FileExists(run.CPATH1 + "\\DATEN\\AS1000.DBF")) return PassOutcome::kNoDocumentTable;
  Pass pass(run);
  pass.OpenTables();
  pass.WalkHeaders();
  pass.CloseTables();
  // The work table is left selected with its index in control for ZELLOG.
  if (platform::DbAreaNumber(kWorkAlias) != 0) platform::DbSelectArea(kWorkAlias);
  return PassOutcome::kRan;
}

long CountAndCloseWorkTable() {
  if (platform::DbAreaNumber(kWorkAlias) == 0) return 0;
  platform::DbSelectArea(kWorkAlias);
  const long count = platform::RecCount();
  platform::DbCloseArea();
  return count;
}

}  // namespace zel
