#include "platform/text/byte_lanes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {
namespace {

std::size_t BlanksOneByOne(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

// Every size up to past two whole words, with the first byte that is not a blank at every place
// (and nowhere), counts as a byte-at-a-time count does. The text fills an allocation of its own
// size, so that a load past its end would show under a memory checker; bytes next to a blank's
// value, a zero and a byte with its top bit set must not pass for blanks.
TEST(LeadingBlanks, CountsAsAByteAtATime) {
  for (const char other : {'0', '!', '\x1f', '\0', '\xa0', '-'}) {
    for (std::size_t size = 0; size <= 20; ++size) {
      for (std::size_t first = 0; first <= size; ++first) {
        const std::unique_ptr<char[]> bytes(new char[size == 0 ? 1 : size]);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = i < first ? ' ' : (i == first ? other : '7');
        const std::string_view text(bytes.get(), size);
        ASSERT_EQ(LeadingBlanks(text), BlanksOneByOne(text))
            << "size " << size << " first " << first << " byte " << static_cast<int>(other);
      }
    }
  }
}

}  // namespace
}  // namespace platform
