#include "platform/text/short_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace platform {
namespace {

// Every size up to past the widest moved inline, from every alignment, gives the bytes memcpy
// gives and leaves the bytes after them alone.
TEST(ShortCopy, CopiesAsMemcpyCopies) {
  std::string source;
  for (int b = 0; b < 160; ++b) source.push_back(static_cast<char>(b * 37 + 11));
  for (std::size_t n = 0; n <= 80; ++n) {
    for (std::size_t from = 0; from < 8; ++from) {
      std::string copied(96, '#'), expected(96, '#');
      CopyShort(copied.data() + 3, source.data() + from, n);
      std::memcpy(expected.data() + 3, source.data() + from, n);
      ASSERT_EQ(copied, expected) << "size " << n << " from " << from;
    }
  }
}

}  // namespace
}  // namespace platform
