#pragma once
// The reading of a numeric field in the form the writers of the tables leave, inline: the table
// engine reads a numeric field several times per walked record, and a field whose width and
// places its descriptor showed fit for the form (Decimal::FitsFieldForm, worked out at the open)
// is read without a call and without testing them again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/byte_lanes.h"
#include "platform/text/decimal.h"

namespace platform {
namespace decimal_field_form {

// Adds the digits from text[at] on to `value` and returns where they stop (at `end` or at the first
// byte that is not a digit).
[[gnu::always_inline]] inline std::size_t AddDigits(const char* text, std::size_t at, std::size_t end,
                                                    std::uint64_t& value) {
  unsigned digit;
  while (at < end && (digit = static_cast<unsigned char>(text[at]) - static_cast<unsigned>('0')) <= 9) {
    value = value * 10 + digit;
    ++at;
  }
  return at;
}

// The same without a bound, for digits that a byte other than a digit is known to follow.
[[gnu::always_inline]] inline std::size_t AddDigitsBefore(const char* text, std::size_t at, std::uint64_t& value) {
  unsigned digit;
  while ((digit = static_cast<unsigned char>(text[at]) - static_cast<unsigned>('0')) <= 9) {
    value = value * 10 + digit;
    ++at;
  }
  return at;
}

}  // namespace decimal_field_form

inline Decimal Decimal::ParseFittingField(std::string_view text, int decimals) {
  // The form: blanks, an optional "-", digits and, with decimals, the point in its place followed
  // by exactly that many digits. Read in one pass; any other text is left to Parse. A width of at
  // most 18 keeps the digits within a machine word.
  using decimal_field_form::AddDigits;
  const char* const p = text.data();
  const std::size_t w = text.size();
  std::size_t i = LeadingBlanks(text);
  if (i == w) return Decimal();
  const bool negative = p[i] == '-';
  if (negative) ++i;
  const std::size_t point = decimals == 0 ? w : w - static_cast<std::size_t>(decimals) - 1;
  std::uint64_t value = 0;
  bool read;
  if (point == w) {
    read = AddDigits(p, i, w, value) == w;
  } else {
    // The point in its place ends the whole part's digits (i is not past it: a blank or a "-"
    // there would have been the point), so they need no test of the field's end.
    read = p[point] == '.' && decimal_field_form::AddDigitsBefore(p, i, value) == point;
    if (decimals == 2) {
      // Two places, as the tables' amounts and quantities have: both digits told at once rather
      // than in the loop, which would test each for a digit and for the field's end apart.
      const unsigned tens = static_cast<unsigned char>(p[w - 2]) - static_cast<unsigned>('0');
      const unsigned ones = static_cast<unsigned char>(p[w - 1]) - static_cast<unsigned>('0');
      read = read && std::max(tens, ones) <= 9;
      value = value * 100 + tens * 10 + ones;
    } else {
      read = read && AddDigits(p, point + 1, w, value) == w;
    }
  }
  if (read) {
    const DecimalUnits units = static_cast<DecimalUnits>(value);
    Decimal d;
    d.units_ = negative ? -units : units;
    d.scale_ = decimals;
    return d;
  }
  return ParseOrZero(text);
}

}  // namespace platform
