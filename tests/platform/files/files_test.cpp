/*
 * Tests the file layer, which takes paths with backslashes and drive letters and finds files on a
 * case-sensitive file system whatever the case of the request. The case-blind tests cover lookup,
 * exact matches taking precedence, and lower-case names for what the program creates. They also
 * check that names resolved earlier are reused, with folder reads counted through
 * FileCalls().listings, and that renames, replacements and deletions by other programs are still
 * seen. The access tests cover positioned reads and writes and byte-range locks between two
 * handles on one file. Each test works in its own TempFolder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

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
  // Daten keeps its mixed case on disk, so each folder level of a request is matched case-blindly,
  // not only the file name.
  folder.Write("Daten/Mixed.Txt", "mixed");
  EXPECT_EQ(platform::ReadWholeFile(folder.System() + "\\AS1000.DBF"), "lower");
  EXPECT_EQ(platform::ReadWholeFile(folder.System() + "\\zel.ini"), "upper");
  EXPECT_EQ(platform::ReadWholeFile(folder.System() + "\\DATEN\\mixed.txt"), "mixed");
  EXPECT_TRUE(platform::FileExists(folder.System() + "\\daten\\MIXED.TXT"));
  // A folder does not count as a file, while FolderExists finds it under any case.
  EXPECT_FALSE(platform::FileExists(folder.System() + "\\daten"));
  EXPECT_TRUE(platform::FolderExists(folder.System() + "\\DATEN"));
}

TEST(CaseBlindFiles, AnExactMatchWinsOverACaseBlindOne) {
  TempFolder folder;
  // With a.txt and A.TXT both present, a request that matches one exactly gets that one rather
  // than whichever a case-blind search meets first.
  folder.Write("a.txt", "lower");
  folder.Write("A.TXT", "upper");
  EXPECT_EQ(platform::ReadWholeFile(folder.System() + "\\A.TXT"), "upper");
  EXPECT_EQ(platform::ReadWholeFile(folder.System() + "\\a.txt"), "lower");
}

TEST(CaseBlindFiles, CreatedNamesAreLowerCaseInExistingFoldersOfAnyCase) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("Prog"));
  // The new folder is created under the lower-cased name.
  ASSERT_TRUE(platform::MakeFolder(folder.System() + "\\NEU"));
  EXPECT_TRUE(folder.Exists("neu"));
  platform::File file;
  // The existing folder Prog is found under PROG and kept as it is; only the new file name is
  // lowered to zel_um.txt.
  ASSERT_TRUE(file.Open(folder.System() + "\\PROG\\ZEL_UM.TXT", platform::OpenMode::kCreate));
  ASSERT_TRUE(file.Write("x"));
  file.Close();
  EXPECT_TRUE(folder.Exists("Prog/zel_um.txt"));
  // DeleteFile finds the file under yet another case.
  EXPECT_TRUE(platform::DeleteFile(folder.System() + "\\prog\\Zel_Um.Txt"));
  EXPECT_FALSE(folder.Exists("Prog/zel_um.txt"));
}

TEST(CaseBlindFiles, AFileOpenedAgainIsFoundAgainWhateverAnotherProgramDidMeanwhile) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("index"));
  folder.Write("index/la1001.ntx", "first");
  const std::string name = folder.System() + "\\INDEX\\LA1001.NTX";
  auto read = [&name] {
    platform::File file;
    // On failure the result carries the system error number, so the later checks can tell a
    // missing file from a folder in its place.
    if (!file.Open(name, platform::OpenMode::kReadWrite)) return "error " + std::to_string(file.LastError());
    char buffer[16];
    const long long n = file.Read(buffer, sizeof buffer);
    return std::string(buffer, static_cast<std::size_t>(std::max(n, 0LL)));
  };
  EXPECT_EQ(read(), "first");
  // Opened again under the name found the first time: no folder is read for it.
  const long long listings = platform::FileCalls().listings;
  EXPECT_EQ(read(), "first");
  EXPECT_EQ(platform::FileCalls().listings, listings);
  // Another program renames the file and its folder into other cases, replaces the file, and
  // deletes it; each open sees the files as they are.
  std::filesystem::rename(folder.File("index/la1001.ntx"), folder.File("index/La1001.Ntx"));
  // The remembered name no longer exists, so the open searches again and finds the renamed file.
  EXPECT_EQ(read(), "first");
  std::filesystem::rename(folder.File("index"), folder.File("INDEX"));
  EXPECT_EQ(read(), "first");
  folder.Write("INDEX/replacement", "second");
  // Renaming the replacement onto the name swaps the file, so the next read gives "second".
  std::filesystem::rename(folder.File("INDEX/replacement"), folder.File("INDEX/La1001.Ntx"));
  EXPECT_EQ(read(), "second");
  std::filesystem::remove(folder.File("INDEX/La1001.Ntx"));
  // With no file of any case left, the open fails with ENOENT.
  EXPECT_EQ(read(), "error " + std::to_string(ENOENT));
  // The program's own new file of that name is found.
  platform::File created;
  ASSERT_TRUE(created.Open(name, platform::OpenMode::kCreate));
  ASSERT_TRUE(created.Write("third"));
  created.Close();
  // The created file takes the lower-case name inside the existing upper-case folder.
  EXPECT_TRUE(folder.Exists("INDEX/la1001.ntx"));
  EXPECT_EQ(read(), "third");
  // Another program puts a folder where the file was: the open fails as it would have anyway.
  std::filesystem::remove(folder.File("INDEX/la1001.ntx"));
  std::filesystem::create_directory(folder.File("INDEX/LA1001.NTX"));
  // The folder matches case-blindly, so the open reaches it and fails with EISDIR, as a direct
  // open of it would.
  EXPECT_EQ(read(), "error " + std::to_string(EISDIR));
}

TEST(CaseBlindFiles, NamesOpenedAgainInTurnKeepTheFileEachFoundFirst) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("Index"));
  folder.Write("Index/la1001.ntx", "one");
  folder.Write("Index/LA1004.NTX", "four");
  folder.Write("Index/a.ntx", "lower");
  folder.Write("Index/A.NTX", "upper");
  const struct {
    std::string name;
    std::string content;
  } cases[] = {
      {"\\INDEX\\LA1001.NTX", "one"}, {"\\index\\la1004.ntx", "four"}, {"\\Index\\La1001.Ntx", "one"},
      {"\\INDEX\\a.ntx", "lower"},    {"\\index\\A.NTX", "upper"},     {"\\INDEX\\LA1004.NTX", "four"},
  };
  long long listings = 0;
  for (int round = 0; round < 3; ++round) {
    // The count is taken after round 0, so rounds 1 and 2 must open every name from what round 0
    // found, with no folder read.
    if (round == 1) listings = platform::FileCalls().listings;
    for (const auto& c : cases) {
      platform::File file;
      ASSERT_TRUE(file.Open(folder.System() + c.name, platform::OpenMode::kRead)) << c.name;
      char buffer[16];
      const long long n = file.Read(buffer, sizeof buffer);
      EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max(n, 0LL))), c.content)
          << c.name << " in round " << round;
    }
  }
  // After the first round every name is opened under the name found for it then.
  EXPECT_EQ(platform::FileCalls().listings, listings);
}

TEST(CaseBlindFiles, NamesWithoutAFolderUseTheDefaultFolderWhenAsked) {
  TempFolder folder;
  folder.Write("zel_um.dbf", "table");
  platform::SetDefaultFolder(folder.System());
  EXPECT_TRUE(platform::FileExists("ZEL_UM.DBF"));
  // With kDefaultFolder a bare name is placed in the default folder and lowered; without that base
  // it stays relative to the current folder.
  EXPECT_EQ(platform::NativePath("ZEL_UM.NTX", platform::PathBase::kDefaultFolder),
            folder.Native() + "/zel_um.ntx");
  EXPECT_EQ(platform::NativePath("error.log"), "error.log");
  // The default folder is process-wide, so it is reset for later tests.
  platform::SetDefaultFolder("");
}

TEST(CaseBlindFiles, DriveLettersAndSeparators) {
  // A drive root maps to the native root, and SystemPath turns slashes into backslashes.
  EXPECT_EQ(platform::NativePath("C:\\"), "/");
  EXPECT_EQ(platform::SystemPath("/work/zel"), "\\work\\zel");
  EXPECT_EQ(platform::NativePath("\\"), "/");
}

TEST(FileAccess, ReadWriteSeekAndLocks) {
  TempFolder folder;
  platform::File a, b;
  ASSERT_TRUE(a.Open(folder.System() + "\\T.DBF", platform::OpenMode::kCreate));
  ASSERT_TRUE(a.Write("0123456789"));
  // WriteAt overwrites two bytes at offset 2 without growing the file, so the size stays 10, and
  // ReadAt asked for 16 bytes returns the 10 that exist.
  ASSERT_TRUE(a.WriteAt(2, "ab", 2));
  char buffer[16] = {};
  EXPECT_EQ(a.ReadAt(0, buffer, sizeof buffer), 10);
  EXPECT_EQ(std::string(buffer, 10), "01ab456789");
  EXPECT_EQ(a.Size(), 10);
  ASSERT_TRUE(b.Open(folder.System() + "\\t.dbf", platform::OpenMode::kReadWrite));
  // Locks far beyond the end, as dBASE programs place them, conflict between two handles.
  EXPECT_TRUE(a.Lock(1000000001, 1, true, false));
  // b is refused the byte a holds but gets the next one; once a unlocks, b takes the first as
  // well.
  EXPECT_FALSE(b.Lock(1000000001, 1, true, false));
  EXPECT_TRUE(b.Lock(1000000002, 1, true, false));
  EXPECT_TRUE(a.Unlock(1000000001, 1));
  EXPECT_TRUE(b.Lock(1000000001, 1, true, false));
  platform::File missing;
  // Opening a missing file for reading fails and leaves a nonzero error in LastError.
  EXPECT_FALSE(missing.Open(folder.System() + "\\none.dbf", platform::OpenMode::kRead));
  EXPECT_NE(missing.LastError(), 0);
}

TEST(FileAccess, LocksOfTwoHandlesConflictUnlessBothAreShared) {
  TempFolder folder;
  platform::File a, b;
  ASSERT_TRUE(a.Open(folder.System() + "\\L.NTX", platform::OpenMode::kCreate));
  ASSERT_TRUE(b.Open(folder.System() + "\\L.NTX", platform::OpenMode::kReadWrite));
  const struct {
    bool heldExclusive, askedExclusive, granted;
  } cases[] = {{true, true, false}, {true, false, false}, {false, true, false}, {false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.heldExclusive) + std::to_string(c.askedExclusive));
    ASSERT_TRUE(a.Lock(1000000000, 1, c.heldExclusive, false));
    EXPECT_EQ(b.Lock(1000000000, 1, c.askedExclusive, false), c.granted);
    // A refusal keeps the system's reason; the lock is there to take once released.
    if (!c.granted) {
      EXPECT_NE(b.LastError(), 0);
    }
    EXPECT_TRUE(a.Unlock(1000000000, 1));
    // After the holder unlocks, the same request succeeds, so the refusal came from the conflict
    // alone.
    EXPECT_TRUE(b.Lock(1000000000, 1, c.askedExclusive, false));
    EXPECT_TRUE(b.Unlock(1000000000, 1));
  }
}

}  // namespace
