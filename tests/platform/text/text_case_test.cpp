#include <gtest/gtest.h>

#include <string>

#include "platform/text/text.h"

namespace {

// Only a to z change case; every other byte value, umlauts and box characters included, stays.
// Each byte value is tried at every place of a word or a vector of sixteen and in the tail
// after the last whole one.
TEST(TextCase, OnlyAsciiLettersChangeAtEveryPlace) {
  for (std::size_t size : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 15u, 16u, 17u, 20u, 31u, 32u, 33u, 40u}) {
    for (int value = 0; value < 256; ++value) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string text(size, 'm');
        text[at] = static_cast<char>(value);
        const unsigned char c = static_cast<unsigned char>(value);
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        std::string expectLower(size, 'm'), expectUpper(size, 'M');
        expectLower[at] = lower;
        expectUpper[at] = upper;
        SCOPED_TRACE("size " + std::to_string(size) + " byte " + std::to_string(value) + " at " + std::to_string(at));
        ASSERT_EQ(platform::Lower(text), expectLower);
        ASSERT_EQ(platform::Upper(text), expectUpper);
        std::string inPlace = text;
        platform::UpperInPlace(inPlace.data(), inPlace.size());
        ASSERT_EQ(inPlace, expectUpper);
      }
    }
  }
}

}  // namespace
