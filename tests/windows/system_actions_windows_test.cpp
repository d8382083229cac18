// The Windows queries and actions of the mail library's routines, as Windows answers them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/system/system_actions.h"
#include "platform/text/text.h"

namespace platform {
namespace {

TEST(WindowsActions, LibrariesLoadAndAreReleased) {
  EXPECT_TRUE(LibraryLoadable("kernel32.dll"));
  EXPECT_TRUE(LibraryLoadable("ws2_32"));
  EXPECT_FALSE(LibraryLoadable("no-such-library.dll"));
  EXPECT_FALSE(LibraryLoadable(std::string("kernel32.dll\0x", 14)));
  EXPECT_FALSE(LibraryLoadable(""));
}

TEST(WindowsActions, FoldersAndTheUser) {
  const std::string windows = WindowsFolder();
  ASSERT_GE(windows.size(), 3u);
  EXPECT_EQ(windows.substr(1, 2), ":\\");
  EXPECT_NE(windows.back(), '\\');
  EXPECT_EQ(Lower(SystemFolder()).rfind(Lower(windows), 0), 0u);
  const std::string temp = TempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_FALSE(UserName().empty());
}

TEST(WindowsActions, DrivesAndFreeSpace) {
  EXPECT_EQ(DriveType("C:\\"), 3);  // fixed
  EXPECT_GT(DriveType(std::nullopt), 1);  // the current folder's root exists
  // A drive letter that Windows does not map names no root.
  std::string unmapped;
  for (char letter = 'Q'; letter <= 'Y' && unmapped.empty(); ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    if (DriveType(root) == 1) unmapped = root;
  }
  ASSERT_FALSE(unmapped.empty());
  EXPECT_FALSE(FreeSpaceQuerySucceeds(unmapped));
  EXPECT_TRUE(FreeSpaceQuerySucceeds("C:\\"));
}

TEST(WindowsActions, VersionAndLocale) {
  EXPECT_EQ(WindowsPlatformId(), 2);  // the NT family
  const auto version = WindowsVersionText();
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->rfind("Windows", 0), 0u);
  EXPECT_FALSE(LocaleText(0x0E).empty());  // LOCALE_SDECIMAL
  EXPECT_EQ(LocaleText(0x7FFFFF).size(), 0u);
}

TEST(WindowsActions, PauseSecondsPausesThatLongAndNotAtAllForZeroOrLess) {
  using std::chrono::steady_clock;
  const steady_clock::time_point start = steady_clock::now();
  PauseSeconds(1);
  // Sleep may wake up to a timer tick early.
  EXPECT_GE(steady_clock::now() - start, std::chrono::milliseconds(950));
  const steady_clock::time_point none = steady_clock::now();
  PauseSeconds(0);
  PauseSeconds(-3);
  EXPECT_LT(steady_clock::now() - none, std::chrono::seconds(1));
}

}  // namespace
}  // namespace platform
