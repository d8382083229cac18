// The pass of one export: the document headers of the merchandise-management system in record
// order, their positions condensed per article into the work table zel_um.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "export/distinct_list.h"
#include "export/progress_line.h"
#include "export/quotient_to_store.h"
#include "export/run_context.h"
#include "export/text_copy.h"
#include "export/work_table.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/tables/table_engine.h"
#include "platform/text/short_compare.h"
#include "platform/text/text.h"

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
  // A table's fields stay as they are while it is open, so the position and the type are taken
  // once, at the open.
  void Bind() {
    pos_ = platform::FieldPos(name_);
    number_ = pos_ > 0 && platform::FieldInfo(pos_).type == 'N';
  }
  std::string Text() const {
    return pos_ > 0 ? platform::FieldGetText(pos_) : platform::FieldGetText(name_);
  }
  // The stored bytes without a copy, valid until the next table operation.
  std::string_view View() const {
    if (pos_ > 0) return platform::FieldView(pos_);
    platform::FieldGetText(name_);
    return {};
  }
  Decimal Number() const {
    return pos_ > 0 ? platform::FieldGetNumber(pos_) : platform::FieldGetNumber(name_);
  }
  platform::Date DateValue() const {
    return pos_ > 0 ? platform::FieldGetDate(pos_) : platform::FieldGetDate(name_);
  }
  // Numbers by value (a blank one is 0), everything else by its stored bytes, into a kept text.
  void Identity(std::string* out) const {
    if (pos_ <= 0) {
      *out = Text();
    } else if (number_) {
      *out = Number().ToText();
    } else {
      AssignField(out, View());
    }
  }

 private:
  const char* name_;
  int pos_ = 0;
  bool number_ = false;
};

// The document key of AP1001: the number as a whole number right-aligned in 7 characters with
// its blanks turned to "0", and "-00". A number too wide gives seven "*", which no key matches.
// The number is written straight into the kept key, which keeps its ten characters.
void DocumentKey(const Decimal& number, std::string* key) {
  key->assign("       -00");
  number.WriteFixed(key->data(), 7, 0);
  for (std::size_t i = 0; i < 7; ++i) {
    if ((*key)[i] == ' ') (*key)[i] = '0';
  }
}

// Year and month as the work table's rows store them, made once for all rows of a header: the
// year right-aligned in four characters, the month in two digits; the empty date is year "   0"
// and a blank month. Both are cut from the date's stored form, whose year has leading zeros
// where the row's has blanks (a year is at least 1, so only the first three can be zeros).
void YearAndMonth(const platform::Date& date, std::string* year, std::string* month) {
  char stored[8];
  date.WriteStoredText(stored);
  if (date.IsEmpty()) {
    year->assign("   0");
  } else {
    AssignField(year, std::string_view(stored, 4));
    for (std::size_t i = 0; i < 3 && (*year)[i] == '0'; ++i) (*year)[i] = ' ';
  }
  AssignField(month, std::string_view(stored + 4, 2));
}

// The fields of the work table, in their order.
enum WorkField { kJahr = 1, kMonat, kWg, kNummer, kKreditor, kText1, kText2, kMenge, kBestand, kGpreis };

class Pass {
 public:
  explicit Pass(RunContext& run)
      : run_(run), groups_(run.AWG), suppliers_(run.AKREDITOR) {}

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
    long walked = 0;
    if (Select("AS1000")) platform::DbGoTop();
    while (Select("AS1000") && !platform::Eof()) {
      Header();
      if (!Select("AS1000")) break;
      const ProgressLine::Change change =
          progress_.Update(run_.NZAHL, platform::RecNo(), platform::RecCount());
      console.Write(run_.NYB - 2, run_.NXV + 1 + static_cast<int>(change.at), change.text);
      if (++walked % kHeadersPerPresent == 0) {
        console.EndBatch();
        console.BeginBatch();
      }
      platform::DbSkip();
    }
    console.EndBatch();
  }

  void CloseTables() {
    // A table given up at the open has no area to close.
    for (const char* alias : {"AS1000", "AP1000", "LL1000", "LA1000"}) {
      if (platform::DbAreaNumber(alias) != 0 && platform::DbSelectArea(alias)) platform::DbCloseArea();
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
    // The type upper-cased is exactly "R" or "G": one character, either case.
    const std::string_view type = as10_.View();
    const char kind = type.size() == 1 ? type[0] : '\0';
    const bool invoice = kind == 'R' || kind == 'r';
    const bool credit = kind == 'G' || kind == 'g';
    // The empty date is earlier than every date, so an empty DVON sets no lower bound.
    if (date < run_.DVON || date > run_.DBIS || !(invoice || credit)) return;
    ++run_.NZAHL;
    header_.credit = credit;
    YearAndMonth(date, &header_.year, &header_.month);
    header_.byNumber = as35_.View().starts_with("R");
    DocumentKey(as04_.Number(), &csuch_);
    const std::string& csuch = csuch_;

    // A select that does not come back with its table leaves the rest of the header alone
    // rather than moving another table's cursor.
    if (!Select("AP1000") || !platform::DbSeek(csuch)) return;
    while (!platform::Eof() && platform::StartsWith(csuch, ap04_.View())) {
      Position();
      if (!Select("AP1000")) return;
      platform::DbSkip();
    }
  }

  // One position of the current header; AP1000 is selected on entry.
  void Position() {
    run_.NIDNR = ap07_.Number();
    AssignField(&number_, ap08_.View());
    if (header_.byNumber && run_.NIDNR.IsZero() && ap06_.View().starts_with("#T")) {
      run_.NIDNR = ArticleByNumber(number_);
      if (!Select("AP1000")) return;
    }
    const Decimal amount = ap18_.Number();
    if (amount.IsZero() || run_.NIDNR.IsZero()) return;

    const Decimal factorField = ap12_.Number();
    Counted p;
    AssignField(&group_, ap21_.View());
    AssignField(&text1_, ap09_.View());
    AssignField(&text2_, ap10_.View());
    p.factor = factorField.Sign() > 0 ? factorField : Decimal(1);
    // A credit note counts with the opposite sign.
    const Decimal quantity = ap13_.Number();
    p.quantity = header_.credit ? -quantity : quantity;
    p.price = header_.credit ? -amount : amount;
    AssignField(&groupKey_, group_);
    platform::UpperInPlace(groupKey_);
    groups_.Add(groupKey_);

    // The work table's key is the lower-cased number; its index follows every append.
    if (!Select(kWorkAlias)) return;
    AssignField(&numberKey_, number_);
    platform::LowerInPlace(numberKey_);
    if (platform::DbSeek(numberKey_)) {
      AddToRow(p);
    } else {
      NewRow(p);
    }
  }

  // The article identifier of a "#T" position found by its number in LA1001, 0 when none.
  Decimal ArticleByNumber(const std::string& number) {
    Decimal id;
    if (!Select("LA1000")) return id;
    platform::DbSetIndex(run_.CPATH1 + "\\INDEX\\LA1001.NTX");
    if (platform::DbSeek(platform::Lower(platform::Trim(number)))) id = la04_.Number();
    platform::DbSetIndex(run_.CPATH1 + "\\INDEX\\LA1004.NTX");
    return id;
  }

  // The numbers of a counting position, read while AP1000 was selected; its texts wait in
  // number_, group_, text1_ and text2_.
  struct Counted {
    Decimal quantity;  // signed, not yet divided by the factor
    Decimal factor;    // at least 1
    Decimal price;     // signed
  };

  // Adds the position to the row found; the work table is selected and stands on it. Each store
  // rounds to the field, so MENGE is the running sum rounded at every addition. A field that an
  // overflow filled with "*" reads 0, so the sum goes on from there.
  static void AddToRow(const Counted& p) {
    platform::DbRLock();
    // Stored MENGE plus quantity / factor, with the quotient kept exact until the store rounds
    // it: MENGE has no decimals, so the sum is (stored * factor + quantity) / factor.
    const Decimal menge = platform::FieldGetNumber(kMenge);
    platform::FieldPut(kMenge, QuotientToStore(menge * p.factor + p.quantity, p.factor));
    platform::FieldPut(kGpreis, platform::FieldGetNumber(kGpreis) + p.price);
  }

  // Appends the row of an article's first counting position and fills it in this order: year and
  // month of the header, group, number, supplier, texts, quantity, stock with this position's
  // factor, amount. The work table is selected on entry.
  void NewRow(const Counted& p) {
    platform::DbAppend();
    platform::FieldPut(kJahr, header_.year);
    platform::FieldPut(kMonat, header_.month);
    platform::FieldPut(kWg, std::string_view(group_).substr(0, 3));
    platform::FieldPut(kNummer, number_);
    if (Select("LL1000") && platform::DbSeek(run_.NIDNR)) {
      AssignField(&kreditor_, ll08_.View());
      ll07_.Identity(&supplier_);
      suppliers_.Add(supplier_);
      if (!Select(kWorkAlias)) return;
      platform::FieldPut(kKreditor, kreditor_);
    } else if (!Select(kWorkAlias)) {
      return;
    }
    platform::FieldPut(kText1, text1_);
    platform::FieldPut(kText2, text2_);
    platform::FieldPut(kMenge, QuotientToStore(p.quantity, p.factor));
    if (Select("LA1000") && platform::DbSeek(run_.NIDNR)) {
      const Decimal stock = la16_.Number();
      if (!Select(kWorkAlias)) return;
      platform::FieldPut(kBestand, stock.Sign() > 0 ? QuotientToStore(stock, p.factor) : Decimal(0));
    } else if (!Select(kWorkAlias)) {
      return;
    }
    platform::FieldPut(kGpreis, p.price);
  }

  struct HeaderState {
    bool credit = false;
    bool byNumber = false;
    std::string year, month;
  };

  RunContext& run_;
  DistinctList groups_;
  DistinctList suppliers_;
  HeaderState header_;
  // The texts of a position live for the pass, so that a position costs no allocation.
  std::string csuch_, number_, group_, text1_, text2_, groupKey_, numberKey_, kreditor_, supplier_;
  ProgressLine progress_;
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
