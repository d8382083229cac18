// Base64, the AUTH PLAIN message and the CRC-32 text.
#include "mail/encodings.h"

#include <gtest/gtest.h>

#include "platform/dates/date.h"
#include "tests/support/temp_folder.h"

namespace mail {
namespace {

using testing_support::TempFolder;

// Byte i is i * 7 + 1 truncated to a char. This gives every size varied content that a decoded
// copy can be compared against exactly.
std::string Bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7 + 1);
  return s;
}

// One input size together with the exact line layout ENCODE64 must write for it.
struct Encode64Case {
  std::size_t size;
  std::vector<std::size_t> lineLengths;  // characters per line, each line ending CR LF
  std::string lastLineEnd;              // how the last line ends before its CR LF
};

class Encode64Layout : public ::testing::TestWithParam<Encode64Case> {};

TEST_P(Encode64Layout, LinesOf76EachEndingCrLf) {
  const Encode64Case& c = GetParam();
  TempFolder folder;
  folder.Write("in.bin", Bytes(c.size));
  ENCODE64(folder.File("in.bin"), folder.File("out.b64"));
  const std::string out = folder.Read("out.b64");
  std::vector<std::size_t> lengths;
  std::size_t pos = 0;
  // Splits the output at each CR LF. Any text after the last CR LF fails the assertion, so every
  // line, including the last, must end with CR LF.
  while (pos < out.size()) {
    const std::size_t end = out.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    lengths.push_back(end - pos);
    pos = end + 2;
  }
  EXPECT_EQ(lengths, c.lineLengths);
  if (!c.lastLineEnd.empty()) {
    // Checks the padding characters just before the final CR LF.
    EXPECT_EQ(out.substr(out.size() - 2 - c.lastLineEnd.size(), c.lastLineEnd.size()), c.lastLineEnd);
  }
  // The text decodes to the file again.
  b64_decode_files(folder.File("out.b64"), folder.File("back.bin"));
  EXPECT_EQ(folder.Read("back.bin"), Bytes(c.size));
}

// Worked numbers: 57 bytes make exactly 76 characters (19 groups of 3 bytes, 4 characters each).
// So 58 bytes spill one byte into a second line of 4 characters padded with "==". 5016 bytes, 88 ×
// 57, fill 88 full lines, and empty input writes no line at all.
INSTANTIATE_TEST_SUITE_P(Sizes, Encode64Layout,
                         ::testing::Values(Encode64Case{0, {}, ""}, Encode64Case{1, {4}, "=="},
                                           Encode64Case{2, {4}, "="}, Encode64Case{57, {76}, ""},
                                           Encode64Case{58, {76, 4}, "=="},
                                           Encode64Case{114, {76, 76}, ""},
                                           Encode64Case{5016, std::vector<std::size_t>(88, 76), ""}));

TEST(Encode64, KnownTextAndAllByteValues) {
  TempFolder folder;
  // Six input bytes, CR LF and 0x1A among them, give eight characters with no padding.
  folder.Write("in.txt", "Man\r\n\x1A");
  ENCODE64(folder.File("in.txt"), folder.File("out.txt"));
  EXPECT_EQ(folder.Read("out.txt"), "TWFuDQoa\r\n");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  folder.Write("all.bin", all);
  ENCODE64(folder.File("all.bin"), folder.File("all.b64"));
  b64_decode_files(folder.File("all.b64"), folder.File("all.back"));
  EXPECT_EQ(folder.Read("all.back"), all);
}

TEST(Encode64, MissingSourceLeavesAnEmptyTarget) {
  TempFolder folder;
  folder.Write("out.b64", "old content");
  // A missing source still leaves the target existing but emptied. The old content does not
  // survive.
  ENCODE64(folder.File("missing.bin"), folder.File("out.b64"));
  EXPECT_TRUE(folder.Exists("out.b64"));
  EXPECT_EQ(folder.Read("out.b64"), "");
}

TEST(Base64Decode, SkipsForeignCharactersAndShortLastGroup) {
  TempFolder folder;
  // CR LF and the '-' are skipped while decoding, and the closing "TQ==" group yields a single
  // byte.
  folder.Write("in.b64", "TW\r\nFu\r\n-TQ==\r\n");
  b64_decode_files(folder.File("in.b64"), folder.File("out.bin"));
  EXPECT_EQ(folder.Read("out.bin"), "ManM");
}

TEST(MyBase64, CountsAndPadding) {
  // The count takes that many leading bytes. Zero or a negative count gives an empty text, and a
  // count past the end stops at the text's length.
  EXPECT_EQ(MY_BASE64("abc", 3), "YWJj");
  EXPECT_EQ(MY_BASE64("abc", 2), "YWI=");
  EXPECT_EQ(MY_BASE64("abc", 1), "YQ==");
  EXPECT_EQ(MY_BASE64("abc", 0), "");
  EXPECT_EQ(MY_BASE64("abc", -1), "");
  // Never beyond the text.
  EXPECT_EQ(MY_BASE64("abc", 10), "YWJj");
  // Built with an explicit length, so the embedded zero bytes are encoded as data.
  EXPECT_EQ(MY_BASE64(std::string("\0u\0p", 4), 4), "AHUAcA==");
}

TEST(MyAuth, ZeroUserZeroPassword) {
  // Layout: zero byte, user, zero byte, password, giving 1 + 4 + 1 + 6 = 12 bytes.
  const std::string m = MY_AUTH("user", "secret");
  ASSERT_EQ(m.size(), 12u);
  EXPECT_EQ(m, std::string("\0user\0secret", 12));
  EXPECT_EQ(MY_BASE64(m, static_cast<long long>(m.size())), "AHVzZXIAc2VjcmV0");
  // Each part ends at its own first zero byte.
  EXPECT_EQ(MY_AUTH(std::string("ab\0c", 4), std::string("x\0y", 3)), std::string("\0ab\0x", 5));
}

TEST(Crctxt, CheckValueAndZeroByte) {
  // "123456789" is the standard CRC-32 check input, and an empty text gives all zero digits.
  EXPECT_EQ(CRCTXT("123456789"), "cbf43926");
  EXPECT_EQ(CRCTXT(""), "00000000");
  // Bytes after a zero byte do not enter the checksum.
  EXPECT_EQ(CRCTXT(std::string("abc\0def", 7)), CRCTXT("abc"));
  EXPECT_EQ(CRCTXT("a"), "e8b7be43");  // leading digits kept, lower case
}

TEST(Crc32File, BytesOfTheFile) {
  TempFolder folder;
  folder.Write("nine.txt", "123456789");
  EXPECT_EQ(crc32_file_hex(folder.File("nine.txt")), "cbf43926");
  // A missing file gives an empty text, not "00000000", so it stays apart from an empty file's
  // checksum.
  EXPECT_EQ(crc32_file_hex(folder.File("missing.txt")), "");
}

TEST(Rfc822Date, Form) {
  // The offset comes from the clock's minutes: 60 is shown as +0100 and -210 as -0330. The day of
  // the month has no leading zero.
  platform::SetClock(std::make_unique<platform::FixedClock>(
      platform::LocalTime{*platform::Date::FromYmd(2024, 3, 5), 9, 7, 3, 60}));
  EXPECT_EQ(rfc822_date_text(), "Tue, 5 Mar 2024 09:07:03 +0100");
  // The time is given as seconds since midnight: 23 × 3600 + 59 × 60 + 58 = 86398. The offset
  // still comes from the installed clock.
  EXPECT_EQ(rfc822_date_text(*platform::Date::FromYmd(2023, 12, 31), 23 * 3600 + 59 * 60 + 58),
            "Sun, 31 Dec 2023 23:59:58 +0100");
  platform::SetClock(std::make_unique<platform::FixedClock>(
      platform::LocalTime{*platform::Date::FromYmd(2024, 3, 5), 0, 0, 0, -210}));
  EXPECT_EQ(rfc822_date_text(), "Tue, 5 Mar 2024 00:00:00 -0330");
  platform::SetClock(nullptr);
}

TEST(OsType, NotWindows) { EXPECT_EQ(OSTYPE(), -1); }

}  // namespace
}  // namespace mail
