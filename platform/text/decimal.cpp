#include "platform/text/decimal.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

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

DecimalUnits Pow10(int n) {
  if (n >= 0 && n < kPowers) return kPowersOfTen.value[n];
  DecimalUnits p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

bool Fits64(DecimalUnits v) { return v >= -static_cast<DecimalUnits>(INT64_MAX) && v <= INT64_MAX; }

// Rounds n / d (d > 0) half away from zero. Values of 64 bits take the machine's division.
DecimalUnits DivideRounded(DecimalUnits n, DecimalUnits d) {
  if (Fits64(n) && d <= INT64_MAX) {
    const std::int64_t n64 = static_cast<std::int64_t>(n), d64 = static_cast<std::int64_t>(d);
    std::int64_t q = n64 / d64;
    std::int64_t r = n64 % d64;
    if (r < 0) r = -r;
    if (r >= d64 - r) q += n64 < 0 ? -1 : 1;
    return q;
  }
  DecimalUnits q = n / d;
  DecimalUnits r = n % d;
  if (r < 0) r = -r;
  if (2 * r >= d) q += n < 0 ? -1 : 1;
  return q;
}

// Both values at the larger of the two scales.
void Align(const Decimal& a, const Decimal& b, DecimalUnits& ua, DecimalUnits& ub, int& scale) {
  scale = std::max(a.Scale(), b.Scale());
  ua = a.Units() * Pow10(scale - a.Scale());
  ub = b.Units() * Pow10(scale - b.Scale());
}

// Writes v (v >= 0) in units of 10^-decimals so that the text ends just before `end`: its digits,
// a "." before the last `decimals` of them, and at least one digit before the point. Returns
// where the text begins.
template <typename Units>
char* FixedDigits(char* end, Units v, int decimals) {
  int count = 0;
  do {
    *--end = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
    if (++count == decimals) *--end = '.';
  } while (v != 0 || count <= decimals);
  return end;
}

char* DigitsBefore(char* end, DecimalUnits v, int decimals) {
  if (v <= static_cast<DecimalUnits>(UINT64_MAX)) return FixedDigits(end, static_cast<std::uint64_t>(v), decimals);
  return FixedDigits(end, v, decimals);
}

}  // namespace

Decimal Decimal::FromUnits(DecimalUnits units, int scale) {
  Decimal d;
  d.units_ = units;
  d.scale_ = scale;
  if (scale > kMaxScale) {
    d.units_ = DivideRounded(units, Pow10(scale - kMaxScale));
    d.scale_ = kMaxScale;
  }
  return d;
}

namespace {

// The number of blanks that `text` begins with. Numbers stand right-aligned in their fields, so
// most of a field's bytes are leading blanks; they are passed over eight at a time.
std::size_t LeadingBlanks(std::string_view text) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    const std::uint64_t other = word ^ kBlanks;
    if (other != 0) {
      const int bit =
          std::endian::native == std::endian::little ? std::countr_zero(other) : std::countl_zero(other);
      return i + static_cast<std::size_t>(bit / 8);
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

}  // namespace

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  std::size_t i = LeadingBlanks(text), n = text.size();
  while (n > i && text[n - 1] == ' ') --n;
  if (i == n) return Decimal();
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') {
    negative = text[i] == '-';
    ++i;
  }
  if (n - i <= 18) {
    // The fields of the tables: at most 18 characters of digits and one point fit a machine word.
    std::uint64_t value = 0;
    std::size_t point = n;
    for (std::size_t at = i; at < n; ++at) {
      const unsigned digit = static_cast<unsigned char>(text[at]) - static_cast<unsigned>('0');
      if (digit <= 9) {
        value = value * 10 + digit;
      } else if (text[at] == '.' && point == n) {
        point = at;
      } else {
        return std::nullopt;
      }
    }
    const int scale = point == n ? 0 : static_cast<int>(n - point - 1);
    const DecimalUnits units = static_cast<DecimalUnits>(value);
    return FromUnits(negative ? -units : units, scale);
  }
  // Longer texts: the digits gather in 64 bits while they fit (18 significant digits), then in
  // 128.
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
  return FromUnits(negative ? -units : units, scale);
}

Decimal Decimal::Round(int decimals) const {
  decimals = std::clamp(decimals, 0, kMaxScale);
  if (decimals >= scale_) return *this;
  return FromUnits(DivideRounded(units_, Pow10(scale_ - decimals)), decimals);
}

Decimal Decimal::Divide(const Decimal& divisor, int decimals) const {
  if (divisor.units_ == 0) return Decimal();
  decimals = std::clamp(decimals, 0, kMaxScale);
  // this / divisor = (u1 / 10^s1) / (u2 / 10^s2); at `decimals` digits the units are
  // u1 * 10^(s2 + decimals) / (u2 * 10^s1).
  DecimalUnits n = units_ * Pow10(divisor.scale_ + decimals);
  DecimalUnits d = divisor.units_ * Pow10(scale_);
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return FromUnits(DivideRounded(n, d), decimals);
}

long long Decimal::ToInteger() const {
  DecimalUnits whole = units_ / Pow10(scale_);
  if (whole > LLONG_MAX) return LLONG_MAX;
  if (whole < LLONG_MIN) return LLONG_MIN;
  return static_cast<long long>(whole);
}

std::string Decimal::ToFixed(int width, int decimals) const {
  std::string out(static_cast<std::size_t>(std::max(width, 0)), ' ');
  WriteFixed(out.data(), width, decimals);
  return out;
}

bool Decimal::WriteFixed(char* out, int width, int decimals) const {
  decimals = std::clamp(decimals, 0, kMaxScale);
  // The value in units of 10^-decimals, rounded where it has more places.
  const DecimalUnits units = decimals >= scale_ ? units_ * Pow10(decimals - scale_)
                                                : DivideRounded(units_, Pow10(scale_ - decimals));
  // A value that rounds to zero shows no sign.
  const bool negative = units < 0;
  // Built from the right: the digits, the point after `decimals` of them, at least one digit
  // before it, the sign.
  char buffer[64];
  char* const end = buffer + sizeof buffer;
  char* text = DigitsBefore(end, negative ? -units : units, decimals);
  if (negative) *--text = '-';
  const std::size_t length = static_cast<std::size_t>(end - text);
  const std::size_t room = static_cast<std::size_t>(std::max(width, 0));
  if (length > room) {
    std::fill(out, out + room, '*');
    return false;
  }
  std::fill(out, out + (room - length), ' ');
  std::copy(text, end, out + (room - length));
  return true;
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

Decimal operator+(const Decimal& a, const Decimal& b) {
  DecimalUnits ua, ub;
  int scale;
  Align(a, b, ua, ub, scale);
  return Decimal::FromUnits(ua + ub, scale);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  DecimalUnits ua, ub;
  int scale;
  Align(a, b, ua, ub, scale);
  return Decimal::FromUnits(ua - ub, scale);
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
