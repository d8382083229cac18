#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/files.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::TempFolder;

TEST(CaseBlindFiles, FindsFilesWhateverTheCaseOfTheRequest) {
  TempFolder folder;
  folder.Write("as1000.dbf", "lower");
  folder.Write("ZEL.INI", "upper");
  // Folders made by another program keep their case; a folder the system makes is lower-case.
  std::filesystem::create_directory(folder.File("Daten"));
  folder.Write("Daten/Mixed.Txt", "mixed");
  EXPECT_EQ(platform::ReadWholeFile(folder.System() + "\\AS1000.DBF"), "lower");
  EXPECT_EQ(platform::ReadWholeFile(folder.System() + "\\zel.ini"), "upper");
  EXPECT_EQ(platform::ReadWholeFile(folder.System() + "\\DATEN\\mixed.txt"), "mixed");
  EXPECT_TRUE(platform::FileExists(folder.System() + "\\daten\\MIXED.TXT"));
  EXPECT_FALSE(platform::FileExists(folder.System() + "\\daten"));
  EXPECT_TRUE(platform::FolderExists(folder.System() + "\\DATEN"));
}

TEST(CaseBlindFiles, AnExactMatchWinsOverACaseBlindOne) {
  TempFolder folder;
  folder.Write("a.txt", "lower");
  folder.Write("A.TXT", "upper");
  EXPECT_EQ(platform::ReadWholeFile(folder.System() + "\\A.TXT"), "upper");
  EXPECT_EQ(platform::ReadWholeFile(folder.System() + "\\a.txt"), "lower");
}

TEST(CaseBlindFiles, CreatedNamesAreLowerCaseInExistingFoldersOfAnyCase) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("Prog"));
  ASSERT_TRUE(platform::MakeFolder(folder.System() + "\\NEU"));
  EXPECT_TRUE(folder.Exists("neu"));
  platform::File file;
  ASSERT_TRUE(file.Open(folder.System() + "\\PROG\\ZEL_UM.TXT", platform::OpenMode::kCreate));
  ASSERT_TRUE(file.Write("x"));
  file.Close();
  EXPECT_TRUE(folder.Exists("Prog/zel_um.txt"));
  EXPECT_TRUE(platform::DeleteFile(folder.System() + "\\prog\\Zel_Um.Txt"));
  EXPECT_FALSE(folder.Exists("Prog/zel_um.txt"));
}

TEST(CaseBlindFiles, NamesWithoutAFolderUseTheDefaultFolderWhenAsked) {
  TempFolder folder;
  folder.Write("zel_um.dbf", "table");
  platform::SetDefaultFolder(folder.System());
  EXPECT_TRUE(platform::FileExists("ZEL_UM.DBF"));
  EXPECT_EQ(platform::NativePath("ZEL_UM.NTX", platform::PathBase::kDefaultFolder),
            folder.Native() + "/zel_um.ntx");
  EXPECT_EQ(platform::NativePath("error.log"), "error.log");
  platform::SetDefaultFolder("");
}

TEST(CaseBlindFiles, DriveLettersAndSeparators) {
  EXPECT_EQ(platform::NativePath("C:\\"), "/");
  EXPECT_EQ(platform::SystemPath("/work/zel"), "\\work\\zel");
  EXPECT_EQ(platform::NativePath("\\"), "/");
}

TEST(FileAccess, ReadWriteSeekAndLocks) {
  TempFolder folder;
  platform::File a, b;
  ASSERT_TRUE(a.Open(folder.System() + "\\T.DBF", platform::OpenMode::kCreate));
  ASSERT_TRUE(a.Write("0123456789"));
  ASSERT_TRUE(a.WriteAt(2, "ab", 2));
  char buffer[16] = {};
  EXPECT_EQ(a.ReadAt(0, buffer, sizeof buffer), 10);
  EXPECT_EQ(std::string(buffer, 10), "01ab456789");
  EXPECT_EQ(a.Size(), 10);
  ASSERT_TRUE(b.Open(folder.System() + "\\t.dbf", platform::OpenMode::kReadWrite));
  // Locks far beyond the end, as dBASE programs place them, conflict between two handles.
  EXPECT_TRUE(a.Lock(1000000001, 1, true, false));
  EXPECT_FALSE(b.Lock(1000000001, 1, true, false));
  EXPECT_TRUE(b.Lock(1000000002, 1, true, false));
  EXPECT_TRUE(a.Unlock(1000000001, 1));
  EXPECT_TRUE(b.Lock(1000000001, 1, true, false));
  platform::File missing;
  EXPECT_FALSE(missing.Open(folder.System() + "\\none.dbf", platform::OpenMode::kRead));
  EXPECT_NE(missing.LastError(), 0);
}

}  // namespace
