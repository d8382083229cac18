// Quoted-printable, encoded words, display names and the transparency rule of the mail message.
#include "mail/mime_text.h"

#include <gtest/gtest.h>

#include <string>

namespace mail {
namespace {

// A decoder of RFC 2045 quoted-printable that keeps hard line breaks as CR LF, to check that the
// encoder hands back exactly the bytes it was given.
std::string DecodeQuotedPrintable(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out.push_back(text[i]);
    } else if (text.compare(i + 1, 2, "\r\n") == 0) {
      i += 2;
    } else {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

struct QpCase {
  std::string bytes, encoded;
};

class QuotedPrintableTable : public ::testing::TestWithParam<QpCase> {};

TEST_P(QuotedPrintableTable, EncodesAndDecodesBack) {
  const QpCase& c = GetParam();
  EXPECT_EQ(QuotedPrintable(c.bytes), c.encoded);
  EXPECT_EQ(DecodeQuotedPrintable(QuotedPrintable(c.bytes)), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuotedPrintableTable,
    ::testing::Values(QpCase{"", ""}, QpCase{"abc\r\n", "abc\r\n"},
                      QpCase{"a=41\r\n", "a=3D41\r\n"},
                      QpCase{"trailing  \r\nend ", "trailing =20\r\nend=20"},
                      QpCase{"tab\t\r\n", "tab=09\r\n"}, QpCase{"in\tside", "in\tside"},
                      QpCase{"K\x84se \x81", "K=84se =81"},
                      QpCase{"bare\nlf\rcr", "bare=0Alf=0Dcr"},
                      QpCase{".dot\r\n", ".dot\r\n"}));

TEST(QuotedPrintable, LongLinesBreakSoftlyWithinSeventySixCharacters) {
  const std::string bytes = std::string(200, 'x') + "\r\n" + std::string(100, '\x84') + "\r\n";
  const std::string encoded = QuotedPrintable(bytes);
  std::size_t start = 0;
  while (start < encoded.size()) {
    const std::size_t end = encoded.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 76u);
    start = end + 2;
  }
  EXPECT_EQ(DecodeQuotedPrintable(encoded), bytes);
}

TEST(EncodedWords, HoldWholeCharactersAndStayShort) {
  EXPECT_EQ(EncodedWords("f\xc3\xbcr"), "=?utf-8?B?ZsO8cg==?=");
  // 30 two-byte letters: 60 bytes do not fit one word of 75 characters.
  std::string umlauts;
  for (int i = 0; i < 30; ++i) umlauts += "\xc3\xa4";
  const std::string words = EncodedWords(umlauts);
  const std::size_t fold = words.find("\r\n ");
  ASSERT_NE(fold, std::string::npos);
  EXPECT_LE(fold, 75u);
  // 45 bytes would cut the 23rd letter in two; the word ends after 22 letters.
  EXPECT_EQ(words.substr(0, fold),
            "=?utf-8?B?w6TDpMOkw6TDpMOkw6TDpMOkw6TDpMOkw6TDpMOkw6TDpMOkw6TDpMOkw6Q=?=");
  EXPECT_EQ(words.substr(fold + 3), "=?utf-8?B?w6TDpMOkw6TDpMOkw6TDpA==?=");
}

TEST(HeaderText, AsciiStaysAndCodePage850BecomesUtf8Words) {
  EXPECT_EQ(HeaderText("Zel-Marktinformationen"), "Zel-Marktinformationen");
  EXPECT_EQ(HeaderText("f\x81r"), "=?utf-8?B?ZsO8cg==?=");
}

struct NameCase {
  std::string name, shown;
};

class DisplayNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayNameTable, QuotesOrEncodesOnlyWhereNeeded) {
  EXPECT_EQ(DisplayName(GetParam().name), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayNameTable,
    ::testing::Values(NameCase{"", ""}, NameCase{"Mueller & Soehne GmbH", "Mueller & Soehne GmbH"},
                      NameCase{"Mueller, Hans", "\"Mueller, Hans\""},
                      NameCase{"Co. KG", "\"Co. KG\""},
                      NameCase{"Say \"hi\"", "\"Say \\\"hi\\\"\""},
                      NameCase{"a@b", "\"a@b\""},
                      NameCase{"Caf\x82", "=?utf-8?B?Q2Fmw6k=?="}));

TEST(DotStuffed, DoublesPeriodsAtTheStartOfLinesOnly) {
  EXPECT_EQ(DotStuffed(".\r\n"), "..\r\n");
  EXPECT_EQ(DotStuffed("a\r\n.\r\n.b\r\nc.d\r\n"), "a\r\n..\r\n..b\r\nc.d\r\n");
  // A bare LF ends no SMTP line.
  EXPECT_EQ(DotStuffed("a\n.b"), "a\n.b");
  EXPECT_EQ(DotStuffed(""), "");
}

}  // namespace
}  // namespace mail
