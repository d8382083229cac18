#include "export/quotient_to_store.h"

#include <gtest/gtest.h>

#include <string>

namespace zel {
namespace {

using platform::Decimal;

// The bytes a store writes into a number field without decimals.
std::string Stored(const Decimal& value, int width) {
  std::string out(static_cast<std::size_t>(width), '#');
  value.WriteFixed(out.data(), width, 0);
  return out;
}

// By a factor of 1 the field gets the bytes of the rounded quotient: halves and the values around
// them either side of zero (those that round to zero without a sign), every scale a field gives,
// and values too wide for the field.
TEST(QuotientToStore, ByOneStoresTheBytesOfTheQuotient) {
  const long long units[] = {0,    1,    -1,   4,    5,     -5,    6,    49,   50,   -50,
                             51,   -51,  149,  150,  -150,  250,   -250, 999,  1000, -1001,
                             123456789, 9999999999LL, -999999999LL, 99999999995LL,
                             999999999999999999LL, -999999999999999999LL, 999999999999999950LL};
  for (int scale = 0; scale <= 4; ++scale) {
    for (long long u : units) {
      const Decimal n = Decimal::FromUnits(u, scale);
      const Decimal general = n.Divide(Decimal(1), 0);
      const Decimal stored = QuotientToStore(n, Decimal(1));
      for (int width : {1, 3, 10, 18}) {
        EXPECT_EQ(Stored(stored, width), Stored(general, width)) << u << " at scale " << scale << " in " << width;
      }
    }
  }
}

// Every other factor, and a 1 stored with decimals, gives the quotient itself.
TEST(QuotientToStore, OtherFactorsDivide) {
  const Decimal factors[] = {Decimal(2), Decimal(3), Decimal(12), Decimal::FromUnits(100, 2),
                             Decimal::FromUnits(15, 1), Decimal(99999)};
  const long long units[] = {0, 1, -1, 5, -5, 7, 150, -150, 1234567, -999999999999LL};
  for (const Decimal& f : factors) {
    for (int scale = 0; scale <= 2; ++scale) {
      for (long long u : units) {
        const Decimal n = Decimal::FromUnits(u, scale);
        const Decimal q = QuotientToStore(n, f);
        EXPECT_EQ(q, n.Divide(f, 0)) << u << " at scale " << scale << " by " << f.ToText();
        EXPECT_EQ(q.Scale(), 0);
      }
    }
  }
}

}  // namespace
}  // namespace zel
