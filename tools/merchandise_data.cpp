/*
 * Writes a reproducible sample data set of DBF tables and their NTX indexes under a root folder,
 * creating DATEN and INDEX first. The article and supplier tables are written together, then
 * document headers together with their positions, each through a DbfBulkWriter that is created
 * with its fields, fed record by record between Begin and End, and completed with Finish.
 * Afterwards each table is opened again through the table engine so that one index can be built on
 * it and closed. A single Random instance feeds every table in turn, so moving, adding or removing
 * any draw changes all later data for the same seed.
 */
#include "tools/merchandise_data.h"

#include <filesystem>
#include <vector>

#include "platform/files/files.h"
#include "platform/tables/table_engine.h"
#include "platform/text/decimal.h"
#include "platform/text/text.h"
#include "tools/dbf_bulk_writer.h"

namespace zeltools {
namespace {

using platform::Decimal;
using platform::FieldSpec;

// A small deterministic generator (64-bit linear congruential, high bits used), the same on
// every platform and library.
class Random {
 public:
  // Scrambles the seed once before the first step, so a seed of 0 still starts from a nonzero
  // state.
  explicit Random(std::uint64_t seed) : state_(seed * 2862933555777941757ULL + 3037000493ULL) {}
  std::uint32_t Below(std::uint32_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Only the upper 31 bits are used, because the low bits of this generator repeat quickly; a
    // bound of 0 returns 0 rather than dividing by zero.
    return bound == 0 ? 0 : static_cast<std::uint32_t>((state_ >> 33) % bound);
  }
  // Chance(0) is never true and Chance(100) is always true; Chance(5) holds about one time in
  // twenty.
  bool Chance(std::uint32_t percent) { return Below(100) < percent; }

 private:
  std::uint64_t state_;
};

// Pads with leading zeros only, so Digits(42, 5) gives "00042" while Digits(123456, 5) stays
// "123456".
std::string Digits(long value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

// Article numbers as a shop types them: mostly upper case, some in other spellings.
std::string ArticleNumber(long article, std::uint32_t style) {
  // Style 0 gives "ART-00042", style 1 gives "Art-00042" and style 2 gives "art-00042"; any other
  // style keeps the upper-case form.
  std::string n = "ART-" + Digits(article, 5);
  if (style == 1) n = "Art-" + Digits(article, 5);
  if (style == 2) n = platform::Lower(n);
  return n;
}

const char* const kGroups[] = {"101OBST", "102GEMUESE", "110MOLKEREI", "120BROT", "130GETRAENK",
                               "140\x8eRMEL",  // code page 850 on purpose
                               "201TEXTIL", "202SCHUHE", "301HAUSHALT", "302ELEKTRO", "401SPIEL",
                               "501B\x9aRO"};
const char* const kWords[] = {"APFEL", "BIRNE", "KAESE", "MILCH", "HEMD", "SOCKE", "TOPF", "LAMPE",
                              "BALL", "STIFT", "M\x9aSLI", "SAFT", "BROT", "TASSE", "KABEL"};

Decimal Units(long long units, int scale) { return Decimal::FromUnits(units, scale); }

}  // namespace

bool WriteMerchandiseData(const MerchandiseDataOptions& options, std::string* error) {
  std::error_code ec;
  // Failures are collected in ec rather than thrown; the is_directory check below decides whether
  // the folders really exist.
  const std::filesystem::path root = std::filesystem::absolute(options.root, ec);
  std::filesystem::create_directories(root / "DATEN", ec);
  std::filesystem::create_directories(root / "INDEX", ec);
  if (!std::filesystem::is_directory(root / "DATEN") || !std::filesystem::is_directory(root / "INDEX")) {
    *error = "cannot create the folders under " + root.string();
    return false;
  }
  // The table engine is handed system paths joined with backslashes rather than the native root.
  const std::string system = platform::SystemPath(root.string());
  const std::string daten = system + "\\DATEN\\";
  const std::string index = system + "\\INDEX\\";
  Random random(options.seed);
  // With the defaults, 300 documents give 1200 positions, max(40, 60) = 60 articles and max(5, 0)
  // = 5 suppliers.
  const long documents = std::max<long>(options.documents, 1);
  const long positions = options.positions > 0 ? options.positions : documents * 4;
  const long articles = std::max<long>(40, positions / 20);
  const long suppliers = std::max<long>(5, articles / 200);
  const platform::Date last = options.lastDay.IsEmpty() ? platform::Today() : options.lastDay;
  // This is the first day of the month before last's month. Span then runs to the end of last's
  // month, so documents may be dated after last itself.
  const platform::Date first = last.FirstOfMonth().AddDays(-1).FirstOfMonth();
  const long span = last.LastOfMonth().Serial() - first.Serial() + 1;

  // Articles and stock; suppliers of nine articles in ten.
  {
    DbfBulkWriter la, ll;
    if (!la.Create(daten + "LA1000.DBF", {{"LA04", 'N', 8, 0},
                                          {"LA05", 'C', 20, 0},
                                          {"LA06", 'C', 30, 0},
                                          {"LA16", 'N', 10, 0}}) ||
        !ll.Create(daten + "LL1000.DBF", {{"LL04", 'N', 8, 0}, {"LL07", 'C', 6, 0}, {"LL08", 'C', 30, 0}})) {
      *error = "cannot create LA1000.DBF or LL1000.DBF";
      return false;
    }
    for (long a = 1; a <= articles; ++a) {
      // Every record draws from the one generator, so the order of these calls is part of what a
      // seed produces.
      la.Begin(random.Chance(1));
      // Article identifiers are 10000 plus the running number; supplier rows and positions use the
      // same value to refer to the article.
      la.Number(0, Decimal(10000 + a));
      la.Text(1, ArticleNumber(a, random.Below(3)));
      la.Text(2, std::string(kWords[a % 15]) + " " + std::to_string(a));
      // Stock falls between -20 and 279, so some articles have negative stock.
      la.Number(3, Decimal(static_cast<long long>(random.Below(300)) - 20));
      la.End();
      // Every tenth article gets no supplier row, so 60 articles give 54 rows in LL1000.
      if (a % 10 != 0) {
        const long s = 1 + static_cast<long>(random.Below(static_cast<std::uint32_t>(suppliers)));
        ll.Begin();
        ll.Number(0, Decimal(10000 + a));
        ll.Text(1, "K" + Digits(s, 5));
        ll.Text(2, "LIEFERANT " + std::to_string(s));
        ll.End();
      }
    }
    if (!la.Finish() || !ll.Finish()) {
      *error = "cannot write LA1000.DBF or LL1000.DBF";
      return false;
    }
  }

  // Document headers and their positions, in document order.
  {
    DbfBulkWriter as, ap;
    if (!as.Create(daten + "AS1000.DBF", {{"AS04", 'N', 10, 0},
                                          {"AS10", 'C', 1, 0},
                                          {"AS13", 'D', 8, 0},
                                          {"AS20", 'C', 30, 0},
                                          {"AS35", 'C', 3, 0}}) ||
        !ap.Create(daten + "AP1000.DBF", {{"AP04", 'C', 10, 0},
                                          {"AP05", 'N', 4, 0},
                                          {"AP06", 'C', 3, 0},
                                          {"AP07", 'N', 8, 0},
                                          {"AP08", 'C', 20, 0},
                                          {"AP09", 'C', 30, 0},
                                          {"AP10", 'C', 30, 0},
                                          {"AP12", 'N', 5, 0},
                                          {"AP13", 'N', 10, 2},
                                          {"AP18", 'N', 12, 2},
                                          {"AP21", 'C', 10, 0}})) {
      *error = "cannot create AS1000.DBF or AP1000.DBF";
      return false;
    }
    long left = positions;
    for (long d = 0; d < documents; ++d) {
      const long remaining = documents - d;
      // Each document takes its share of what is left, plus or minus one, and the last document
      // takes the rest. With 1200 positions over 300 documents, the first gets 3 to 5. When there
      // are fewer positions than documents, the share is 0 and those documents get no positions.
      long count = d + 1 == documents ? left : left / remaining;
      if (d + 1 < documents && count > 1) count += static_cast<long>(random.Below(3)) - 1;
      left -= count;
      const std::uint32_t kind = random.Below(20);
      // Kinds 0 to 13 give "R" (about 70 percent), 14 and 15 give "G", 16 gives "r", 17 gives "L",
      // and 18 and 19 give "A".
      const char* type = kind < 14 ? "R" : kind < 16 ? "G" : kind == 16 ? "r" : kind == 17 ? "L" : "A";
      const long number = 1000 + d;
      as.Begin(random.Chance(1));
      as.Number(0, Decimal(number));
      as.Text(1, type);
      as.DateValue(2, platform::Date::FromSerial(first.Serial() + static_cast<long>(random.Below(static_cast<std::uint32_t>(span)))));
      as.Text(3, "KUNDE " + std::to_string(1 + random.Below(500)));
      as.Text(4, random.Chance(50) ? "R" : "");
      as.End();
      // The document key is text, so number 1000 becomes "0001000-00", which fills the
      // 10-character AP04.
      const std::string key = Digits(number, 7) + "-00";
      for (long p = 1; p <= count; ++p) {
        const long article = 1 + static_cast<long>(random.Below(static_cast<std::uint32_t>(articles)));
        // A text position names its article by number only; the export finds it in LA1001.
        const bool byNumber = random.Chance(3);
        // About one position in five gets a factor from 0 to 6 instead of 1, so zero factors do
        // occur.
        const long factor = random.Chance(20) ? static_cast<long>(random.Below(7)) : 1;
        ap.Begin(random.Chance(1));
        ap.Text(0, key);
        ap.Number(1, Decimal(p));
        ap.Text(2, byNumber ? "#T" : "");
        // A text position stores 0 as its identifier, which leaves the article number in AP08 as
        // the only way to find the article.
        ap.Number(3, Decimal(byNumber ? 0 : 10000 + article));
        ap.Text(4, ArticleNumber(article, random.Below(3)));
        ap.Text(5, std::string(kWords[article % 15]) + " " + std::to_string(article));
        ap.Text(6, random.Chance(30) ? "FARBE " + std::to_string(article % 9) : "");
        ap.Number(7, Decimal(factor));
        ap.Number(8, Units(1 + random.Below(2000), 2));
        // About one value in twenty is shifted down by 50000 units, so this column holds some
        // negative amounts.
        ap.Number(9, Units(static_cast<long long>(random.Below(100000)) - (random.Chance(5) ? 50000 : 0), 2));
        // The group depends only on the article, so an article keeps the same group across all of
        // its positions.
        ap.Text(10, kGroups[static_cast<std::size_t>(article) % (sizeof kGroups / sizeof kGroups[0])]);
        ap.End();
      }
    }
    if (!as.Finish() || !ap.Finish()) {
      *error = "cannot write AS1000.DBF or AP1000.DBF";
      return false;
    }
  }

  struct IndexToBuild {
    const char* table;
    const char* file;
    const char* key;
  };
  // Each key expression is evaluated on the opened table; the first index orders positions by
  // document key and then by position number, padded to four characters.
  for (const IndexToBuild& i : {IndexToBuild{"AP1000.DBF", "AP1001.NTX", "AP04+STR(AP05,4)"},
                                IndexToBuild{"LL1000.DBF", "LL1001.NTX", "LL04"},
                                IndexToBuild{"LA1000.DBF", "LA1004.NTX", "LA04"},
                                IndexToBuild{"LA1000.DBF", "LA1001.NTX", "LOWER(LA05)"}}) {
    if (!platform::DbUseArea(daten + i.table)) {
      *error = std::string("cannot open ") + i.table;
      return false;
    }
    const bool built = platform::DbCreateIndex(index + i.file, i.key);
    // The area is closed before the result is checked, so a failed build does not leave the table
    // open when the function returns.
    platform::DbCloseArea();
    if (!built) {
      *error = std::string("cannot build ") + i.file;
      return false;
    }
  }
  return true;
}

}  // namespace zeltools
