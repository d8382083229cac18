#pragma once
// The recogniser of the number form that Decimal::WriteFixed writes, so that stored bytes that
// already are in it can be copied instead of read and written anew.
#include <string_view>

namespace zel {

// True when `text` is exactly what Decimal::WriteFixed writes in text.size() characters with
// `decimals` fraction digits for the value that Decimal::ParseField(text, decimals) reads: blanks,
// then "-" when the value is below zero, the whole part without leading zeros ("0" when it is
// zero), and for decimals above zero "." and exactly that many digits. Blanks, "*", "+", a
// negative zero and every other form give false.
bool IsFixedForm(std::string_view text, int decimals);

}  // namespace zel
