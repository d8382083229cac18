#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/decimal.h"
#include "platform/text/decimal_field_form.h"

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

TEST(Decimals, ParseTakesWholePartThenFraction) {
  // Short fields gather their digits in a machine word, those over 18 characters in 128 bits;
  // both read the same forms.
  struct Case {
    const char* text;
    const char* expected;  // nullptr: not a number
  };
  const Case cases[] = {
      {"12.", "12"},
      {".5", "0.5"},
      {".", "0"},
      {"-", "0"},
      {"  +7  ", "7"},
      {"-.25", "-0.25"},
      {"1.2.3", nullptr},
      {"1..2", nullptr},
      {"12 3", nullptr},
      {"1.5 x", nullptr},
      {"12-", nullptr},
      {"1e5", nullptr},
      {"123456789012345678", "123456789012345678"},
      {"-12345678901234567.8", "-12345678901234567.8"},
      {"1234567890123456789", "1234567890123456789"},
      {"1234567890.12345678", "1234567890.12345678"},
      {"1234567890.123456789.", nullptr},
      {"12345678901234567890x", nullptr},
      {"0.00000000000000001", "0.00000000000000001"},
      {"         0.000000000000000001", "0.000000000000000001"},
  };
  for (const Case& c : cases) {
    const std::optional<Decimal> parsed = Decimal::Parse(c.text);
    ASSERT_EQ(parsed.has_value(), c.expected != nullptr) << c.text;
    if (c.expected) {
      EXPECT_EQ(parsed->ToText(), c.expected) << c.text;
    }
  }
}

TEST(Decimals, FixedTextAtTheEdgesOfAMachineWord) {
  // Texts of up to 19 digits are written from 64 bits, longer ones from 128: both give the same
  // text on either side of the limits of int64 and uint64.
  struct Case {
    const char* value;
    int width, decimals;
    const char* expected;
  };
  const Case cases[] = {
      {"9223372036854775807", 20, 0, " 9223372036854775807"},
      {"-9223372036854775808", 21, 0, " -9223372036854775808"},
      {"18446744073709551615", 21, 0, " 18446744073709551615"},
      {"18446744073709551616", 21, 0, " 18446744073709551616"},
      {"-18446744073709551616", 21, 0, "-18446744073709551616"},
      {"184467440737095516.15", 22, 2, " 184467440737095516.15"},
      {"184467440737095516.16", 22, 2, " 184467440737095516.16"},
      {"0.000000000000000001", 21, 18, " 0.000000000000000001"},
      {"-0.000000000000000001", 21, 18, "-0.000000000000000001"},
      {"0.05", 4, 1, " 0.1"},     // .5 rounds away from zero
      {"-0.05", 4, 1, "-0.1"},
      {"-0.04", 4, 1, " 0.0"},    // rounds to zero: no sign
      {"-0", 3, 0, "  0"},
      {"0.5", 1, 0, "1"},
      {"-0.5", 1, 0, "*"},        // "-1" needs two places
      {"9.95", 3, 1, "***"},      // rounds up to "10.0"
      {"9.95", 4, 1, "10.0"},
      {"7", 3, 2, "***"},         // "7.00"
      {"12", 0, 0, ""},
      {"1234567890123456789", 19, 0, "1234567890123456789"},
      {"1234567890123456789", 18, 0, "******************"},
      {"-1234567890.123456789", 25, 5, "        -1234567890.12346"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(D(c.value).ToFixed(c.width, c.decimals), c.expected) << c.value << " " << c.width;
    // The same text written in place, with false for the "*".
    std::string out(static_cast<std::size_t>(c.width), '?');
    EXPECT_EQ(D(c.value).WriteFixed(out.data(), c.width, c.decimals), *c.expected != '\0' && *c.expected != '*')
        << c.value;
    EXPECT_EQ(out, c.expected) << c.value;
  }
  // Wider than the digits: the blanks in front of them reach the first place.
  EXPECT_EQ(D("-1.5").ToFixed(70, 1), std::string(66, ' ') + "-1.5");
}

// A value written with fewer places than it has is rounded half away from zero: a value of a
// machine word in the word's own division, any other in 128 bits. At the edges of a word, at
// halves and at every number of places rounded away, the text is that of the value rounded here
// in 128 bits and then written as it is.
TEST(Decimals, WrittenTextRoundsAwayPlacesAsWideArithmeticDoes) {
  using Units = platform::DecimalUnits;
  constexpr Units kMax = INT64_MAX;
  const Units units[] = {0, 1, -1, 4, 5, -5, 15, -15, 149, 150, -150, 250, -250, 999999999,
                         kMax, -kMax, -kMax - 1, kMax + 1, -kMax - 2, kMax / 2 + 1};
  for (const Units u : units) {
    for (int scale = 1; scale <= 18; ++scale) {
      for (int decimals = 0; decimals < scale; ++decimals) {
        Units d = 1;
        for (int i = decimals; i < scale; ++i) d *= 10;
        Units q = u / d, r = u % d;
        if (2 * (r < 0 ? -r : r) >= d) q += u < 0 ? -1 : 1;
        const std::string expected = Decimal::FromUnits(q, decimals).ToFixed(44, decimals);
        std::string out(44, '?');
        EXPECT_TRUE(Decimal::FromUnits(u, scale).WriteFixed(out.data(), 44, decimals));
        EXPECT_EQ(out, expected) << Decimal::FromUnits(u, scale).ToText() << " at " << decimals;
        // Narrow enough for the writer of a machine word's text, where the value's text fits.
        const std::size_t length = expected.size() - expected.find_first_not_of(' ');
        if (length <= 30) {
          std::string narrow(30, '?');
          EXPECT_TRUE(Decimal::FromUnits(u, scale).WriteFixed(narrow.data(), 30, decimals));
          EXPECT_EQ(narrow, expected.substr(14)) << Decimal::FromUnits(u, scale).ToText() << " at " << decimals;
        }
      }
    }
  }
}

// A value that already has the places it is written with is written without a rescaling; its
// text, and whether it fits, are those of the same value with one more place (a zero), which is
// rounded to them first. Around the edges of a machine word, at every scale that allows another
// place, and at widths on either side of the value's length and of the writer's 32 places.
TEST(Decimals, ValueAtItsOwnPlacesWritesAsWithOneMorePlace) {
  using Units = platform::DecimalUnits;
  constexpr Units kMax = INT64_MAX;
  const Units units[] = {0, 1, -1, 9, -9, 10, 99, -100, 123456, -123456, 999999999,
                         kMax, -kMax, -kMax - 1, kMax + 1, kMax / 10, -kMax / 10};
  for (const Units u : units) {
    for (int scale = 0; scale < Decimal::kMaxScale; ++scale) {
      for (const int width : {0, 1, 2, 3, 5, 8, 10, 19, 20, 21, 22, 31, 32, 33, 44}) {
        std::string written(static_cast<std::size_t>(width), '?'), rounded = written;
        const bool fits = Decimal::FromUnits(u, scale).WriteFixed(written.data(), width, scale);
        EXPECT_EQ(fits, Decimal::FromUnits(u * 10, scale + 1).WriteFixed(rounded.data(), width, scale));
        EXPECT_EQ(written, rounded) << Decimal::FromUnits(u, scale).ToText() << " in " << width;
      }
    }
  }
}

TEST(Decimals, ZeroPaddedTextCountsTheSignButWritesZero) {
  struct Case {
    const char* value;
    int width, decimals;
    bool fits, negative;
    const char* expected;
  };
  const Case cases[] = {
      {"12.5", 8, 2, true, false, "00012.50"},     {"-12.5", 8, 2, true, true, "00012.50"},
      {"-1234", 5, 0, true, true, "01234"},        {"-12345", 5, 0, false, true, "*****"},
      {"12345", 5, 0, true, false, "12345"},       {"-0.001", 6, 2, true, false, "000.00"},
      {"-0.005", 6, 2, true, true, "000.01"},      {"99.995", 5, 2, false, false, "*****"},
      {"18446744073709551616", 21, 0, true, false, "018446744073709551616"},
      {"-18446744073709551615", 21, 0, true, true, "018446744073709551615"},
  };
  for (const Case& c : cases) {
    std::string out(static_cast<std::size_t>(c.width), '?');
    bool negative = !c.negative;
    EXPECT_EQ(D(c.value).WriteZeroPadded(out.data(), c.width, c.decimals, &negative), c.fits) << c.value;
    EXPECT_EQ(negative, c.negative) << c.value;
    EXPECT_EQ(out, c.expected) << c.value;
  }
}

TEST(Decimals, ArithmeticAcrossTheLimitsOfAMachineWord) {
  // Values of 64 bits are aligned and divided in machine words; past them the sums, quotients and
  // comparisons stay exact.
  EXPECT_EQ((D("9223372036854775807") + D("0.1")).ToText(), "9223372036854775807.1");
  EXPECT_EQ((D("-9223372036854775808") - D("0.01")).ToText(), "-9223372036854775808.01");
  EXPECT_EQ((D("922337203685477580.7") + D("0.000000000000000001")).ToText(),
            "922337203685477580.700000000000000001");
  EXPECT_EQ((D("18446744073709551615") - D("18446744073709551616")).ToText(), "-1");
  EXPECT_LT(D("9223372036854775807"), D("9223372036854775807.000000000000000001"));
  EXPECT_GT(D("-9223372036854775808"), D("-9223372036854775808.5"));
  EXPECT_EQ(D("9.223372036854775807"), D("9.2233720368547758070"));
  EXPECT_NE(D("0.1"), D("0.100000000000000001"));
  EXPECT_EQ(D("9223372036854775807").Divide(D("0.5"), 0), D("18446744073709551614"));
  EXPECT_EQ(D("1").Divide(D("3"), 18).ToText(), "0.333333333333333333");
  EXPECT_EQ(D("2").Divide(D("3"), 18).ToText(), "0.666666666666666667");
  EXPECT_EQ(D("-0.000000000000000005").Divide(D("10"), 18).ToText(), "-0.000000000000000001");
  EXPECT_EQ(D("12.345").Divide(D("0.001"), 2), D("12345"));
  EXPECT_EQ((D("4294967296") * D("4294967296")).ToText(), "18446744073709551616");
}

}  // namespace

namespace {

TEST(Decimals, FieldReadsWhatParseReadsAndZeroForTheRest) {
  // The written form of a field is read in one pass; every other text must come out as Parse
  // reads it, with the same units and scale, and 0 where Parse reads nothing.
  struct Case {
    const char* text;
    int decimals;
    const char* expected;  // as ToText shows it
    int scale;
  };
  const Case cases[] = {
      {"    12.50", 2, "12.5", 2},
      {"   -12.50", 2, "-12.5", 2},
      {"     0.00", 2, "0", 2},
      {"    -0.05", 2, "-0.05", 2},
      {"     -.05", 2, "-0.05", 2},
      {"      .05", 2, "0.05", 2},
      {"       42", 0, "42", 0},
      {"      -42", 0, "-42", 0},
      {"        -", 0, "0", 0},
      {"         ", 2, "0", 0},
      {"", 0, "0", 0},
      {"999999999999999.99", 2, "999999999999999.99", 2},
      {"-99999999999999999", 0, "-99999999999999999", 0},
      {"1234567890123456789", 0, "1234567890123456789", 0},  // longer than a machine word's form
      {"      12", 2, "12", 0},                              // no point: as Parse reads it
      {"    12.5", 2, "12.5", 1},                            // point out of its place
      {"   12.50 ", 2, "12.5", 2},                           // a trailing blank
      {"  12.500", 2, "12.5", 3},
      {"    12.5", 0, "12.5", 1},
      {"    +7.00", 2, "7", 2},
      {"  7", 3, "7", 0},                                    // more decimals than places
      {"  ******", 2, "0", 0},
      {"  - 1.00", 2, "0", 0},
      {"  1-2.00", 2, "0", 0},
      {" 12.3.00", 2, "0", 0},
      {"  12.0x", 2, "0", 0},
      {"    1 2", 0, "0", 0},
      {"  12.50", -1, "12.5", 2},
  };
  for (const Case& c : cases) {
    const Decimal read = Decimal::ParseField(c.text, c.decimals);
    EXPECT_EQ(read.ToText(), c.expected) << '"' << c.text << "\" " << c.decimals;
    EXPECT_EQ(read.Scale(), c.scale) << '"' << c.text << "\" " << c.decimals;
    const Decimal parsed = Decimal::Parse(c.text).value_or(Decimal());
    EXPECT_TRUE(read.Units() == parsed.Units() && read.Scale() == parsed.Scale())
        << '"' << c.text << "\" " << c.decimals;
  }
}

}  // namespace

namespace {

// The inline read of a field whose width and places fit the written form, against Parse, for
// every such width and number of places: the form itself at the edges of a word's blanks and
// digits, and texts just off it.
TEST(Decimals, AFittingFieldReadsWhatParseReads) {
  EXPECT_TRUE(Decimal::FitsFieldForm(1, 0));
  EXPECT_TRUE(Decimal::FitsFieldForm(18, 17));
  EXPECT_FALSE(Decimal::FitsFieldForm(0, 0));
  EXPECT_FALSE(Decimal::FitsFieldForm(19, 0));
  EXPECT_FALSE(Decimal::FitsFieldForm(5, 5));
  EXPECT_FALSE(Decimal::FitsFieldForm(5, -1));
  const char* const bodies[] = {"", "7", "-7", "+7", "-", "0", "-0", "42", "123456789", "12a", "1 2", "1-2", "**",
                                "*", "-.", ".", "..", "- 1", "x"};
  for (int width = 1; width <= 18; ++width) {
    for (int decimals = 0; decimals < width; ++decimals) {
      ASSERT_TRUE(Decimal::FitsFieldForm(static_cast<std::size_t>(width), decimals));
      const std::string fraction(static_cast<std::size_t>(decimals), '5');
      std::vector<std::string> texts;
      for (const char* body : bodies) {
        const std::string b = body;
        texts.push_back(b);
        texts.push_back(b + '.' + fraction);                         // the form, or just off it
        if (decimals > 0) texts.push_back(b + '.' + fraction.substr(1));  // point out of its place
        texts.push_back(b + '.' + fraction + '9');
        texts.push_back(b + '.' + fraction + ' ');                  // a trailing blank
        // Each place of the fraction at the edges of the digits and off them; two places are
        // read as a pair, both tested at once.
        for (std::size_t place = 0; place < fraction.size(); ++place) {
          for (const char c : {'0', '9', '/', ':', ' ', '-', '.'}) {
            std::string off = fraction;
            off[place] = c;
            texts.push_back(b + '.' + off);
          }
        }
      }
      std::string nines(static_cast<std::size_t>(width), '9');
      texts.push_back(nines);
      nines[0] = '-';
      texts.push_back(nines);
      const std::size_t w = static_cast<std::size_t>(width);
      for (const std::string& t : texts) {
        for (const std::string& text : {t.size() <= w ? std::string(w - t.size(), ' ') + t : t.substr(t.size() - w),
                                        t.size() <= w ? t + std::string(w - t.size(), ' ') : t.substr(0, w)}) {
          const Decimal read = Decimal::ParseFittingField(text, decimals);
          const Decimal parsed = Decimal::Parse(text).value_or(Decimal());
          EXPECT_TRUE(read.Units() == parsed.Units() && read.Scale() == parsed.Scale())
              << '"' << text << "\" " << decimals << ": " << read.ToText() << " / " << parsed.ToText();
        }
      }
    }
  }
}

}  // namespace

namespace {

// Sums, differences, products and quotients of values that fit machine words are made in them;
// at the edges of a word (and past them) every result must still be the exact one. The expected
// units are worked out here in 128 bits.
TEST(Decimals, WordArithmeticAgreesWithWideArithmeticAtTheEdges) {
  using Units = platform::DecimalUnits;
  constexpr Units kMax = INT64_MAX;
  auto power = [](int n) {
    Units p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
  };
  const Decimal values[] = {
      Decimal::FromUnits(0, 0),          Decimal::FromUnits(1, 0),          Decimal::FromUnits(-1, 2),
      Decimal::FromUnits(1250, 2),       Decimal::FromUnits(-7, 18),        Decimal::FromUnits(kMax, 0),
      Decimal::FromUnits(-kMax, 0),      Decimal::FromUnits(-kMax - 1, 0),  Decimal::FromUnits(kMax, 18),
      Decimal::FromUnits(kMax / 10, 1),  Decimal::FromUnits(-kMax / 100, 0), Decimal::FromUnits(kMax + 1, 3),
      Decimal::FromUnits(4294967296, 0), Decimal::FromUnits(-3037000500, 9), Decimal::FromUnits(999999999999, 2),
      Decimal::FromUnits(5, 17),
      // Just past a word: the low word then shows the other sign than the value.
      Decimal::FromUnits(kMax + 6, 0),   Decimal::FromUnits(-kMax - 6, 2),
  };
  auto text = [](Units u, int scale) { return Decimal::FromUnits(u, scale).ToText(); };
  for (const Decimal& a : values) {
    for (const Decimal& b : values) {
      SCOPED_TRACE(a.ToText() + " and " + b.ToText());
      const int scale = std::max(a.Scale(), b.Scale());
      const Units ua = a.Units() * power(scale - a.Scale()), ub = b.Units() * power(scale - b.Scale());
      EXPECT_EQ((a + b).ToText(), text(ua + ub, scale));
      EXPECT_EQ((a - b).ToText(), text(ua - ub, scale));
      // The sum and the difference keep the larger scale, with their units exact.
      EXPECT_EQ((a + b).Scale(), scale);
      EXPECT_EQ((a - b).Scale(), scale);
      EXPECT_TRUE((a + b).Units() == ua + ub && (a - b).Units() == ua - ub);
      EXPECT_EQ(a + b - b, a);
      EXPECT_EQ(a == b, ua == ub);
      EXPECT_EQ(a < b, ua < ub);
      EXPECT_EQ((a * b).ToText(), text(a.Units() * b.Units(), a.Scale() + b.Scale()));
      if (b.IsZero()) continue;
      for (int decimals : {0, 2, 18}) {
        if (b.Scale() + decimals > 19) continue;  // beyond 128 bits for the largest values
        // a / b at `decimals` places, rounded half away from zero, in 128 bits.
        Units n = a.Units() * power(b.Scale() + decimals), d = b.Units() * power(a.Scale());
        if (d < 0) n = -n, d = -d;
        Units q = n / d, r = n % d;
        if (2 * (r < 0 ? -r : r) >= d) q += n < 0 ? -1 : 1;
        const Decimal quotient = a.Divide(b, decimals);
        EXPECT_EQ(quotient.ToText(), text(q, decimals)) << decimals;
        EXPECT_EQ(quotient.Scale(), decimals);
      }
    }
  }
}

}  // namespace
