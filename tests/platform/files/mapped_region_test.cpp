// The shared view of a file: what another handle writes shows through it at once, and a file cut
// short under it makes a copy fail rather than end the process.
#include <gtest/gtest.h>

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
}

}  // namespace
