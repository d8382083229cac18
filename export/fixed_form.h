#pragma once
// The recogniser of the number form that Decimal::WriteFixed writes, so that stored bytes that
// already are in it can be copied instead of read and written anew.
#include <string_view>

#include "platform/text/decimal.h"

namespace zel {

// True when `text` is exactly what Decimal::WriteFixed writes in text.size() characters with
// `decimals` fraction digits for the value that Decimal::ParseField(text, decimals) reads: blanks,
// then "-" when the value is below zero, the whole part without leading zeros ("0" when it is
// zero), and for decimals above zero "." and exactly that many digits. Blanks, "*", "+", a
// negative zero and every other form give false.
bool IsFixedForm(std::string_view text, int decimals);
// The same, with the value that ParseField reads from `text` put into *value when it is in the
// form (*value is left unspecified otherwise), so that a reader of the stored bytes need not read them a second time.
bool IsFixedForm(std::string_view text, int decimals, platform::Decimal* value);

}  // namespace zel
