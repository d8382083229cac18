// The Windows queries and actions in their forms on this platform.
#include "mail/windows_routines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "mail/tsocket.h"
#include "platform/files/files.h"
#include "platform/system/system_actions.h"
#include "tests/support/scripted_console_scope.h"
#include "tests/support/temp_folder.h"

namespace mail {
namespace {

TEST(WindowsRoutines, LibraryLoadTest) {
  EXPECT_TRUE(dll_available("libc.so.6"));
  EXPECT_FALSE(dll_available("no-such-library.so"));
  testing_support::TempFolder folder;
  folder.Write("fake.dll", "MZ not a library");
  EXPECT_FALSE(dll_available(folder.System() + "\\fake.dll"));
}

TEST(WindowsRoutines, HostAddressText) {
  STARTSOCKET();
  EXPECT_EQ(host_ip_text("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(host_ip_text("localhost"), "127.0.0.1");
  // A name that is not a host name at all is refused without asking a server.
  EXPECT_EQ(host_ip_text("no host"), "");
}

TEST(WindowsRoutines, FoldersAndNames) {
  const std::string temp = temp_folder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(platform::FolderExists(temp));
  EXPECT_EQ(windows_folder(), "");
  EXPECT_EQ(windows_directory(), "");
  EXPECT_EQ(system_folder(), "");
  EXPECT_FALSE(user_name().empty());
  EXPECT_LE(computer_name().size(), 254u);
}

TEST(WindowsRoutines, FailureResultsWithoutSuchAFacility) {
  EXPECT_EQ(font_add("arial.ttf"), 0);
  EXPECT_EQ(font_remove("arial.ttf"), 0);
  EXPECT_EQ(os_version_text(), "Windows");
}

// There is no system-modal box here, and the console is no stand-in for one: the call draws
// nothing, waits for no key and returns at once.
TEST(WindowsRoutines, SystemMessageShowsNothingHere) {
  testing_support::ScriptedConsoleScope console;
  console->Write(0, 0, "Bildschirm");
  const std::string screen = console->SaveScreen();
  const int presents = console->Presents();
  console->PushKey(13);
  system_message("Text", "Titel");
  EXPECT_EQ(console->SaveScreen(), screen);
  EXPECT_EQ(console->Presents(), presents);
  EXPECT_FALSE(console->QueueEmpty());
  EXPECT_FALSE(platform::SystemMessageBox("Text", "Titel"));
}

TEST(WindowsRoutines, DiskAndLocale) {
  testing_support::TempFolder folder;
  EXPECT_EQ(disk_free_flag(folder.System()), 1);
  EXPECT_EQ(disk_free_flag(folder.System() + "\\missing"), 0);
  EXPECT_FALSE(locale_text(0x0E).empty());  // the decimal separator
  EXPECT_EQ(locale_text(0x38).empty(), false);  // the first month's name
  EXPECT_EQ(locale_text(-5), "");
}

TEST(WindowsRoutines, SleepSecondsPausesThatLongAndNotAtAllForZeroOrLess) {
  using std::chrono::steady_clock;
  const steady_clock::time_point start = steady_clock::now();
  EXPECT_FALSE(sleep_seconds(1));
  EXPECT_GE(steady_clock::now() - start, std::chrono::seconds(1));
  // A count of 0 or less is no pause at all.
  const steady_clock::time_point none = steady_clock::now();
  EXPECT_FALSE(sleep_seconds());
  EXPECT_FALSE(sleep_seconds(0));
  EXPECT_FALSE(sleep_seconds(-3));
  EXPECT_LT(steady_clock::now() - none, std::chrono::seconds(1));
}

}  // namespace
}  // namespace mail

namespace mail {
namespace {

// A stand-in desktop opener first on the search path records the arguments it was given.
TEST(WindowsRoutines, ShellOpenHandsTheFileToTheOpenerWithoutAShell) {
  testing_support::TempFolder folder;
  folder.Write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
  std::filesystem::permissions(folder.File("xdg-open"), std::filesystem::perms::owner_all);
  folder.Write("Bericht; touch gotcha.txt", "x");
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  setenv("PATH", (folder.Native() + ":" + saved).c_str(), 1);

  shell_open("print", folder.System() + "\\Bericht; touch gotcha.txt");  // no such verb here
  shell_open(std::nullopt, folder.System() + "\\Bericht; touch gotcha.txt", "-x", folder.System(), 1);
  for (int i = 0; i < 500 && !folder.Exists("xdg-open.args"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(folder.Exists("xdg-open.args"));
  std::string args;
  for (int i = 0; i < 100 && (args = folder.Read("xdg-open.args")).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(args, folder.Native() + "/Bericht; touch gotcha.txt\n");
  EXPECT_FALSE(folder.Exists("gotcha.txt"));
}

}  // namespace
}  // namespace mail
