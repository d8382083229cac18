// Windows files: native case-blind names, shared opens, the replace step, positioned access and
// the byte-range locks as the table engine uses them, against this and a second process.
#include <windows.h>
// <windows.h> renames these by macros.
#undef DeleteFile
#undef ReplaceFile
#include <gtest/gtest.h>

#include <string>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/support/child_process.h"

namespace platform {
namespace {

using testing_support::ChildProcess;
using testing_support::TempFolder;

// Lock offsets start a billion bytes into the file, far beyond the few bytes each table here
// holds, so a lock never covers bytes that are read or written.
constexpr std::uint64_t kLockBase = 1000000000ULL;

// The file is written as Daten.DBF and asked for as DATEN.dbf. FileExists with
// PathBase::kCurrentFolder still finds it, and FolderExists turns it down because it is a file.
TEST(WindowsFiles, NamesAreFoundWithoutRegardToCaseAndNewNamesAreLowerCase) {
  TempFolder folder;
  folder.Write("Daten.DBF", "x");
  EXPECT_TRUE(FileExists(folder.System() + "\\DATEN.dbf", PathBase::kCurrentFolder));
  EXPECT_FALSE(FolderExists(folder.System() + "\\DATEN.dbf"));
  EXPECT_TRUE(FolderExists(folder.System()));

  File created;
  // The file is created from an all upper-case name; the search below shows that the name stored
  // on disk came out lower case.
  ASSERT_TRUE(created.Open(folder.System() + "\\ZEL_UM.TXT", OpenMode::kCreate));
  created.Close();
  // The folder NEU does not exist here, so NativePath gives the whole path in lower case, as for a
  // new name.
  EXPECT_EQ(NativePath(folder.System() + "\\NEU\\ZEL_UM.TXT"),
            folder.System() + "\\neu\\zel_um.txt");
  // The existing file keeps its name as written by the caller: Windows finds it either way.
  EXPECT_EQ(NativePath(folder.System() + "\\ZEL_UM.TXT"), folder.System() + "\\ZEL_UM.TXT");
  // FindFirstFileA reports the name as it is stored, so cFileName shows the case chosen at
  // creation and not the case of the search.
  WIN32_FIND_DATAA found{};
  HANDLE search = ::FindFirstFileA((folder.System() + "\\zel_um.txt").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  ::FindClose(search);
  EXPECT_STREQ(found.cFileName, "zel_um.txt");
}

TEST(WindowsFiles, NamesWithUmlautsAreCodePage850) {
  const UINT oem = ::GetOEMCP();
  // The byte names in this test match their Unicode forms only under these two OEM code pages, so
  // any other code page skips the test.
  if (oem != 850 && oem != 437) GTEST_SKIP() << "OEM code page " << oem;
  TempFolder folder;
  // "Müller" made through the Unicode call, found through the system's bytes.
  const std::string base = folder.System();
  const std::wstring wide(base.begin(), base.end());
  ASSERT_TRUE(::CreateDirectoryW((wide + L"\\M\u00fcller").c_str(), nullptr));
  // The folder made through the Unicode call is found by its byte name written partly in upper
  // case, so byte names are matched without regard to case.
  EXPECT_TRUE(FolderExists(folder.System() + "\\M\x81LLER"));
  File file;
  ASSERT_TRUE(file.Open(folder.System() + "\\M\x81ller\\Gr\x94\xE1" "e.txt", OpenMode::kCreate));
  file.Close();
  // The Unicode check uses a lower-case file name, as new names are made lower case.
  EXPECT_NE(::GetFileAttributesW((wide + L"\\M\u00fcller\\gr\u00f6\u00dfe.txt").c_str()),
            INVALID_FILE_ATTRIBUTES);
  // The current folder is saved here and changed back at the end, so later tests start where this
  // one started.
  const std::string start = CurrentFolder();
  ASSERT_TRUE(ChangeFolder(folder.System() + "\\m\x81ller"));
  const std::string current = Lower(CurrentFolder());
  // Lower takes away the case Windows reports. The last seven bytes are the backslash and the six
  // bytes of the folder name.
  EXPECT_EQ(current.substr(current.size() - 7), "\\m\x81ller");
  ASSERT_TRUE(ChangeFolder(start));
}

TEST(WindowsFiles, AnExistingFileIsOpenedWithoutALookAtEachPartOfItsName) {
  TempFolder folder;
  ASSERT_TRUE(MakeFolder(folder.System() + "\\INDEX"));
  folder.Write("index\\la1001.ntx", "index");
  // This is a snapshot of the lookup counter. An open of an existing file, even one whose parts
  // are written in another case than on disk, must leave it unchanged.
  const long long lookups = FileCalls().lookups;
  File file;
  ASSERT_TRUE(file.Open(folder.System() + "\\Index\\LA1001.NTX", OpenMode::kReadWrite));
  EXPECT_EQ(FileCalls().lookups, lookups);
  char buffer[8] = {};
  // The file holds five bytes, so a read into the eight-byte buffer returns 5.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "index");
  // A part that is not there fails as before.
  EXPECT_FALSE(file.Open(folder.System() + "\\DATEN\\LA1001.NTX", OpenMode::kRead));
  // A missing folder gives ERROR_PATH_NOT_FOUND, and a missing file in a folder that exists gives
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(file.LastError(), static_cast<int>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(file.Open(folder.System() + "\\INDEX\\LA1004.NTX", OpenMode::kRead));
  EXPECT_EQ(file.LastError(), static_cast<int>(ERROR_FILE_NOT_FOUND));
}

TEST(WindowsFiles, DefaultFolderServesNamesWithoutAFolder) {
  TempFolder folder;
  folder.Write("as1000.dbf", "x");
  SetDefaultFolder(folder.System());
  // A name without a folder is looked up in the default folder unless kCurrentFolder is given, and
  // the current folder does not hold the file.
  EXPECT_TRUE(FileExists("AS1000.DBF"));
  EXPECT_FALSE(FileExists("AS1000.DBF", PathBase::kCurrentFolder));
  // The default folder is set back to empty so that later tests do not look in this temporary
  // folder.
  SetDefaultFolder("");
}

TEST(WindowsFiles, OpensAreSharedForReadingAndWriting) {
  TempFolder folder;
  folder.Write("shared.log", "");
  File first, second;
  ASSERT_TRUE(first.Open(folder.System() + "\\SHARED.LOG", OpenMode::kReadWrite));
  ASSERT_TRUE(second.Open(folder.System() + "\\shared.log", OpenMode::kReadWrite));
  File reader;
  ASSERT_TRUE(reader.Open(folder.System() + "\\shared.log", OpenMode::kRead));
  ASSERT_TRUE(first.Write("line 1\r\n"));
  // SeekEnd on the second handle returns 8, the length of the line written through the first
  // handle, so one handle's write shows at once through another.
  ASSERT_EQ(second.SeekEnd(), 8);
  ASSERT_TRUE(second.Write("line 2\r\n"));
  char buffer[32] = {};
  // The read-only handle is still at offset 0 and gets both lines, 16 bytes in all.
  EXPECT_EQ(reader.Read(buffer, sizeof buffer), 16);
  EXPECT_EQ(std::string(buffer, 16), "line 1\r\nline 2\r\n");
}

TEST(WindowsFiles, OpenFailuresGiveTheWindowsErrorNumber) {
  TempFolder folder;
  File file;
  EXPECT_FALSE(file.Open(folder.System() + "\\missing.dbf", OpenMode::kRead));
  EXPECT_EQ(file.LastError(), static_cast<int>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(file.Open(folder.System() + "\\nofolder\\missing.dbf", OpenMode::kRead));
  EXPECT_EQ(file.LastError(), static_cast<int>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(file.Open(folder.System(), OpenMode::kRead));  // a folder is no file
  folder.Write("once.txt", "x");
  // kCreateNew refuses a file that already exists and reports ERROR_FILE_EXISTS.
  EXPECT_FALSE(file.Open(folder.System() + "\\once.txt", OpenMode::kCreateNew));
  EXPECT_EQ(file.LastError(), static_cast<int>(ERROR_FILE_EXISTS));
  EXPECT_FALSE(file.IsOpen());
  // After a failed open the File is closed, and Read returns -1 even for zero bytes.
  EXPECT_EQ(file.Read(nullptr, 0), -1);
}

TEST(WindowsFiles, ReplaceTakesThePlaceOfAnExistingFile) {
  TempFolder folder;
  folder.Write("zel.ini", "old");
  folder.Write("zel.ini.~in", "new");
  // ReplaceFile moves the first file over the second, so the target then holds the new text and
  // the source is gone.
  EXPECT_TRUE(ReplaceFile(folder.System() + "\\ZEL.INI.~IN", folder.System() + "\\ZEL.INI"));
  EXPECT_EQ(folder.Read("zel.ini"), "new");
  EXPECT_FALSE(folder.Exists("zel.ini.~in"));
  // A source that does not exist makes ReplaceFile fail.
  EXPECT_FALSE(ReplaceFile(folder.System() + "\\gone", folder.System() + "\\zel.ini"));
  EXPECT_TRUE(DeleteFile(folder.System() + "\\zel.ini"));
  // A second delete of the same name fails because the file is already gone.
  EXPECT_FALSE(DeleteFile(folder.System() + "\\zel.ini"));
}

TEST(WindowsFiles, PositionedAccessAndTruncateKeepThePosition) {
  TempFolder folder;
  File file;
  ASSERT_TRUE(file.Open(folder.System() + "\\data.bin", OpenMode::kCreate));
  ASSERT_TRUE(file.Write("0123456789"));
  ASSERT_EQ(file.Seek(2), 2);
  char two[2];
  // ReadAt reads bytes 7 and 8 without moving the position, which stays at 2 from the Seek.
  EXPECT_EQ(file.ReadAt(7, two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "78");
  EXPECT_TRUE(file.WriteAt(0, "ab", 2));
  EXPECT_TRUE(file.Truncate(8));
  EXPECT_EQ(file.Size(), 8);
  char rest[16];
  // The trace runs as follows. WriteAt puts ab over bytes 0 and 1, and Truncate(8) cuts off 89.
  // The read from position 2 then returns the six bytes 234567, and the next read returns 0 at the
  // end.
  EXPECT_EQ(file.Read(rest, sizeof rest), 6);
  EXPECT_EQ(std::string(rest, 6), "234567");
  EXPECT_EQ(file.Read(rest, sizeof rest), 0);
  EXPECT_TRUE(file.Sync());
  file.Close();
  EXPECT_EQ(*ReadWholeFile(folder.System() + "\\data.bin"), "ab234567");
  const auto modified = FileModified(folder.System() + "\\data.bin");
  ASSERT_TRUE(modified.has_value());
  // The year is only checked to be plausible.
  EXPECT_GE(modified->year, 2020);
  EXPECT_FALSE(FileModified(folder.System() + "\\none").has_value());
}

TEST(WindowsFiles, LocksBehaveAsTheTableEngineExpects) {
  TempFolder folder;
  folder.Write("as1000.dbf", "table");
  const std::string table = folder.System() + "\\AS1000.DBF";
  File mine, other;
  // Two handles of one process act as separate lock owners on the same file.
  ASSERT_TRUE(mine.Open(table, OpenMode::kReadWrite));
  ASSERT_TRUE(other.Open(table, OpenMode::kReadWrite));

  // A record lock far behind the data; taking it again is no second lock.
  ASSERT_TRUE(mine.Lock(kLockBase + 3, 1, true, false));
  // The same handle takes the same exclusive byte again and succeeds.
  EXPECT_TRUE(mine.Lock(kLockBase + 3, 1, true, false));
  EXPECT_FALSE(other.Lock(kLockBase + 3, 1, true, false));
  EXPECT_TRUE(other.Lock(kLockBase + 4, 1, true, false));
  // One unlock frees it, however often it was taken.
  EXPECT_TRUE(mine.Unlock(kLockBase + 3, 1));
  EXPECT_TRUE(other.Lock(kLockBase + 3, 1, true, false));
  // Unlocking 1000 bytes from kLockBase frees both of other's locks, at +3 and +4.
  EXPECT_TRUE(other.Unlock(kLockBase, 1000));  // a wider range frees every lock inside it
  // A false third argument asks for a shared lock; other's shared lock on the same byte below
  // succeeds, and it fails once mine holds the byte with true.
  EXPECT_TRUE(mine.Lock(kLockBase + 3, 1, false, false));
  EXPECT_TRUE(mine.Lock(kLockBase + 4, 1, false, false));
  // Shared locks admit each other; a change of mode takes effect.
  EXPECT_TRUE(other.Lock(kLockBase + 3, 1, false, false));
  EXPECT_TRUE(other.Unlock(kLockBase + 3, 1));
  EXPECT_TRUE(mine.Lock(kLockBase + 3, 1, true, false));
  EXPECT_FALSE(other.Lock(kLockBase + 3, 1, false, false));
  // Unlocking a range where nothing is held still returns true.
  EXPECT_TRUE(mine.Unlock(kLockBase + 100, 1));  // nothing held there
  mine.Close();  // closing lets go of every lock of the handle
  EXPECT_TRUE(other.Lock(kLockBase + 3, 1, true, false));
  EXPECT_TRUE(other.Lock(kLockBase + 4, 1, true, false));
}

TEST(WindowsFiles, LocksHoldAgainstASecondProcess) {
  TempFolder folder;
  folder.Write("ap1000.dbf", "table");
  const std::string table = folder.System() + "\\ap1000.dbf";
  const std::string record = std::to_string(kLockBase + 7);
  {
    // The child locks the byte at kLockBase + 7 and prints LOCKED. Waiting for that line makes
    // sure the lock is held before this process tries.
    ChildProcess holder("--hold-lock \"" + table + "\" " + record + " 1");
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ(holder.ReadLine(), "LOCKED");
    File mine;
    ASSERT_TRUE(mine.Open(table, OpenMode::kReadWrite));
    EXPECT_FALSE(mine.Lock(kLockBase + 7, 1, true, false));
    EXPECT_FALSE(mine.Lock(kLockBase + 7, 1, false, false));
    EXPECT_TRUE(mine.Lock(kLockBase + 8, 1, true, false));
    // Wait first closes the child's input, which lets the holding child release the lock and exit
    // with code 0.
    EXPECT_EQ(holder.Wait(), 0u);
    EXPECT_TRUE(mine.Lock(kLockBase + 7, 1, true, true));  // free again once the holder ended

    ChildProcess trier("--try-lock \"" + table + "\" " + record + " 1");
    ASSERT_TRUE(trier.Started());
    // The second child finds the byte held by this process's handle and answers BUSY.
    EXPECT_EQ(trier.ReadLine(), "BUSY");
    trier.Wait();
  }
  // Leaving the block destroyed mine and closed its handle, so the byte is free and a fresh child
  // reports LOCKED.
  ChildProcess after("--try-lock \"" + table + "\" " + record + " 1");
  EXPECT_EQ(after.ReadLine(), "LOCKED");
}

}  // namespace
}  // namespace platform
