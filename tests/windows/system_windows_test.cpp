// Windows system queries and the clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "platform/dates/date.h"
#include "platform/files/files.h"
#include "platform/system/system_info.h"
#include "platform/text/text.h"

namespace platform {
namespace {

// ProgramPath is read before the override is set, so the last check can show that an empty text
// drops the override and the module path comes back.
TEST(WindowsSystem, ProgramPathIsTheModulePathWithItsDrive) {
  const std::string path = ProgramPath();
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path[1], ':');
  EXPECT_EQ(path[2], '\\');
  const std::string lower = Lower(path);
  // The name after the last backslash is compared in lower case, so the case in which Windows
  // reports the file name does not matter.
  EXPECT_EQ(lower.substr(lower.rfind('\\') + 1), "zel_windows_tests.exe") << path;
  EXPECT_TRUE(FileExists(path, PathBase::kCurrentFolder));
  SetProgramPath("C:\\ZEL\\ZEL.EXE");
  EXPECT_EQ(ProgramPath(), "C:\\ZEL\\ZEL.EXE");
  SetProgramPath("");
  EXPECT_EQ(ProgramPath(), path);
}

TEST(WindowsSystem, DrivesSwitchAndComeBack) {
  const std::string start = CurrentDrive();
  ASSERT_EQ(start.size(), 1u);
  const std::string folder = CurrentFolder();
  // The other drive is only tried when its root exists; the start drive is switched back to in any
  // case, so later tests keep the starting folder.
  const std::string other = start == "C" ? "Z" : "C";  // Wine maps both
  if (FolderExists(other + ":\\")) {
    // A lower-case letter is accepted, and CurrentDrive then answers it in upper case.
    EXPECT_TRUE(ChangeDrive(Lower(other)));
    EXPECT_EQ(CurrentDrive(), other);
  }
  // A digit and an empty text are refused and must leave the current drive unchanged.
  EXPECT_FALSE(ChangeDrive("1"));
  EXPECT_FALSE(ChangeDrive(""));
  EXPECT_TRUE(ChangeDrive(start));
  EXPECT_EQ(CurrentDrive(), start);
  EXPECT_EQ(Lower(CurrentFolder()), Lower(folder));
}

TEST(WindowsSystem, ComputerNameAndOperatingSystemText) {
  const std::string name = ComputerName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 15u);
  const std::string os = OperatingSystemText();
  // Requires a name part that does not begin with a blank, then three dot-separated numbers whose
  // second has at least two digits and third at least four, with optional text after them;
  // "Windows X 10.00.19045" matches.
  EXPECT_TRUE(std::regex_match(os, std::regex("Windows [^ ].* [0-9]+\\.[0-9]{2,}\\.[0-9]{4,}( .*)?")))
      << os;
  (void)NetworkPresent();  // Wine has no network provider; the call must simply answer
}

TEST(WindowsSystem, ClockGivesLocalTimeAndItsOffset) {
  const LocalTime now = Now();
  EXPECT_FALSE(now.date.IsEmpty());
  EXPECT_GE(now.date.Year(), 2020);
  // The range is -720 to +840 minutes, which is UTC-12 to UTC+14.
  EXPECT_GE(now.utcOffsetMinutes, -12 * 60);
  EXPECT_LE(now.utcOffsetMinutes, 14 * 60);
  // The driver passes the offset that the zone it set has at this moment.
  if (const char* expected = std::getenv("ZEL_EXPECTED_UTC_OFFSET")) {
    EXPECT_EQ(now.utcOffsetMinutes, std::atoi(expected));
  }
}

}  // namespace
}  // namespace platform
