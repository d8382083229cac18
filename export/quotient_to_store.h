#pragma once
// The quotient of a position's quantity by its factor, as it goes into a work table field.
#include "platform/text/decimal.h"

namespace zel {

// The value to store into a number field without decimals for n / factor: its bytes are those of
// n.Divide(factor, 0). A store writes the value rounded half away from zero to the field's
// decimals, the rule Divide rounds by, so n / 1 needs no rounding of its own: n itself stores the
// same bytes, without the scaling and the division. Nearly every factor is the stored 1; a 1
// stored with decimals ("1.00") takes the division.
inline platform::Decimal QuotientToStore(const platform::Decimal& n, const platform::Decimal& factor) {
  if (factor.Units() == 1 && factor.Scale() == 0) return n;
  return n.Divide(factor, 0);
}

}  // namespace zel
