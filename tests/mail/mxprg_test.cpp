// Program paths, the parts of a path, the mail trace and the general routines of the utility
// module.
#include "mail/mxprg.h"

#include <gtest/gtest.h>

#include "platform/dates/date.h"
#include "platform/files/files.h"
#include "platform/system/system_info.h"
#include "tests/support/temp_folder.h"
#include "toolkit/program_log.h"

namespace mail {
namespace {

using platform::Date;
using testing_support::TempFolder;

// Dereferences FromYmd's optional, so only real dates may be passed.
Date D(int y, int m, int d) { return *Date::FromYmd(y, m, d); }

// One path with the three parts DATNAME, FILENAME and FILEPATH must give for it.
struct PathCase {
  std::string path, datname, filename, filepath;
};

class PathParts : public ::testing::TestWithParam<PathCase> {};

// Only a backslash separates folders. DATNAME cuts at the last dot after that backslash, FILENAME
// keeps what follows it, and FILEPATH keeps what precedes it, without the backslash.
TEST_P(PathParts, SplitAtTheLastBackslashOnly) {
  const PathCase& c = GetParam();
  EXPECT_EQ(DATNAME(c.path), c.datname);
  EXPECT_EQ(FILENAME(c.path), c.filename);
  EXPECT_EQ(FILEPATH(c.path), c.filepath);
}

// Examples: the dot in "A.B" lies before the last backslash and so stays. In "ARCHIV.TAR.GZ" only
// the last dot counts, and ".LOG" loses everything, leaving an empty name.
INSTANTIATE_TEST_SUITE_P(
    Table, PathParts,
    ::testing::Values(PathCase{"C:\\ZEL\\ZEL.EXE", "C:\\ZEL\\ZEL", "ZEL.EXE", "C:\\ZEL"},
                      PathCase{"C:\\A.B\\PROG", "C:\\A.B\\PROG", "PROG", "C:\\A.B"},
                      PathCase{"PROG.EXE", "PROG", "PROG.EXE", ""},
                      PathCase{"ARCHIV.TAR.GZ", "ARCHIV.TAR", "ARCHIV.TAR.GZ", ""},
                      PathCase{".LOG", "", ".LOG", ""},
                      PathCase{"C:\\DIR\\.X", "C:\\DIR\\", ".X", "C:\\DIR"},
                      PathCase{"C:\\DIR\\", "C:\\DIR\\", "", "C:\\DIR"},
                      PathCase{"C:\\Daten\\Anhang.Zip", "C:\\Daten\\Anhang", "Anhang.Zip", "C:\\Daten"},
                      // A slash and the drive's colon are ordinary characters.
                      PathCase{"C:/A/B.TXT", "C:/A/B", "C:/A/B.TXT", ""},
                      PathCase{"C:ZEL.EXE", "C:ZEL", "C:ZEL.EXE", ""},
                      PathCase{"", "", "", ""}));

class ProgramPathTest : public ::testing::Test {
 protected:
  // Clears the program path so no later test inherits it.
  void TearDown() override { platform::SetProgramPath(""); }
};

TEST_F(ProgramPathTest, ExenameAndExepathAreUpperCased) {
  // EXEPATH drops the last backslash and what follows it. A file in the root gives "C:" and a bare
  // name gives an empty path.
  platform::SetProgramPath("c:\\Kasse\\M\x84rz\\zel.exe");
  EXPECT_EQ(EXENAME(), "C:\\KASSE\\M\x84RZ\\ZEL.EXE");  // only a to z change
  EXPECT_EQ(EXEPATH(), "C:\\KASSE\\M\x84RZ");
  platform::SetProgramPath("C:\\ZEL.EXE");
  EXPECT_EQ(EXEPATH(), "C:");
  platform::SetProgramPath("zel.exe");
  EXPECT_EQ(EXEPATH(), "");
}

class LogbuchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program path has no extension, so the log is zel.log in the temporary folder. The fixed
    // clock makes every line start "13.08.04 09:01:49 ".
    platform::SetProgramPath(folder.System() + "\\zel");
    platform::SetClock(std::make_unique<platform::FixedClock>(
        platform::LocalTime{D(2004, 8, 13), 9, 1, 49, 120}));
  }
  void TearDown() override {
    platform::SetProgramPath("");
    platform::SetClock(nullptr);
  }
  TempFolder folder;
};

TEST_F(LogbuchTest, CreatesTheFileWithTheFirstLine) {
  EXPECT_TRUE(LOGBUCH("SEND HELO kasse"));
  // Line form: day.month.two-digit year, time, a blank, the text, then CR LF.
  EXPECT_EQ(folder.Read("zel.log"), "13.08.04 09:01:49 SEND HELO kasse\r\n");
}

TEST_F(LogbuchTest, InterleavesWithTheProgramLogInTheOrderWritten) {
  // PRGLOG and LOGBUCH append to the same file, and the lines appear in call order.
  kvt::PRGLOG("START");
  EXPECT_TRUE(LOGBUCH("SEND EHLO kasse"));
  EXPECT_TRUE(LOGBUCH("<-250 mail.example.com"));
  kvt::PRGLOG("EMAIL OK");
  EXPECT_EQ(folder.Read("zel.log"),
            "13.08.04 09:01:49 START\r\n"
            "13.08.04 09:01:49 SEND EHLO kasse\r\n"
            "13.08.04 09:01:49 <-250 mail.example.com\r\n"
            "13.08.04 09:01:49 EMAIL OK\r\n");
}

TEST_F(LogbuchTest, SameFileWhenTheProgramHasAnExtension) {
  // With the ".EXE" extension, both writers still reach the same zel.log as with the bare name.
  platform::SetProgramPath(folder.System() + "\\ZEL.EXE");
  kvt::PRGLOG("START");
  LOGBUCH("SEND QUIT");
  EXPECT_EQ(folder.Read("zel.log"), "13.08.04 09:01:49 START\r\n13.08.04 09:01:49 SEND QUIT\r\n");
}

TEST_F(LogbuchTest, TextGoesByteForByte) {
  EXPECT_TRUE(LOGBUCH(""));
  // The explicit length 9 keeps the zero byte. Worked count: 18 characters of prefix + 9 bytes +
  // CR LF = 29.
  EXPECT_TRUE(LOGBUCH(std::string("Gr\x81\xe1" "e\rx\0y", 9)));
  EXPECT_EQ(folder.Read("zel.log"), "13.08.04 09:01:49 \r\n" +
                                        std::string("13.08.04 09:01:49 Gr\x81\xe1" "e\rx\0y\r\n", 29));
}

TEST_F(LogbuchTest, UnwritableFolderGivesFalse) {
  // The folder is never created on demand: the write fails and LOGBUCH reports false.
  platform::SetProgramPath(folder.System() + "\\missing\\zel.exe");
  EXPECT_FALSE(LOGBUCH("SEND QUIT"));
  EXPECT_FALSE(folder.Exists("missing"));
}

TEST_F(LogbuchTest, AppendsWhileAnotherHolderHasTheFileOpen) {
  LOGBUCH("one");
  platform::File other;
  // A second handle holds the log open for reading and writing, and the append must still succeed.
  ASSERT_TRUE(other.Open(folder.System() + "\\zel.log", platform::OpenMode::kReadWrite));
  EXPECT_TRUE(LOGBUCH("two"));
  other.Close();
  EXPECT_EQ(folder.Read("zel.log"), "13.08.04 09:01:49 one\r\n13.08.04 09:01:49 two\r\n");
}

class MakepathTest : public ::testing::Test {
 protected:
  // Saves the current folder because MAKEPATH can change it, and TearDown restores it.
  void SetUp() override { saved = platform::CurrentFolder(); }
  void TearDown() override { platform::ChangeFolder(saved); }
  TempFolder folder;
  std::string saved;
};

TEST_F(MakepathTest, CreatesEveryMissingLevel) {
  // MAKEPATH returns false here although all three levels get created. The current folder is left
  // where it was.
  EXPECT_FALSE(MAKEPATH(folder.System() + "\\Export\\Jahr\\Monat"));
  EXPECT_TRUE(platform::FolderExists(folder.System() + "\\export\\jahr\\monat"));
  EXPECT_TRUE(folder.Exists("export/jahr/monat"));  // new folders are lower-case on disk
  EXPECT_EQ(platform::CurrentFolder(), saved);
}

TEST_F(MakepathTest, TrailingBackslash) {
  // A trailing backslash adds no empty last level.
  MAKEPATH(folder.System() + "\\A\\B\\");
  EXPECT_TRUE(folder.Exists("a/b"));
}

TEST_F(MakepathTest, ExistingFolderBecomesTheCurrentFolder) {
  // When the full path already exists, MAKEPATH changes into it instead of creating anything.
  MAKEPATH(folder.System() + "\\a\\b");
  MAKEPATH(folder.System() + "\\a");
  EXPECT_EQ(platform::CurrentFolder(), folder.System() + "\\a");
  EXPECT_TRUE(folder.Exists("a/b"));
}

TEST_F(MakepathTest, NameWithoutBackslashDoesNothing) {
  ASSERT_TRUE(platform::ChangeFolder(folder.System()));
  // Without a backslash, nothing is created and the result is false.
  EXPECT_FALSE(MAKEPATH("neu"));
  EXPECT_FALSE(folder.Exists("neu"));
}

// ISO 8601 weeks by the Thursday rule, independent of the anchor arithmetic.
int IsoWeek(const Date& d) {
  // Maps Sunday from 0 to 7 and moves to the Thursday of the same Monday-based week. It then
  // counts weeks from 1 January of that Thursday's year. Example: Tuesday 31 December 2024 moves
  // to Thursday 2 January 2025, which is week 1.
  const int isoWeekday = d.DayOfWeek() == 0 ? 7 : d.DayOfWeek();
  const Date thursday = d.AddDays(4 - isoWeekday);
  const Date firstOfThatYear = D(thursday.Year(), 1, 1);
  return static_cast<int>((thursday.Serial() - firstOfThatYear.Serial()) / 7 + 1);
}

TEST(Kwton, ListedDates) {
  // Monday 28 December 2020 falls in week 53 of 2020, and Friday 1 January 2021 still does. Monday
  // 3 January 2022 opens week 1.
  EXPECT_EQ(KWTON(D(2020, 12, 28)), 53);
  EXPECT_EQ(KWTON(D(2021, 1, 1)), 53);
  EXPECT_EQ(KWTON(D(2022, 1, 1)), 52);
  EXPECT_EQ(KWTON(D(2022, 1, 2)), 52);
  EXPECT_EQ(KWTON(D(2022, 1, 3)), 1);
  EXPECT_EQ(KWTON(D(2024, 12, 31)), 1);
  // 4 January always lies in week 1, whatever weekday the year starts on.
  for (int year = 1960; year <= 2060; ++year) EXPECT_EQ(KWTON(D(year, 1, 4)), 1) << year;
}

TEST(Kwton, EveryDayAgreesWithTheThursdayRule) {
  // ASSERT stops at the first mismatch instead of reporting thousands of failures over these
  // roughly eighteen thousand days.
  for (Date d = D(1990, 1, 1); d <= D(2040, 12, 31); d = d.AddDays(1)) {
    ASSERT_EQ(KWTON(d), IsoWeek(d)) << d.ToText();
  }
}

TEST(Kwtoc, TwoDigits) {
  // Weeks below 10 get a leading zero. An empty date gives 0, shown as "00".
  EXPECT_EQ(KWTOC(D(2024, 2, 14)), "07");
  EXPECT_EQ(KWTOC(D(2020, 12, 28)), "53");
  EXPECT_EQ(KWTON(Date()), 0);
  EXPECT_EQ(KWTOC(Date()), "00");
}

TEST(Mycrypt, ItsOwnInverse) {
  EXPECT_EQ(MYCRYPT(""), "");
  std::string text;
  // Byte i is i * 13 truncated to a char, so the 600 characters take varied values.
  for (int i = 0; i < 600; ++i) text += static_cast<char>(i * 13);
  const std::string scrambled = MYCRYPT(text);
  ASSERT_EQ(scrambled.size(), text.size());
  EXPECT_NE(scrambled, text);
  // Applying MYCRYPT twice restores the text and the length never changes. The characters at
  // kMycryptModulus - 1 and 2 * kMycryptModulus - 1 pass through unchanged, while the first one
  // changes.
  EXPECT_EQ(MYCRYPT(scrambled), text);
  EXPECT_EQ(scrambled[kMycryptModulus - 1], text[kMycryptModulus - 1]);
  EXPECT_EQ(scrambled[2 * kMycryptModulus - 1], text[2 * kMycryptModulus - 1]);
  EXPECT_NE(scrambled[0], text[0]);
}

TEST(Ntos, NoBlanks) {
  EXPECT_EQ(NTOS(42), "42");
  EXPECT_EQ(NTOS(-7), "-7");
  EXPECT_EQ(NTOS(0), "0");
  // Leading blanks and trailing zeros of the decimal are dropped.
  EXPECT_EQ(NTOS(*platform::Decimal::Parse("  3.50")), "3.5");
}

TEST(Drives, RootsAndFolders) {
  TempFolder folder;
  EXPECT_TRUE(DISKREADY("C:\\"));
  // An existing folder gives 3 and a missing one gives 1.
  EXPECT_EQ(LWTYPE(folder.System()), 3);
  EXPECT_EQ(LWTYPE(folder.System() + "\\missing"), 1);
  EXPECT_FALSE(DISKREADY(folder.System() + "\\missing"));
  // Called without an argument, DISKREADY reports true.
  EXPECT_TRUE(DISKREADY());
  EXPECT_FALSE(ISNT());
}

}  // namespace
}  // namespace mail
