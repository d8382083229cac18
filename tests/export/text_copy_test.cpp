#include "export/text_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace zel {
namespace {

// Every size up to past the widest moved inline, from every alignment, gives the bytes memcpy
// gives and leaves the bytes after them alone.
TEST(FieldBytes, CopiedAsMemcpyCopiesThem) {
  std::string source;
  for (int b = 0; b < 96; ++b) source.push_back(static_cast<char>(b * 37 + 11));
  for (std::size_t n = 0; n <= 40; ++n) {
    for (std::size_t from = 0; from < 8; ++from) {
      std::string copied(56, '#'), expected(56, '#');
      CopyFieldBytes(copied.data() + 3, source.data() + from, n);
      std::memcpy(expected.data() + 3, source.data() + from, n);
      ASSERT_EQ(copied, expected) << "size " << n << " from " << from;
    }
  }
}

// A kept text takes the size of each new field and its bytes.
TEST(FieldBytes, AssignedTextTakesSizeAndBytes) {
  std::string kept;
  for (const std::string& field : {std::string("101 SCHUHE"), std::string(30, 'x'), std::string(),
                                   std::string("A\0B", 3), std::string(40, '\x99'),
                                   std::string("12345678901234567")}) {
    AssignField(&kept, field);
    EXPECT_EQ(kept, field);
  }
}

}  // namespace
}  // namespace zel
