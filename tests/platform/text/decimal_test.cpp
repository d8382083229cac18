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

}  // namespace
