#include "platform/text/decimal.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/text/decimal_field_form.h"
#include "platform/text/short_copy.h"

namespace platform {
namespace {

// The powers of ten that a scale difference needs; amounts and quantities are read and written
// by the hundred thousand in a pass, so they come from a table.
constexpr int kPowers = 39;
struct PowersOfTen {
  DecimalUnits value[kPowers];
  constexpr PowersOfTen() : value() {
    DecimalUnits p = 1;
    for (int i = 0; i < kPowers; ++i) {
      value[i] = p;
      if (i + 1 < kPowers) p *= 10;
    }
  }
};
constexpr PowersOfTen kPowersOfTen;
constexpr int kMaxWordPower = 18;

DecimalUnits Pow10(int n) {
  if (n >= 0 && n < kPowers) return kPowersOfTen.value[n];
  DecimalUnits p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Within +-INT64_MAX: the high word only repeats the low word's sign, and the low word is not
// INT64_MIN. Tested on the two words, the test needs no 128-bit constants in registers.
bool Fits64(DecimalUnits v) {
  const auto low = static_cast<std::int64_t>(v);
  return static_cast<std::int64_t>(v >> 64) == (low >> 63) && low != INT64_MIN;
}

// v * 10^n in a machine word, where v and the product fit one (within +-INT64_MAX, so that either
// may be negated); false otherwise. The amounts and quantities of the tables all do, and their
// sums, products and quotients then need no wide arithmetic.
bool ScaledWord(DecimalUnits v, int n, std::int64_t* out) {
  if (!Fits64(v) || n > kMaxWordPower) return false;
  std::int64_t product;
  if (__builtin_mul_overflow(static_cast<std::int64_t>(v), static_cast<std::int64_t>(kPowersOfTen.value[n]), &product) ||
      product == INT64_MIN) {
    return false;
  }
  *out = product;
  return true;
}

// v * 10^n. A value of 64 bits and a power up to 10^18 take one widening multiplication; their
// product always fits.
[[gnu::always_inline]] inline DecimalUnits Scaled(DecimalUnits v, int n) {
  if (n == 0) return v;
  if (n <= kMaxWordPower && Fits64(v)) {
    return static_cast<DecimalUnits>(static_cast<std::int64_t>(v)) *
           static_cast<std::int64_t>(kPowersOfTen.value[n]);
  }
  return v * Pow10(n);
}

// Rounds n / d (d > 0, n > INT64_MIN) half away from zero in machine words.
std::int64_t DivideRoundedWord(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  std::int64_t r = n % d;
  if (r < 0) r = -r;
  if (r >= d - r) q += n < 0 ? -1 : 1;
  return q;
}

// Rounds n / d (d > 0) half away from zero. Values of 64 bits take the machine's division.
DecimalUnits DivideRounded(DecimalUnits n, DecimalUnits d) {
  if (Fits64(n) && d <= INT64_MAX) return DivideRoundedWord(static_cast<std::int64_t>(n), static_cast<std::int64_t>(d));
  DecimalUnits q = n / d;
  DecimalUnits r = n % d;
  if (r < 0) r = -r;
  if (2 * r >= d) q += n < 0 ? -1 : 1;
  return q;
}

// Both values at the larger of the two scales. Every sum and comparison aligns; inlined, the
// values stay in registers.
[[gnu::always_inline]] inline void Align(const Decimal& a, const Decimal& b, DecimalUnits& ua, DecimalUnits& ub, int& scale) {
  scale = std::max(a.Scale(), b.Scale());
  ua = Scaled(a.Units(), scale - a.Scale());
  ub = Scaled(b.Units(), scale - b.Scale());
}

// "00" to "99": the digits of a number are written two at a time.
struct DigitPairs {
  char text[200];
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kDigitPairs;

// Writes the digits of v, at least `minimum` of them (with leading zeros), so that they end just
// before `end`. Returns where they begin.
[[gnu::always_inline]] inline char* WordDigits(char* end, std::uint64_t v, int minimum) {
  char* const least = end - minimum;
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs.text + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs.text + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  while (end > least) *--end = '0';
  return end;
}

// Writes v (v >= 0) in units of 10^-decimals so that the text ends just before `end`: its digits,
// a "." before the last `decimals` of them, and at least one digit before the point. Returns
// where the text begins.
char* WideDigits(char* end, DecimalUnits v, int decimals) {
  int count = 0;
  do {
    *--end = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
    if (++count == decimals) *--end = '.';
  } while (v != 0 || count <= decimals);
  return end;
}

// The same for a value of a machine word, two digits at a time, the fraction and the whole part
// apart.
[[gnu::always_inline]] inline char* WordFixedDigits(char* end, std::uint64_t v, int decimals) {
  if (decimals == 0) return WordDigits(end, v, 1);
  const std::uint64_t unit = static_cast<std::uint64_t>(kPowersOfTen.value[decimals]);
  char* text = WordDigits(end, v % unit, decimals);
  *--text = '.';
  return WordDigits(text, v / unit, 1);
}

}  // namespace

// Sums and products of the tables' values never have more than kMaxScale places; out of line,
// the rounding costs FromUnits' common case no registers.
Decimal Decimal::FromUnitsRounded(DecimalUnits units, int scale) {
  Decimal d;
  d.units_ = DivideRounded(units, Pow10(scale - kMaxScale));
  d.scale_ = kMaxScale;
  return d;
}

namespace {

// Digits (with at most one point) of more than 18 characters: they gather in 64 bits while they
// fit (18 significant digits), then in 128. Kept apart so that the short fields do not pay for
// its registers.
[[gnu::noinline]] std::optional<Decimal> ParseLong(std::string_view text, std::size_t i, std::size_t n,
                                                   bool negative) {
  std::uint64_t small = 0;
  DecimalUnits units = 0;
  bool wide = false;
  int scale = 0, digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (digits >= 36) return std::nullopt;
      if (!wide && digits >= 18) {
        units = small;
        wide = true;
      }
      if (wide) {
        units = units * 10 + (c - '0');
        if (units != 0) ++digits;
      } else {
        small = small * 10 + static_cast<std::uint64_t>(c - '0');
        if (small != 0) ++digits;
      }
      if (point) ++scale;
    } else {
      return std::nullopt;
    }
  }
  if (!wide) units = small;
  return Decimal::FromUnits(negative ? -units : units, scale);
}

}  // namespace

Decimal Decimal::ParseOrZero(std::string_view text) { return Parse(text).value_or(Decimal()); }

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  using decimal_field_form::AddDigits;
  std::size_t i = LeadingBlanks(text), n = text.size();
  while (n > i && text[n - 1] == ' ') --n;
  if (i == n) return Decimal();
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') {
    negative = text[i] == '-';
    ++i;
  }
  if (n - i > 18) return ParseLong(text, i, n, negative);
  // The fields of the tables: at most 18 characters of digits and one point fit a machine word.
  // The whole part, then the fraction after a point.
  std::uint64_t value = 0;
  std::size_t at = AddDigits(text.data(), i, n, value);
  int scale = 0;
  if (at < n) {
    if (text[at] != '.') return std::nullopt;
    const std::size_t point = at + 1;
    if (AddDigits(text.data(), point, n, value) < n) return std::nullopt;
    scale = static_cast<int>(n - point);
  }
  const DecimalUnits units = static_cast<DecimalUnits>(value);
  return FromUnits(negative ? -units : units, scale);
}

Decimal Decimal::ParseField(std::string_view text, int decimals) {
  if (FitsFieldForm(text.size(), decimals)) return ParseFittingField(text, decimals);
  return ParseOrZero(text);
}

Decimal Decimal::Round(int decimals) const {
  decimals = std::clamp(decimals, 0, kMaxScale);
  if (decimals >= scale_) return *this;
  return FromUnits(DivideRounded(units_, Pow10(scale_ - decimals)), decimals);
}

namespace {

// The quotient where a side does not fit a machine word, in 128 bits. Kept out of line, so that
// the quotients of the tables' values do not pay for its registers.
[[gnu::noinline]] Decimal DivideWide(const Decimal& dividend, const Decimal& divisor, int decimals) {
  // dividend / divisor = (u1 / 10^s1) / (u2 / 10^s2); at `decimals` digits the units are
  // u1 * 10^(s2 + decimals) / (u2 * 10^s1).
  DecimalUnits n = Scaled(dividend.Units(), divisor.Scale() + decimals);
  DecimalUnits d = Scaled(divisor.Units(), dividend.Scale());
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return Decimal::FromUnits(DivideRounded(n, d), decimals);
}

}  // namespace

Decimal Decimal::Divide(const Decimal& divisor, int decimals) const {
  if (divisor.units_ == 0) return Decimal();
  decimals = std::clamp(decimals, 0, kMaxScale);
  std::int64_t n64, d64;
  if (ScaledWord(units_, divisor.scale_ + decimals, &n64) && ScaledWord(divisor.units_, scale_, &d64)) {
    // Both sides fit a machine word with room for their negation; the quotient has `decimals`
    // places, within kMaxScale.
    if (d64 < 0) {
      n64 = -n64;
      d64 = -d64;
    }
    Decimal q;
    q.units_ = DivideRoundedWord(n64, d64);
    q.scale_ = decimals;
    return q;
  }
  return DivideWide(*this, divisor, decimals);
}

long long Decimal::ToInteger() const {
  DecimalUnits whole = units_ / Pow10(scale_);
  if (whole > LLONG_MAX) return LLONG_MAX;
  if (whole < LLONG_MIN) return LLONG_MIN;
  return static_cast<long long>(whole);
}

namespace {

// Puts the text that ends a buffer of `kRoom` fill characters at `text` into out[0, width), with
// "-" before it where the value is negative and `sign` is; a "-" counts for the room either way.
// Returns false, with `width` times "*", when it does not fit. Inlined with the writers, so that
// the text's place and length stay in registers.
template <std::size_t kRoom>
[[gnu::always_inline]] inline bool PlaceText(char* out, int width, char (&buffer)[kRoom], char* text, bool negative, bool sign,
               char fill) {
  char* const end = buffer + kRoom;
  if (negative && sign) *--text = '-';
  const std::size_t length = static_cast<std::size_t>(end - text) + (negative && !sign ? 1 : 0);
  const std::size_t room = static_cast<std::size_t>(std::max(width, 0));
  if (length > room) {
    std::fill(out, out + room, '*');
    return false;
  }
  if (room > kRoom) {
    std::fill(out, out + (room - kRoom), fill);
    out += room - kRoom;
  }
  const std::size_t copied = std::min(room, kRoom);
  CopyShort(out, end - copied, copied);
  return true;
}

// Values beyond a machine word, digit by digit in a buffer long enough for 39 digits, the point
// and the sign.
[[gnu::noinline]] bool WriteWideUnits(char* out, int width, DecimalUnits magnitude, bool negative, int decimals,
                                      char fill, bool sign) {
  char buffer[64];
  std::memset(buffer, fill, sizeof buffer);
  char* const text = WideDigits(buffer + sizeof buffer, magnitude, decimals);
  return PlaceText(out, width, buffer, text, negative, sign, fill);
}

// The text of WriteFixed and WriteZeroPadded: `units` (in units of 10^-decimals) right-aligned in
// out[0, width), the places in front filled with `fill`. A machine word's value has at most 20
// digits, a point and a sign, and the fields are narrow: both fit a buffer of 32. Every number
// field written goes through it; inlined into its two callers, the 128-bit value stays in
// registers instead of being passed and saved around a call.
[[gnu::always_inline]] inline bool WriteUnits(char* out, int width, DecimalUnits units, int decimals, char fill, bool sign) {
  const bool negative = units < 0;
  // Told on the value's two words, without its negation in 128 bits; a magnitude beyond INT64_MAX
  // goes the wide way, which writes the same text.
  if (!Fits64(units) || width > 32) {
    return WriteWideUnits(out, width, negative ? -units : units, negative, decimals, fill, sign);
  }
  const auto word = static_cast<std::uint64_t>(static_cast<std::int64_t>(units));
  char buffer[32];
  std::memset(buffer, fill, sizeof buffer);
  char* const text = WordFixedDigits(buffer + sizeof buffer, negative ? 0 - word : word, decimals);
  return PlaceText(out, width, buffer, text, negative, sign, fill);
}

// `units` of 10^-scale in units of 10^-decimals, rounded half away from zero where they have
// more places. Inlined into the writers, which call it for every number field.
[[gnu::always_inline]] inline DecimalUnits UnitsAtScale(DecimalUnits units, int scale, int decimals) {
  if (decimals >= scale) return Scaled(units, decimals - scale);
  // Places rounded away, as at most positions, whose quantity of two places goes into a field
  // without any. A value of a machine word and a power of ten up to 10^18 are DivideRounded's
  // own first case, taken here without the call and the wide power.
  const int places = scale - decimals;
  if (places <= kMaxWordPower && Fits64(units)) {
    return DivideRoundedWord(static_cast<std::int64_t>(units), static_cast<std::int64_t>(kPowersOfTen.value[places]));
  }
  return DivideRounded(units, Pow10(places));
}

}  // namespace

std::string Decimal::ToFixed(int width, int decimals) const {
  std::string out(static_cast<std::size_t>(std::max(width, 0)), ' ');
  WriteFixed(out.data(), width, decimals);
  return out;
}

namespace {
// WriteFixed for `units` of 10^-scale, rescaled or rounded to `decimals` first.
[[gnu::noinline]] bool WriteFixedAt(char* out, int width, DecimalUnits units, int scale, int decimals) {
  decimals = std::clamp(decimals, 0, Decimal::kMaxScale);
  // A value that rounds to zero shows no sign.
  return WriteUnits(out, width, UnitsAtScale(units, scale, decimals), decimals, ' ', true);
}
}  // namespace

bool Decimal::WriteFixed(char* out, int width, int decimals) const {
  // Most values stored have the field's places already (sums of amounts, quantities of a field
  // without decimals): they are written as they are, with no rescaling and no call, in a frame
  // that saves fewer registers. A scale is within 0 to kMaxScale, so such `decimals` needs no
  // clamp; the test of the width and of a machine word only keeps WriteUnits' rarer ways, which
  // give the same text, out of this frame.
  if (decimals == scale_ && width <= 32 && Fits64(units_)) {
    return WriteUnits(out, width, units_, decimals, ' ', true);
  }
  return WriteFixedAt(out, width, units_, scale_, decimals);
}

bool Decimal::WriteZeroPadded(char* out, int width, int decimals, bool* negative) const {
  decimals = std::clamp(decimals, 0, kMaxScale);
  const DecimalUnits units = UnitsAtScale(units_, scale_, decimals);
  *negative = units < 0;
  return WriteUnits(out, width, units, decimals, '0', false);
}

std::string Decimal::ToText() const {
  DecimalUnits u = units_;
  int s = scale_;
  while (s > 0 && u % 10 == 0) {
    u /= 10;
    --s;
  }
  std::string text = Decimal::FromUnits(u, s).ToFixed(60, s);
  return text.substr(text.find_first_not_of(' '));
}

// A sum and a difference keep the larger scale of the two values, and no value has more than
// kMaxScale places, so they are made without FromUnits' rounding of more places (and its call).
Decimal operator+(const Decimal& a, const Decimal& b) {
  DecimalUnits ua, ub;
  Decimal sum;
  Align(a, b, ua, ub, sum.scale_);
  sum.units_ = ua + ub;
  return sum;
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  DecimalUnits ua, ub;
  Decimal difference;
  Align(a, b, ua, ub, difference.scale_);
  difference.units_ = ua - ub;
  return difference;
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  return Decimal::FromUnits(a.Units() * b.Units(), a.Scale() + b.Scale());
}

bool operator==(const Decimal& a, const Decimal& b) {
  DecimalUnits ua, ub;
  int scale;
  Align(a, b, ua, ub, scale);
  return ua == ub;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  DecimalUnits ua, ub;
  int scale;
  Align(a, b, ua, ub, scale);
  if (ua < ub) return std::strong_ordering::less;
  if (ua > ub) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

}  // namespace platform
