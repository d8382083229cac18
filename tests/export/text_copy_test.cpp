#include "export/text_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace zel {
namespace {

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
