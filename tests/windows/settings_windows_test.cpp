// The settings rewrite on Windows: the new text replaces the file in one step (MoveFileExA), and
// when another program keeps the file open so that it cannot be replaced, it is rewritten in
// place.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "toolkit/settings_file.h"

namespace {

using testing_support::TempFolder;

const char kSettings[] = "[EXPORT]\r\nDATEN=C:\\WAWI\r\nDATUM=01.11.26\r\n[FIRMA]\r\nNAME=Muster\r\n";
const char kRewritten[] = "[EXPORT]\r\nDATEN=C:\\WAWI\r\nDATUM=15.12.26\r\n[FIRMA]\r\nNAME=Muster\r\n";

TEST(WindowsSettings, RewriteReplacesTheFile) {
  TempFolder folder;
  folder.Write("zel.ini", kSettings);
  kvt::RewriteSettingsKey(folder.System() + "\\ZEL.INI", "EXPORT", "DATUM", "15.12.26");
  EXPECT_EQ(folder.Read("zel.ini"), kRewritten);
  EXPECT_FALSE(folder.Exists("zel.ini.~in"));
  EXPECT_EQ(kvt::ReadSettingsKey(folder.System() + "\\zel.ini", "EXPORT", "DATUM"), "15.12.26");
}

TEST(WindowsSettings, RewriteInPlaceWhileAnotherProgramHoldsTheFile) {
  TempFolder folder;
  folder.Write("zel.ini", kSettings);
  // An editor that shares reading and writing but not deleting: the file cannot be replaced.
  HANDLE editor = ::CreateFileA((folder.System() + "\\zel.ini").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(editor, INVALID_HANDLE_VALUE);
  kvt::RewriteSettingsKey(folder.System() + "\\zel.ini", "EXPORT", "DATUM", "15.12.26");
  ::CloseHandle(editor);
  EXPECT_EQ(folder.Read("zel.ini"), kRewritten);
  EXPECT_FALSE(folder.Exists("zel.ini.~in"));
}

}  // namespace
