/*
 * Tests WriteZipArchive against outside readers. Each test writes files into a temp folder and
 * builds an archive from their system-form paths. The archive is then checked by running the
 * Python reader and unzip through the shell, with their output captured in a file. The cases cover
 * entry order and names, deflate compression and time stamps, replacing an archive whose name is
 * spelled in another case, and a failed write that must keep the old archive and leave no
 * temporary file.
 */
#include "platform/zip/zip_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace platform {
namespace {

using testing_support::TempFolder;

// Reads the archive back with Python's zipfile and prints one line per entry: name, method,
// flag of a matching time stamp, and whether the content equals the file beside the archive.
constexpr const char* kReader = R"PY(
import os, sys, time, zipfile
archive, folder = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z:
    assert z.testzip() is None
    for info in z.infolist():
        path = os.path.join(folder, info.filename.lower())
        with open(path, "rb") as f:
            same = f.read() == z.read(info)
        t = time.localtime(os.stat(path).st_mtime)
        want = (max(t.tm_year, 1980), t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec // 2 * 2)
        print(info.filename, info.compress_type, info.date_time == want, same)
)PY";

class ZipWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Write("reader.py", kReader); }

  std::string Run(const std::string& command) {
    const std::string out = folder_.File("out.txt");
    // Both stdout and stderr go to out.txt, and the shell's exit status is kept so that tests can
    // check it, as the unzip run does.
    status_ = std::system((command + " >" + out + " 2>&1").c_str());
    return folder_.Read("out.txt");
  }
  std::string PythonListing(const std::string& archive) {
    // The folder's native path is passed so the script can open each entry's lower-cased name
    // beside the archive.
    return Run("/usr/bin/python3 " + folder_.File("reader.py") + " " + folder_.File(archive) +
               " " + folder_.Native());
  }
  // Builds the path form the writer takes: the folder's system form joined to the name by a
  // backslash.
  std::string Sys(const std::string& name) const { return folder_.System() + "\\" + name; }

  TempFolder folder_;
  int status_ = 0;
};

TEST_F(ZipWriterTest, EntriesInListOrderUnderBareNamesDeflatedAndReadable) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "1234  \x8e\x99\x9a article " + std::to_string(i) + "\r\n";
  folder_.Write("zel_wg.txt", "101\r\n102\r\n");
  folder_.Write("zel_um.txt", big);
  folder_.Write("zel_info.txt", "");
  // The files lie lower-case on disk and are named upper-case: the writer finds them
  // case-blindly and keeps the names as spelled.
  ASSERT_TRUE(WriteZipArchive(Sys("20261215.zip"),
                              {Sys("ZEL_WG.TXT"), Sys("ZEL_UM.TXT"), Sys("ZEL_INFO.TXT")}, 9));
  EXPECT_EQ(PythonListing("20261215.zip"),
            "ZEL_WG.TXT 8 True True\nZEL_UM.TXT 8 True True\nZEL_INFO.TXT 8 True True\n");
  const std::string test = Run("unzip -t " + folder_.File("20261215.zip"));
  EXPECT_EQ(status_, 0) << test;
  EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
  // The repetitive text of 5000 lines must shrink below a quarter of its size, which holds only if
  // entries are really compressed.
  EXPECT_LT(folder_.Read("20261215.zip").size(), big.size() / 4);
  // No leftover file with the .$$$ suffix may remain after a successful write.
  EXPECT_FALSE(folder_.Exists("20261215.zip.$$$"));
}

TEST_F(ZipWriterTest, ANewArchiveReplacesAnOldOneOfTheSameName) {
  folder_.Write("a.txt", "first");
  folder_.Write("b.txt", "second");
  ASSERT_TRUE(WriteZipArchive(Sys("day.zip"), {Sys("a.txt"), Sys("b.txt")}, 9));
  folder_.Write("a.txt", "first, again");
  ASSERT_TRUE(WriteZipArchive(Sys("DAY.ZIP"), {Sys("a.txt")}, 9));
  EXPECT_EQ(PythonListing("day.zip"), "a.txt 8 True True\n");
  // Only the lower-case file exists afterwards, so the upper-case target replaced the old archive
  // instead of adding a second file.
  EXPECT_FALSE(folder_.Exists("DAY.ZIP"));
}

TEST_F(ZipWriterTest, AFailedArchiveLeavesTheOldOneAndNoPartialFile) {
  folder_.Write("a.txt", "first");
  ASSERT_TRUE(WriteZipArchive(Sys("day.zip"), {Sys("a.txt")}, 9));
  const std::string before = folder_.Read("day.zip");
  // One missing input fails the whole archive, and the old archive's bytes must stay exactly as
  // they were.
  EXPECT_FALSE(WriteZipArchive(Sys("day.zip"), {Sys("a.txt"), Sys("missing.txt")}, 9));
  EXPECT_EQ(folder_.Read("day.zip"), before);
  EXPECT_FALSE(folder_.Exists("day.zip.$$$"));
  EXPECT_FALSE(WriteZipArchive(Sys("no-such-folder\\day.zip"), {Sys("a.txt")}, 9));
}

}  // namespace
}  // namespace platform
