#include <gtest/gtest.h>

#include "platform/text/decimal.h"

namespace {

using platform::Decimal;

Decimal D(const char* text) { return *Decimal::Parse(text); }

TEST(Decimals, ParseAndExactArithmetic) {
  EXPECT_EQ(D("   "), Decimal(0));
  EXPECT_EQ(D(" -12.50"), D("-12.5"));
  EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
  EXPECT_EQ(D("10.05") * D("3"), D("30.15"));
  EXPECT_EQ(D("1.5") - D("2"), D("-0.5"));
  EXPECT_FALSE(Decimal::Parse("1.2.3"));
  EXPECT_FALSE(Decimal::Parse("12a"));
  EXPECT_FALSE(Decimal::Parse("- 1"));
}

TEST(Decimals, RoundingIsHalfAwayFromZero) {
  struct Case {
    const char* value;
    int decimals;
    const char* expected;
  };
  const Case cases[] = {{"2.5", 0, "3"},     {"-2.5", 0, "-3"},   {"2.4999", 0, "2"},
                        {"5.025", 2, "5.03"}, {"-5.025", 2, "-5.03"}, {"0.005", 2, "0.01"}};
  for (const Case& c : cases) EXPECT_EQ(D(c.value).Round(c.decimals), D(c.expected)) << c.value;
  EXPECT_EQ(D("10.05").Divide(D("2"), 2), D("5.03"));
  EXPECT_EQ(D("-10.05").Divide(D("2"), 2), D("-5.03"));
  EXPECT_EQ(D("10").Divide(D("3"), 2), D("3.33"));
  EXPECT_EQ(D("10").Divide(D("0"), 2), Decimal(0));
  EXPECT_EQ(D("1").Divide(D("-0.5"), 0), D("-2"));
}

TEST(Decimals, FixedWidthText) {
  struct Case {
    const char* value;
    int width, decimals;
    const char* expected;
  };
  const Case cases[] = {
      {"12.5", 10, 2, "     12.50"}, {"-0.5", 6, 2, " -0.50"},   {"0", 6, 0, "     0"},
      {"-0.001", 6, 2, "  0.00"},      {"123456", 5, 0, "*****"},  {"-1234", 5, 0, "-1234"},
      {"-12345", 5, 0, "*****"},       {"99.995", 6, 2, "100.00"}, {"99.995", 5, 2, "*****"},
  };
  for (const Case& c : cases) EXPECT_EQ(D(c.value).ToFixed(c.width, c.decimals), c.expected) << c.value;
  EXPECT_EQ(D("12.50").ToText(), "12.5");
  EXPECT_EQ(D("-0.05").ToText(), "-0.05");
}

TEST(Decimals, ValuesBeyondSixtyFourBitsKeepEveryDigit) {
  // 18 significant digits fit a machine word; more go on exactly in 128 bits, up to 36.
  EXPECT_EQ(D("123456789012345678").ToFixed(20, 0), "  123456789012345678");
  EXPECT_EQ(D("1234567890123456789").ToFixed(20, 0), " 1234567890123456789");
  EXPECT_EQ(D("-12345678901234567890.5").ToFixed(24, 0), "   -12345678901234567891");
  EXPECT_EQ(D("000000000000000000000000000012.5"), D("12.5"));
  EXPECT_EQ(D("123456789012345678901234567890123456").ToText(), "123456789012345678901234567890123456");
  EXPECT_FALSE(Decimal::Parse("1234567890123456789012345678901234567"));
  EXPECT_EQ(D("0.000000000000000000000000000000000001").Scale(), 18);  // rounded to 18 places
  EXPECT_EQ(D("9223372036854775807.5").Round(0), D("9223372036854775808"));
  EXPECT_EQ(D("-9223372036854775808.5").Round(0), D("-9223372036854775809"));
  EXPECT_EQ(D("100000000000000000000").Divide(D("3"), 2), D("33333333333333333333.33"));
  EXPECT_EQ(D("-0.05").Divide(D("100000000000000000000"), 18), Decimal(0));
  EXPECT_EQ(D("99999999999999999999.995").ToFixed(24, 2), "100000000000000000000.00");
}

}  // namespace
