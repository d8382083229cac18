#pragma once
// Exact decimal numbers for quantities and amounts: a signed integer count of units of
// 10^-scale. Sums, differences and products are exact; quotients and roundings are rounded half
// away from zero to the decimals asked for, as the tables and the export files require.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

__extension__ typedef __int128 DecimalUnits;

class Decimal {
 public:
  static constexpr int kMaxScale = 18;

  Decimal() = default;
  Decimal(long long whole) : units_(whole) {}  // NOLINT: numbers convert freely
  // Inline, as sums, products, negations and the readers of numbers make one each: a value of at
  // most kMaxScale places, as nearly every one is, is kept as it is; more places are rounded
  // away to kMaxScale out of line.
  static Decimal FromUnits(DecimalUnits units, int scale) {
    if (scale > kMaxScale) return FromUnitsRounded(units, scale);
    Decimal d;
    d.units_ = units;
    d.scale_ = scale;
    return d;
  }

  // Parses a number as the tables store it: optional blanks, an optional "-" or "+", digits with
  // an optional "." and fraction digits, optional blanks. A text of blanks only is 0. Anything
  // else gives nothing.
  static std::optional<Decimal> Parse(std::string_view text);
  // A numeric field's bytes with `decimals` places: what Parse reads, and 0 where it reads
  // nothing (blanks, or the "*" of an overflow).
  static Decimal ParseField(std::string_view text, int decimals);
  // Whether a field of that width and those places can hold the form the writers of the tables
  // leave within a machine word's digits; ParseFittingField reads only such fields.
  static constexpr bool FitsFieldForm(std::size_t width, int decimals) {
    return decimals >= 0 && width <= 18 && static_cast<std::size_t>(decimals) < width;
  }
  // ParseField for a text whose size and `decimals` FitsFieldForm allows, inline (see
  // decimal_field_form.h) for the readers of fields, which work that out once per field.
  [[gnu::always_inline]] static inline Decimal ParseFittingField(std::string_view text, int decimals);

  DecimalUnits Units() const { return units_; }
  int Scale() const { return scale_; }
  int Sign() const { return units_ < 0 ? -1 : (units_ > 0 ? 1 : 0); }
  bool IsZero() const { return units_ == 0; }

  // Rounded half away from zero to `decimals` fraction digits (0 to kMaxScale).
  Decimal Round(int decimals) const;
  // The quotient rounded half away from zero to `decimals`; a division by zero yields 0.
  Decimal Divide(const Decimal& divisor, int decimals) const;
  // The whole part, truncated towards zero; saturates at the limits of long long.
  long long ToInteger() const;

  // Right-aligned in `width` characters with exactly `decimals` fraction digits after ".", the
  // value rounded half away from zero, "-" directly before the first digit, and a "0" before
  // the point when the whole part is zero. Returns `width` times "*" when it does not fit.
  std::string ToFixed(int width, int decimals) const;
  // The same text written into out[0, width); false when it does not fit (the "*" then).
  bool WriteFixed(char* out, int width, int decimals) const;
  // The same digits and point right-aligned in out[0, width) with "0" in every place in front,
  // also in the place of a "-", which still needs its room; *negative tells whether the rounded
  // value is below zero. False when the text with its sign does not fit (out then holds "*").
  bool WriteZeroPadded(char* out, int width, int decimals, bool* negative) const;
  // The shortest exact text ("12.5", "-3", "0.05").
  std::string ToText() const;

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  Decimal operator-() const { return FromUnits(-units_, scale_); }
  Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
  Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  // What Parse reads, and 0 where it reads nothing: the rest of a field's reading, out of line, so
  // that a field of the common form is read without the frame that Parse's optional needs.
  [[gnu::noinline]] static Decimal ParseOrZero(std::string_view text);
  [[gnu::noinline]] static Decimal FromUnitsRounded(DecimalUnits units, int scale);

  DecimalUnits units_ = 0;
  int scale_ = 0;
};

}  // namespace platform
