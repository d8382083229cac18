// The shared view of a file: what another handle writes shows through it at once, and a file cut
// short under it makes a copy fail rather than end the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/files/files.h"
#include "platform/files/mapped_region.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;

TEST(MappedRegion, ShowsOtherWritesAndSurvivesAFileCutShort) {
  testing_support::TempFolder folder;
  folder.Write("v.bin", std::string(5000, 'a'));
  const std::string path = folder.System() + "\\v.bin";
  File mine;
  ASSERT_TRUE(mine.Open(path, OpenMode::kRead));
  MappedRegion view;
  if (!view.Map(mine, 64 * 1024)) GTEST_SKIP() << "no shared views on this platform";
  char bytes[4] = {};
  ASSERT_TRUE(view.CopyOut(4096, bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "aaaa");

  File other;
  ASSERT_TRUE(other.Open(path, OpenMode::kReadWrite));
  ASSERT_TRUE(other.WriteAt(4096, "bcde", 4));
  ASSERT_TRUE(view.CopyOut(4096, bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "bcde");
  // Grown by another program: the new bytes show within the view without a new mapping.
  ASSERT_TRUE(other.WriteAt(9000, "wxyz", 4));
  ASSERT_TRUE(view.CopyOut(9000, bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "wxyz");

  // Cut short: the pages past the end are gone; the copy fails, and again, and the view still
  // serves what is left.
  ASSERT_TRUE(other.Truncate(100));
  EXPECT_FALSE(view.CopyOut(4096, bytes, 4));
  EXPECT_FALSE(view.CopyOut(8192, bytes, 4));
  ASSERT_TRUE(view.CopyOut(0, bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "aaaa");
  // Outside the view altogether.
  EXPECT_FALSE(view.CopyOut(64 * 1024 - 2, bytes, 4));

  // Grown again: the pages a failed copy touched show the file's new bytes, not what stood in
  // for them during that copy, and a copy across the new end still fails.
  ASSERT_TRUE(other.WriteAt(4096, "fghi", 4));
  ASSERT_TRUE(view.CopyOut(4096, bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "fghi");
  EXPECT_FALSE(view.CopyOut(8192, bytes, 4));
  ASSERT_TRUE(other.WriteAt(8192, "jklm", 4));
  ASSERT_TRUE(view.CopyOut(8192, bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "jklm");
}

// Copies of every length a caller asks for bring exactly the bytes of their range; once the file
// is cut short, every one that reaches past the new end fails, also one that starts before it.
TEST(MappedRegion, CopiesOfEveryLengthBringTheirRangeOrFail) {
  testing_support::TempFolder folder;
  std::string content(12000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('!' + i * 7 % 90);
  folder.Write("w.bin", content);
  const std::string path = folder.System() + "\\w.bin";
  File mine;
  ASSERT_TRUE(mine.Open(path, OpenMode::kRead));
  MappedRegion view;
  if (!view.Map(mine, 64 * 1024)) GTEST_SKIP() << "no shared views on this platform";
  const std::size_t sizes[] = {1, 3, 4, 5, 7, 8, 9, 13, 16, 17, 24, 31, 32, 33, 100, 5000};
  for (std::size_t size : sizes) {
    for (std::uint64_t offset : {0ull, 1ull, 4093ull, 6001ull}) {
      std::string bytes(size + 2, '~');
      SCOPED_TRACE("size " + std::to_string(size) + " at " + std::to_string(offset));
      ASSERT_TRUE(view.CopyOut(offset, bytes.data() + 1, size));
      EXPECT_EQ(bytes.substr(1, size), content.substr(offset, size));
      EXPECT_EQ(bytes.front(), '~');
      EXPECT_EQ(bytes.back(), '~');
    }
  }
  File other;
  ASSERT_TRUE(other.Open(path, OpenMode::kReadWrite));
  ASSERT_TRUE(other.Truncate(100));
  for (std::size_t size : sizes) {
    std::string bytes(size, '~');
    SCOPED_TRACE("size " + std::to_string(size));
    EXPECT_FALSE(view.CopyOut(8192, bytes.data(), size));
    // From the last page the file still touches into the first it no longer does.
    if (size > 3) {
      EXPECT_FALSE(view.CopyOut(4096 - 3, bytes.data(), size));
    }
    ASSERT_TRUE(view.CopyOut(10, bytes.data(), std::min<std::size_t>(size, 90)));
    EXPECT_EQ(bytes.substr(0, std::min<std::size_t>(size, 90)), content.substr(10, std::min<std::size_t>(size, 90)));
  }
}

}  // namespace
