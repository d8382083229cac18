#include "export/fixed_form.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/decimal.h"

namespace zel {
namespace {

using platform::Decimal;

// The number as Decimal writes it back from the bytes.
std::string Written(const std::string& text, int decimals) {
  std::string out(text.size(), '?');
  Decimal::ParseField(text, decimals).WriteFixed(out.data(), static_cast<int>(out.size()), decimals);
  return out;
}

struct FormCase {
  const char* text;
  int decimals;
  bool fixedForm;
};

class FixedForms : public ::testing::TestWithParam<FormCase> {};

// Recognised exactly when writing the number read from the bytes gives the bytes back.
TEST_P(FixedForms, RecognisedExactlyWhenTheNumberIsWrittenBackAsStored) {
  const FormCase& c = GetParam();
  EXPECT_EQ(IsFixedForm(c.text, c.decimals), c.fixedForm) << '"' << c.text << '"';
  EXPECT_EQ(Written(c.text, c.decimals) == c.text, c.fixedForm) << '"' << c.text << '"';
  // The value told with the form is the one ParseField reads, units and places alike.
  Decimal value;
  if (IsFixedForm(c.text, c.decimals, &value)) {
    const Decimal read = Decimal::ParseField(c.text, c.decimals);
    EXPECT_TRUE(value.Units() == read.Units() && value.Scale() == read.Scale()) << '"' << c.text << '"';
  }
}

INSTANTIATE_TEST_SUITE_P(
    NumberColumns, FixedForms,
    ::testing::Values(
        FormCase{"         0", 0, true}, FormCase{"        -5", 0, true},
        FormCase{"1234567890", 0, true}, FormCase{"-123456789", 0, true},
        FormCase{"      0.00", 2, true}, FormCase{"     -0.01", 2, true},
        FormCase{"9999999.99", 2, true}, FormCase{"    -12.50", 2, true},
        FormCase{"         5", 0, true}, FormCase{"      0.50", 2, true},
        FormCase{"          ", 0, false}, FormCase{"          ", 2, false},
        FormCase{"**********", 0, false}, FormCase{"**********", 2, false},
        FormCase{"        -0", 0, false}, FormCase{"     -0.00", 2, false},
        FormCase{"        +5", 0, false}, FormCase{"0000000012", 0, false},
        FormCase{"        05", 0, false}, FormCase{"       .50", 2, false},
        FormCase{"      0.5 ", 2, false}, FormCase{"        7 ", 0, false},
        FormCase{"       - 3", 0, false}, FormCase{"     12.5 ", 2, false},
        FormCase{"    12.500", 2, false}, FormCase{"       12.", 0, false},
        FormCase{"      12.0", 0, false}, FormCase{"        12", 2, false},
        FormCase{"     --1.0", 2, false}, FormCase{"   1 2.00 ", 2, false},
        FormCase{"    -00.10", 2, false}, FormCase{"         -", 0, false},
        FormCase{"        1-", 0, false}, FormCase{"       1.x", 2, false},
        // Around the digits a machine word holds, and a multiple of 2^64 that must not read as
        // a zero.
        FormCase{"9999999999999999999", 0, true}, FormCase{"-999999999999999999", 0, true},
        FormCase{"99999999999999999.99", 2, true}, FormCase{"18446744073709551616", 0, true},
        FormCase{"-18446744073709551616", 0, true}, FormCase{"  -36893488147419103232", 0, true},
        FormCase{"       -0.000", 3, false}, FormCase{"  -00000000000000000000", 0, false}));

// Every number that fits, as Decimal writes it, is recognised: the written forms of a sweep of
// values at both decimals the work table stores.
TEST(FixedForms, EveryWrittenNumberIsRecognised) {
  for (long long v = -100000; v <= 100000; v += 7) {
    for (long long scale : {1LL, 10007LL}) {
      for (int decimals : {0, 2}) {
        std::string out(10, '?');
        const Decimal value = Decimal::FromUnits(v * scale, decimals);
        if (!value.WriteFixed(out.data(), 10, decimals)) continue;
        Decimal read;
        EXPECT_TRUE(IsFixedForm(out, decimals, &read)) << '"' << out << '"';
        EXPECT_TRUE(read.Units() == value.Units() && read.Scale() == value.Scale()) << '"' << out << '"';
      }
    }
  }
}

}  // namespace
}  // namespace zel
