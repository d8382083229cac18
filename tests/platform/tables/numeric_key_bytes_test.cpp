#include <gtest/gtest.h>

#include <string>

#include "platform/tables/table_engine.h"
#include "platform/text/decimal.h"

namespace {

using platform::Decimal;
using platform::NumericKeyBytes;

// The key as the index files hold it, derived from the fixed text: blanks and the sign as "0",
// and for a negative value each digit d as the byte 92 - d.
std::string KeyFromFixedText(const Decimal& value, int width, int decimals) {
  std::string text = value.ToFixed(width, decimals);
  if (text.empty() || text[0] == '*') return std::string();
  const bool negative = text.find('-') != std::string::npos;
  for (char& c : text) {
    if (c == ' ' || c == '-') c = '0';
    if (negative && c >= '0' && c <= '9') c = static_cast<char>(92 - c);
  }
  return text;
}

TEST(NumericKeys, AreTheFixedTextWithZerosAndTurnedDigitsForNegatives) {
  struct Case {
    const char* value;
    int width, decimals;
    const char* expected;
  };
  const Case cases[] = {
      {"13", 5, 0, "00013"},
      {"-3.25", 8, 2, ",,,,).*'"},
      {"-1234", 5, 0, ",+*)("},        // the sign's place still counts
      {"-12345", 5, 0, ""},            // does not fit with its sign
      {"99999", 5, 0, "99999"},
      {"100000", 5, 0, ""},
      {"-0.001", 8, 2, "00000.00"},    // rounds to zero: not negative
      {"-0.005", 8, 2, ",,,,,.,+"},    // .5 rounds away from zero
      {"0.005", 8, 2, "00000.01"},
      {"-0", 4, 0, "0000"},
      {"0", 1, 0, "0"},
      {"5", 0, 0, ""},
      {"5", -3, 0, ""},
      {"-9223372036854775808", 19, 0, ""},
      {"-9223372036854775808", 20, 0, ",#**))%*,)&$'(%%'$,$"},
      {"18446744073709551616", 20, 0, "18446744073709551616"},
      {"-0.5", 1, 0, ""},
  };
  for (const Case& c : cases) {
    const Decimal value = *Decimal::Parse(c.value);
    EXPECT_EQ(NumericKeyBytes(value, c.width, c.decimals), c.expected) << c.value << " " << c.width;
    EXPECT_EQ(NumericKeyBytes(value, c.width, c.decimals), KeyFromFixedText(value, c.width, c.decimals))
        << c.value << " " << c.width;
  }
}

TEST(NumericKeys, AgreeWithTheFixedTextOverManyValuesAndWidths) {
  // Every width and number of decimals an index key can have, over values around the powers of
  // ten and the half steps where rounding turns.
  const char* const values[] = {"0",     "1",         "-1",        "9.995",     "-9.995",     "0.45",
                                "-0.45", "123.456",   "-123.456",  "999999.5",  "-999999.5",  "0.0049",
                                "-0.0051", "12345678901234567.89", "-12345678901234567.89"};
  for (const char* text : values) {
    const Decimal value = *Decimal::Parse(text);
    for (int width = 1; width <= 19; ++width) {
      for (int decimals = 0; decimals <= 4 && (decimals == 0 || decimals + 2 <= width); ++decimals) {
        EXPECT_EQ(NumericKeyBytes(value, width, decimals), KeyFromFixedText(value, width, decimals))
            << text << " " << width << " " << decimals;
      }
    }
  }
}

}  // namespace
