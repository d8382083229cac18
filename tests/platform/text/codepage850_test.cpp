/*
 * Checks the code page 850 conversions. Each of the 256 bytes must map to a code point and back to
 * itself, and sample texts must convert to known UTF-8. Control bytes pass through unchanged while
 * Cp850Glyph gives them display symbols. UTF-8 that the code page cannot carry, or that is
 * malformed, turns into question marks.
 */
#include "platform/text/codepage850.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Codepage850, EveryByteRoundTripsThroughUnicode) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const auto back = UnicodeToCp850(Cp850ToUnicode(byte));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, byte) << b;
  }
}

TEST(Codepage850, LettersBoxesAndShades) {
  EXPECT_EQ(Cp850ToUtf8("M\x84rz \x81\x94\x8e\x99\x9a\xe1"), "M\u00e4rz \u00fc\u00f6\u00c4\u00d6\u00dc\u00df");
  EXPECT_EQ(Cp850ToUtf8("\xc9\xcd\xbb\xba\xc8\xbc\xda\xc4\xbf\xb3\xc0\xd9"),
            "\u2554\u2550\u2557\u2551\u255a\u255d\u250c\u2500\u2510\u2502\u2514\u2518");
  EXPECT_EQ(Cp850ToUtf8("\xb0\xb1\xb2\xdb"), "\u2591\u2592\u2593\u2588");
  EXPECT_EQ(Cp850ToUtf8("\xd5\x9f\xf2\xff"), "\u0131\u0192\u2017\u00a0");
}

TEST(Codepage850, ControlBytesPassUnchangedButShowPictures) {
  EXPECT_EQ(Cp850ToUtf8("a\r\n\tb"), "a\r\n\tb");
  EXPECT_EQ(Utf8ToCp850("a\r\n\tb"), "a\r\n\tb");
  EXPECT_EQ(Cp850Glyph(0x00), U' ');
  EXPECT_EQ(Cp850Glyph(0x10), U'\u25ba');
  EXPECT_EQ(Cp850Glyph(0x7f), U'\u2302');
  EXPECT_EQ(Cp850Glyph(0xb0), U'\u2591');
}

TEST(Codepage850, Utf8ToCp850MarksWhatItCannotCarry) {
  // Each character the code page lacks becomes one question mark, however many UTF-8 bytes it
  // takes.
  EXPECT_EQ(Utf8ToCp850("Gr\u00fc\u00dfe \u20ac5 \u65e5"), "Gr\x81\xe1" "e ?5 ?");
  EXPECT_EQ(Utf8ToCp850("\U0001F600!"), "?!");
  // Malformed: a lone continuation byte, a cut sequence, an overlong form, a surrogate.
  EXPECT_EQ(Utf8ToCp850("a\x80z"), "a?z");
  EXPECT_EQ(Utf8ToCp850("a\xc3"), "a?");
  // In these malformed cases each rejected byte gives its own question mark, so the overlong pair
  // yields two and the surrogate's three bytes yield three.
  EXPECT_EQ(Utf8ToCp850("\xc0\xaf"), "??");
  EXPECT_EQ(Utf8ToCp850("\xed\xa0\x80"), "???");
}

}  // namespace
}  // namespace platform
