// The pass over a small hand-made data root and the export files it leads to, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "export/run_context.h"
#include "platform/dates/date.h"
#include "platform/errors/runtime_error.h"
#include "platform/files/files.h"
#include "platform/tables/table_engine.h"
#include "platform/text/text.h"
#include "tests/export/dbf_fixture.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::PadRight;
using testing_support::DbfField;
using testing_support::TempFolder;
using testing_support::WriteDbf;
using Rows = std::vector<std::vector<std::string>>;

// The four tables the pass reads, written under wawi/daten. The two-decimal fields AP13 and AP18
// hold the quantity and the amount in Pos order.
const std::vector<DbfField> kHeaderFields = {
    {"AS04", 'N', 10}, {"AS10", 'C', 1}, {"AS13", 'D', 8}, {"AS35", 'C', 3}};
const std::vector<DbfField> kPositionFields = {
    {"AP04", 'C', 10},    {"AP06", 'C', 3},  {"AP07", 'N', 8},     {"AP08", 'C', 20},
    {"AP09", 'C', 30},    {"AP10", 'C', 30}, {"AP12", 'N', 5},     {"AP13", 'N', 10, 2},
    {"AP18", 'N', 12, 2}, {"AP21", 'C', 10}};
const std::vector<DbfField> kSupplierFields = {{"LL04", 'N', 8}, {"LL07", 'C', 5}, {"LL08", 'C', 20}};
const std::vector<DbfField> kArticleFields = {{"LA04", 'N', 8}, {"LA05", 'C', 20}, {"LA16", 'N', 10}};

// Dereferences without a check; only valid dates are passed.
platform::Date Ymd(int y, int m, int d) { return *platform::Date::FromYmd(y, m, d); }

// One position row: key, code, identifier, number, texts, factor, quantity, amount, group.
std::vector<std::string> Pos(const char* key, const char* code, const char* id, const char* number,
                             const char* text1, const char* text2, const char* factor,
                             const char* quantity, const char* amount, const char* group) {
  // The order matches kPositionFields one to one. WriteDbf throws when a row's count differs.
  return {key, code, id, number, text1, text2, factor, quantity, amount, group};
}

class ExportPassTest : public ::testing::Test {
 protected:
  // Replaces process-wide state: the console, the error handler, the clock, the default folder and
  // the run context. TearDown puts back or clears each one. The clock stands at 2004-10-05, which
  // names the archive 20041005.zip in every test.
  void SetUp() override {
    auto scripted = std::make_unique<platform::ScriptedConsole>();
    console = scripted.get();
    previous = platform::SetConsole(std::move(scripted));
    // Each runtime error is recorded as its description and file name. The handler answers Default
    // where the error offers it and Retry otherwise, so tests that expect no errors check that
    // this list is empty.
    platform::SetRuntimeErrorHandler([this](const platform::RuntimeError& e) {
      errors.push_back(e.description + " " + e.filename);
      return e.canDefault ? platform::ErrorChoice::kDefault : platform::ErrorChoice::kRetry;
    });
    platform::SetClock(std::make_unique<platform::FixedClock>(platform::LocalTime{Ymd(2004, 10, 5)}));
    platform::SetDefaultFolder(folder.System());
    std::filesystem::create_directories(folder.File("wawi/daten"));
    std::filesystem::create_directories(folder.File("wawi/index"));
    zel::RunContext& run = zel::Run();
    // Reset so that no run value left by an earlier test reaches this one.
    run = zel::RunContext{};
    run.CDIR = folder.System();
    // As the settings give it: upper-cased, while the folders on disk are lower-case.
    run.CPATH1 = platform::Upper(folder.System() + "\\wawi");
    run.CFIRMA = "MUSTER GMBH";
    run.DVON = Ymd(2004, 8, 1);
    run.DBIS = Ymd(2004, 9, 30);
  }
  void TearDown() override {
    platform::DbCloseAll();
    platform::SetRuntimeErrorHandler({});
    platform::SetClock(nullptr);
    platform::SetDefaultFolder("");
    platform::SetConsole(std::move(previous));
  }

  // Joins the folder's system path with a relative path and turns every slash into a backslash:
  // "wawi/daten/as1000.dbf" becomes "<System>\wawi\daten\as1000.dbf".
  std::string Sys(const std::string& relative) const {
    std::string s = folder.System() + "\\" + relative;
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
    return s;
  }

  // Opens the table, builds an index on the key expression and closes the area again, so that no
  // area is left open for the pass.
  void Index(const char* table, const char* index, const char* key) {
    ASSERT_TRUE(platform::DbUseArea(Sys(std::string("wawi/daten/") + table)));
    ASSERT_TRUE(platform::DbCreateIndex(Sys(std::string("wawi/index/") + index), key));
    platform::DbCloseArea();
  }

  // Writes the four tables, then indexes them: positions by AP04, suppliers by LL04, and articles
  // both by LA04 and by LOWER(LA05).
  void WriteDataRoot(const Rows& headers, const Rows& positions, const Rows& suppliers,
                     const Rows& articles) {
    WriteDbf(folder.File("wawi/daten/as1000.dbf"), kHeaderFields, headers);
    WriteDbf(folder.File("wawi/daten/ap1000.dbf"), kPositionFields, positions);
    WriteDbf(folder.File("wawi/daten/ll1000.dbf"), kSupplierFields, suppliers);
    WriteDbf(folder.File("wawi/daten/la1000.dbf"), kArticleFields, articles);
    Index("ap1000.dbf", "ap1001.ntx", "AP04");
    Index("ll1000.dbf", "ll1001.ntx", "LL04");
    Index("la1000.dbf", "la1004.ntx", "LA04");
    Index("la1000.dbf", "la1001.ntx", "LOWER(LA05)");
  }

  // The pass, ZELLOG and the close, as MAIN runs them.
  long Export() {
    // The return value is the work table's row count, which equals the number of ZEL_UM lines in
    // the tests that compare them.
    EXPECT_EQ(zel::ExtractIntoWorkTable(), zel::PassOutcome::kRan);
    zel::ZELLOG();
    return zel::CountAndCloseWorkTable();
  }

  // Builds one expected ZEL_UM line. Year and month go in as given, then the group padded to 3,
  // number to 20, supplier to 20 and each text to 30, then the four ten-wide number columns as one
  // string and CR LF.
  static std::string Line(const char* jahr, const char* monat, const char* wg, const char* nummer,
                          const char* kreditor, const char* text1, const char* text2,
                          const char* numbers) {
    return std::string(jahr) + monat + PadRight(wg, 3) + PadRight(nummer, 20) +
           PadRight(kreditor, 20) + PadRight(text1, 30) + PadRight(text2, 30) + numbers + "\r\n";
  }

  TempFolder folder;
  platform::ScriptedConsole* console = nullptr;
  std::unique_ptr<platform::Console> previous;
  // Filled by the error handler set in SetUp.
  std::vector<std::string> errors;
};

TEST_F(ExportPassTest, EachRuleOfThePassShowsInTheExportFiles) {
  // The period runs from 2004-08-01 to 2004-09-30. Seven headers fall inside it, yet NZAHL expects
  // six: document 11, whose AS10 is "X", is the only one in the period whose type is not R or G in
  // either case. Documents 3, 4 and 6 lie outside, and deleted document 8 still counts.
  WriteDataRoot(
      {
          {"1", "R", "20040801", "R"},         // first day of the period
          {"2", "g", "20040930", "X"},         // last day, credit note in lower case
          {"3", "r", "20040731", "R"},         // the day before
          {"4", "R", "20041001", "R"},         // the day after
          {"10000000", "R", "20040815", "R"},  // eight digits: counted, no positions
          {"6", "G", "", "R"},                 // the empty date lies before the period
          {"7", "R", "20040820", ""},
          {"*DELETED*", "8", "R", "20040925", ""},  // deleted records count like others
          {"9", "R", "20040802", ""},
          {"11", "X", "20040810", ""},
      },
      {
          Pos("0000001-00", "", "100", "ABC", "HEMD BLAU", "GROESSE M", "2", "1", "10.00", "101 HEMD"),
          Pos("0000001-00", "", "100", "abc", "", "", "2", "1", "10.00", "101 HEMD"),
          Pos("0000001-00", "", "100", "ABC", "", "", "2", "1", "10.00", "101 HEMD"),
          Pos("0000001-00", "#T", "0", " Tx-1", "TEXTIL", "", "4", "4", "5.00", "102 hose"),
          Pos("0000001-00", "#T", "0", "NOPE", "", "", "1", "1", "7.00", "999 NIX"),
          Pos("0000001-00", "", "300", "NULL", "", "", "1", "1", "0", "888 NULL"),
          Pos("0000001-00", "", "0", "OHNE", "", "", "1", "1", "5.00", "777 OHNE"),
          Pos("0000001-01", "", "100", "ABC", "", "", "1", "1", "99.00", "101 HEMD"),
          Pos("0000002-00", "", "400", "Gut", "", "GUTSCHRIFT", "3", "6", "12.50", "07A REST"),
          Pos("0000002-00", "#T", "0", "TX-1", "", "", "1", "1", "3.00", "555 T"),
          Pos("0000003-00", "", "500", "NIE", "", "", "1", "1", "9.00", "444 NIE"),
          Pos("0000006-00", "", "500", "NIE", "", "", "1", "1", "9.00", "444 NIE"),
          Pos("0000007-00", "", "600", "Fak0", "", "", "0", "3", "3.00", "abc sonst"),
          Pos("0000007-00", "", "700", "FakNeg", "", "", "-2", "2", "2.00", "-5 minus"),
          Pos("0000007-00", "", "900", "\x8eRMEL", "", "", "1", "1", "1.00", "101 HEMD"),
          Pos("0000008-00", "", "800", "Erst", "", "", "1", "1", "1.00", "101 HEMD"),
          Pos("0000009-00", "", "800", "ERST", "", "", "1", "2", "2.05", "101 HEMD"),
      },
      {
          {"100", "L1", "ERSTER LIEFERANT"},
          {"200", "L2", "ZWEITER LIEFERANT"},
          {"600", "L1", "ERSTER LIEFERANT"},
          {"800", "L3", "DRITTER"},
      },
      {
          {"100", "ABC", "10"},
          {"200", "TX-1", "10"},
          {"400", "GUT", "-5"},
          {"600", "FAK0", "7"},
          {"800", "ERST", ""},
      });

  EXPECT_EQ(Export(), 7);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const zel::RunContext& run = zel::Run();
  EXPECT_EQ(run.NZAHL, 6);
  EXPECT_EQ(run.AKREDITOR, (std::vector<std::string>{"L1   ", "L2   ", "L3   "}));
  EXPECT_EQ(console->RowText(13).substr(21, 36), "AUFTRAG       6       10 VON      10");

  // "Erst" from deleted document 8 and "ERST" from document 9 share one line under the first
  // spelling met. Quantities 1 + 2 give 3, amounts 1.00 + 2.05 give 3.05, and 3.05 / 3 rounds to
  // 1.02. The three ABC positions of document 1 likewise add up to 30.00. Credit note 2 shows its
  // quantity and amount negated.
  const std::string expected =
      Line("2004", "08", "102", " Tx-1", "ZWEITER LIEFERANT", "TEXTIL", "",
           "         1         3      5.00      5.00") +
      Line("2004", "08", "101", "ABC", "ERSTER LIEFERANT", "HEMD BLAU", "GROESSE M",
           "         3         5     30.00     10.00") +
      Line("2004", "09", "101", "Erst", "DRITTER", "", "",
           "         3         0      3.05      1.02") +
      Line("2004", "08", "abc", "Fak0", "ERSTER LIEFERANT", "", "",
           "         3         7      3.00      1.00") +
      Line("2004", "08", "-5 ", "FakNeg", "", "", "",
           "         2         0      2.00      1.00") +
      Line("2004", "09", "07A", "Gut", "", "", "GUTSCHRIFT",
           "        -2         0    -12.50      6.25") +
      Line("2004", "08", "101", "\x8eRMEL", "", "", "",
           "         1         0      1.00      1.00");
  EXPECT_EQ(folder.Read("zel_um.txt"), expected);
  // Groups appear upper-cased and padded to 10, sorted by numeric key: -5, ABC at 0, 07A at 7,
  // 101, 102. The groups 999, 888, 777, 555 and 444 of the dropped positions are absent.
  EXPECT_EQ(folder.Read("zel_wg.txt"),
            "-5 MINUS  \r\nABC SONST \r\n07A REST  \r\n101 HEMD  \r\n102 HOSE  \r\n");
  EXPECT_EQ(folder.Read("zel_info.txt"),
            "FIRMA          MUSTER GMBH\r\n"
            "ZEITRAUM       01.08.04 - 30.09.04\r\n"
            "LIEFERANTEN    3\r\n"
            "WARENGRUPPEN   5\r\n"
            "ARTIKEL        7");
  EXPECT_TRUE(folder.Exists("20041005.zip"));
  // The merchandise-management tables are closed, the work table too.
  EXPECT_EQ(platform::DbAreaNumber("AS1000"), 0);
  EXPECT_EQ(platform::DbAreaNumber("LA1000"), 0);
  EXPECT_EQ(platform::DbAreaNumber("zel_um"), 0);
}

// A supplier table whose LL07 holds numbers lists each supplier once by value: the same number
// stored in another form, and a blank one, which counts as 0.
TEST_F(ExportPassTest, NumberedSuppliersAreListedOnceByValue) {
  // Every position comes from document 1; only the supplier table differs, rewritten below with a
  // numeric LL07 and indexed again.
  WriteDataRoot({{"1", "R", "20040805", ""}},
                {Pos("0000001-00", "", "1", "A", "", "", "1", "1", "1.00", "1"),
                 Pos("0000001-00", "", "2", "B", "", "", "1", "1", "1.00", "1"),
                 Pos("0000001-00", "", "3", "C", "", "", "1", "1", "1.00", "1"),
                 Pos("0000001-00", "", "4", "D", "", "", "1", "1", "1.00", "1"),
                 Pos("0000001-00", "", "5", "E", "", "", "1", "1", "1.00", "1")},
                {}, {});
  WriteDbf(folder.File("wawi/daten/ll1000.dbf"), {{"LL04", 'N', 8}, {"LL07", 'N', 6, 2}, {"LL08", 'C', 20}},
           {{"1", "7.5", "X"}, {"2", "7.50", "Y"}, {"3", "", "Z"}, {"4", "0.00", "V"}, {"5", "-12", "W"}});
  Index("ll1000.dbf", "ll1001.ntx", "LL04");
  EXPECT_EQ(Export(), 5);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // 7.5 and 7.50 give one entry, as do the blank value and 0.00, both at 0. Each is written as the
  // expected shows: "7.5", "0", "-12".
  EXPECT_EQ(zel::Run().AKREDITOR, (std::vector<std::string>{"7.5", "0", "-12"}));
}

TEST_F(ExportPassTest, WithBothEndsEmptyOnlyUndatedDocumentsMatch) {
  WriteDataRoot({{"1", "R", "", ""}, {"2", "R", "20040801", ""}},
                {Pos("0000001-00", "", "1", "A", "", "", "1", "1", "1.50", "1"),
                 Pos("0000002-00", "", "2", "B", "", "", "1", "1", "1.50", "2")},
                {}, {});
  // Both ends empty match only header 1, whose date is empty. Its year shows as 0 right-aligned in
  // four characters and its month as two blanks.
  zel::Run().DVON = platform::Date();
  zel::Run().DBIS = platform::Date();
  EXPECT_EQ(Export(), 1);
  EXPECT_EQ(folder.Read("zel_um.txt"),
            Line("   0", "  ", "1", "A", "", "", "", "         1         0      1.50      1.50"));
  EXPECT_EQ(folder.Read("zel_info.txt").substr(0, 64),
            "FIRMA          MUSTER GMBH\r\nZEITRAUM         .  .   -   .  .  \r\n");
}

// A row's year stands right-aligned with blanks in front, whatever its number of digits; the
// month keeps its leading zero.
TEST_F(ExportPassTest, YearsOfFewerThanFourDigitsStandRightAlignedInTheirRows) {
  WriteDataRoot({{"1", "R", "00010101", ""},
                 {"2", "R", "00091231", ""},
                 {"3", "R", "00990615", ""},
                 {"4", "R", "09990228", ""},
                 {"5", "R", "10001130", ""},
                 {"6", "R", "99991231", ""}},
                {Pos("0000001-00", "", "1", "A", "", "", "1", "1", "1.00", "1"),
                 Pos("0000002-00", "", "2", "B", "", "", "1", "1", "1.00", "1"),
                 Pos("0000003-00", "", "3", "C", "", "", "1", "1", "1.00", "1"),
                 Pos("0000004-00", "", "4", "D", "", "", "1", "1", "1.00", "1"),
                 Pos("0000005-00", "", "5", "E", "", "", "1", "1", "1.00", "1"),
                 Pos("0000006-00", "", "6", "F", "", "", "1", "1", "1.00", "1")},
                {}, {});
  // The widest period a Date allows, so every header's date falls inside it.
  zel::Run().DVON = Ymd(1, 1, 1);
  zel::Run().DBIS = Ymd(9999, 12, 31);
  EXPECT_EQ(Export(), 6);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const char* numbers = "         1         0      1.00      1.00";
  EXPECT_EQ(folder.Read("zel_um.txt"),
            Line("   1", "01", "1", "A", "", "", "", numbers) + Line("   9", "12", "1", "B", "", "", "", numbers) +
                Line("  99", "06", "1", "C", "", "", "", numbers) + Line(" 999", "02", "1", "D", "", "", "", numbers) +
                Line("1000", "11", "1", "E", "", "", "", numbers) + Line("9999", "12", "1", "F", "", "", "", numbers));
}

TEST_F(ExportPassTest, APeriodBackwardsExportsNothingButStillWritesEveryFile) {
  WriteDataRoot({{"1", "R", "20040801", ""}},
                {Pos("0000001-00", "", "1", "A", "", "", "1", "1", "1.50", "1")}, {}, {});
  // The start lies after the end, so no header matches. The console row still shows 1 document
  // read and 0 counted.
  zel::Run().DVON = Ymd(2004, 9, 1);
  zel::Run().DBIS = Ymd(2004, 8, 1);
  EXPECT_EQ(Export(), 0);
  EXPECT_EQ(zel::Run().NZAHL, 0);
  EXPECT_EQ(console->RowText(13).substr(21, 36), "AUFTRAG       0        1 VON       1");
  EXPECT_EQ(folder.Read("zel_um.txt"), "");
  EXPECT_EQ(folder.Read("zel_wg.txt"), "");
  EXPECT_EQ(folder.Read("zel_info.txt"),
            "FIRMA          MUSTER GMBH\r\nZEITRAUM       01.09.04 - 01.08.04\r\n"
            "LIEFERANTEN    0\r\nWARENGRUPPEN   0\r\nARTIKEL        0");
  // The archive is read back by Python's zipfile module, whose listing of names goes into
  // listing.txt. The entry names come out upper-cased in the order ZEL_WG, ZEL_UM, ZEL_INFO.
  const std::string listing = folder.File("listing.txt");
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import zipfile,sys; "
                         "print(zipfile.ZipFile(sys.argv[1]).namelist())\" " +
                         folder.File("20041005.zip") + " >" + listing)
                            .c_str()),
            0);
  EXPECT_EQ(folder.Read("listing.txt"), "['ZEL_WG.TXT', 'ZEL_UM.TXT', 'ZEL_INFO.TXT']\n");
}

TEST_F(ExportPassTest, AGroupFileThatCannotBeCreatedMeansNoArchiveAndUnsortedGroups) {
  WriteDataRoot({{"1", "R", "20040801", ""}},
                {Pos("0000001-00", "", "1", "A", "", "", "1", "1", "1.50", "102"),
                 Pos("0000001-00", "", "2", "B", "", "", "1", "1", "1.50", "101")},
                {}, {});
  // A folder in the way of ZEL_WG.TXT: the file cannot be created, silently.
  std::filesystem::create_directories(folder.File("zel_wg.txt"));
  EXPECT_EQ(Export(), 2);
  EXPECT_EQ(zel::Run().AWG, (std::vector<std::string>{"102       ", "101       "}));
  EXPECT_EQ(folder.Read("zel_um.txt").size(), 2u * 151u);
  EXPECT_TRUE(folder.Exists("zel_info.txt"));
  EXPECT_FALSE(folder.Exists("20041005.zip"));
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExportPassTest, WithoutTheDocumentTableThePassLeavesAnEmptyWorkTableAndTheRunValues) {
  // No data root is written, so the document table is missing. The preset AWG and NZAHL show that
  // this outcome leaves the run values untouched, while the work table is still created and left
  // open.
  zel::Run().AWG = {"101"};
  zel::Run().NZAHL = 2;
  EXPECT_EQ(zel::ExtractIntoWorkTable(), zel::PassOutcome::kNoDocumentTable);
  EXPECT_NE(platform::DbAreaNumber("zel_um"), 0);
  EXPECT_EQ(zel::CountAndCloseWorkTable(), 0);
  EXPECT_EQ(zel::Run().NZAHL, 2);
  EXPECT_EQ(zel::Run().AWG, std::vector<std::string>{"101"});
  EXPECT_TRUE(folder.Exists("zel_um.dbf"));
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExportPassTest, ZellogReportsWhatThisRunWrote) {
  WriteDataRoot({{"1", "R", "20040801", ""}},
                {Pos("0000001-00", "", "1", "A", "", "", "1", "1", "1.50", "101")}, {}, {});
  ASSERT_EQ(zel::ExtractIntoWorkTable(), zel::PassOutcome::kRan);
  zel::ExportWritten written = zel::ZELLOG();
  EXPECT_TRUE(written.textFiles);
  // The archive is reported by its full system path in the data root's folder.
  EXPECT_EQ(written.archive, folder.System() + "\\20041005.zip");

  // The archive is built under a temporary name; a folder of that name makes the writer fail,
  // and the older archive stays. The three text files were still this run's.
  std::filesystem::create_directories(folder.File("20041005.zip.$$$"));
  written = zel::ZELLOG();
  EXPECT_TRUE(written.textFiles);
  EXPECT_EQ(written.archive, "");
  EXPECT_TRUE(folder.Exists("20041005.zip"));
  std::filesystem::remove(folder.File("20041005.zip.$$$"));

  // ZEL_UM.TXT takes no bytes (a link to a full device).
  std::filesystem::remove(folder.File("zel_um.txt"));
  // Writes to /dev/full fail for lack of space, so the text files count as not written.
  std::filesystem::create_symlink("/dev/full", folder.File("zel_um.txt"));
  EXPECT_FALSE(zel::ZELLOG().textFiles);
  std::filesystem::remove(folder.File("zel_um.txt"));

  // A text file that cannot be created: no older copy, so no archive either.
  std::filesystem::create_directories(folder.File("zel_um.txt"));
  std::filesystem::remove(folder.File("20041005.zip"));
  written = zel::ZELLOG();
  EXPECT_FALSE(written.textFiles);
  EXPECT_EQ(written.archive, "");
  EXPECT_FALSE(folder.Exists("20041005.zip"));
  // None of the three ZELLOG calls changed the work table, which still holds its one row.
  EXPECT_EQ(zel::CountAndCloseWorkTable(), 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExportPassTest, ASecondPassReplacesTheWorkTable) {
  WriteDataRoot({{"1", "R", "20040801", ""}},
                {Pos("0000001-00", "", "1", "A", "", "", "1", "1", "1.50", "1")}, {}, {});
  ASSERT_EQ(zel::ExtractIntoWorkTable(), zel::PassOutcome::kRan);
  zel::Run().NZAHL = 0;
  // NZAHL is cleared between the passes. A count of 1 rather than 2 shows that the second pass
  // replaces the work table instead of adding to it.
  ASSERT_EQ(zel::ExtractIntoWorkTable(), zel::PassOutcome::kRan);
  EXPECT_EQ(zel::CountAndCloseWorkTable(), 1);
}

TEST_F(ExportPassTest, ASumTooWideForItsFieldIsADataWidthErrorAndReadsZeroAfterDefault) {
  // The first two amounts add up to 12000000.00; the one runtime error comes when that sum is
  // stored.
  WriteDataRoot({{"1", "R", "20040801", ""}},
                {Pos("0000001-00", "", "1", "A", "", "", "1", "1", "6000000.00", "1"),
                 Pos("0000001-00", "", "1", "A", "", "", "1", "1", "6000000.00", "1"),
                 Pos("0000001-00", "", "1", "A", "", "", "1", "1", "5.00", "1")},
                {}, {});
  EXPECT_EQ(Export(), 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].substr(0, 16), "Data width error");
  // The "*" that "Default" kept reads as 0, so the third amount starts the sum afresh.
  EXPECT_EQ(folder.Read("zel_um.txt").substr(109),
            "         3         0      5.00      1.67\r\n");
}

TEST_F(ExportPassTest, SumsAtTheEdgeOfTheirFieldsStillFit) {
  // Type G negates the sums. -999999999 and -999999.99 (500000.00 + 499999.99) each fill exactly
  // ten characters, and 999999.99 over 999999999 rounds to a unit price of 0.00.
  WriteDataRoot({{"1", "G", "20040801", ""}},
                {Pos("0000001-00", "", "1", "A", "", "", "1", "999999999", "500000.00", "1"),
                 Pos("0000001-00", "", "1", "A", "", "", "1", "0", "499999.99", "1")},
                {}, {});
  EXPECT_EQ(Export(), 1);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(folder.Read("zel_um.txt").substr(109),
            "-999999999         0-999999.99      0.00\r\n");
}

TEST_F(ExportPassTest, AFirstAmountTooWideForItsFieldKeepsItsRowAmongTheOthers) {
  // B's first amount, 12345678.00, is eleven characters wide. Its second amount and quantity give
  // 2 + 1 = 3 and 4.00, so the unit price is 4.00 / 3 = 1.33.
  WriteDataRoot({{"1", "R", "20040801", ""}},
                {Pos("0000001-00", "", "1", "A", "", "", "1", "1", "1.00", "1"),
                 Pos("0000001-00", "", "2", "B", "", "", "1", "2", "12345678.00", "1"),
                 Pos("0000001-00", "", "3", "C", "", "", "1", "1", "3.00", "1"),
                 Pos("0000001-00", "", "2", "B", "", "", "1", "1", "4.00", "1")},
                {}, {});
  EXPECT_EQ(Export(), 3);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].substr(0, 16), "Data width error");
  // B's first amount left "*", which reads as 0; its second amount counts from there.
  const std::string um = folder.Read("zel_um.txt");
  ASSERT_EQ(um.size(), 3u * 151u);
  // Rows stay in the order their numbers were first met, A, B, C, even though B's first amount
  // failed.
  EXPECT_EQ(um.substr(9, 1) + um.substr(151 + 9, 1) + um.substr(302 + 9, 1), "ABC");
  EXPECT_EQ(um.substr(151 + 109, 42), "         3         0      4.00      1.33\r\n");
}

TEST_F(ExportPassTest, AMissingPositionTableGoesToTheErrorBox) {
  WriteDataRoot({{"1", "R", "20040801", ""}},
                {Pos("0000001-00", "", "1", "A", "", "", "1", "1", "1.50", "1")}, {}, {});
  std::filesystem::remove(folder.File("wawi/daten/ap1000.dbf"));
  // "Default" at the open goes on without the table; the select that needs it offers only
  // "Quit" and "Retry", and Quit ends the program with exit code 1.
  EXPECT_EXIT(
      {
        platform::ChangeFolder(folder.System());
        platform::SetRuntimeErrorHandler([](const platform::RuntimeError& e) {
          if (e.description == "Alias does not exist") platform::QuitAfterRuntimeError(e);
          if (e.description != "Open error") std::abort();
          return platform::ErrorChoice::kDefault;
        });
        zel::ExtractIntoWorkTable();
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_NE(folder.Read("error.log").find("Alias does not exist"), std::string::npos);
}

}  // namespace
