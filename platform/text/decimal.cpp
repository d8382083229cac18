#include "platform/text/decimal.h"

#include <algorithm>
#include <climits>

namespace platform {
namespace {

DecimalUnits Pow10(int n) {
  DecimalUnits p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Rounds n / d (d > 0) half away from zero.
DecimalUnits DivideRounded(DecimalUnits n, DecimalUnits d) {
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

std::string UnitsToDigits(DecimalUnits v) {
  if (v == 0) return "0";
  std::string digits;
  while (v > 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return std::string(digits.rbegin(), digits.rend());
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

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  if (i == n) return Decimal();
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') {
    negative = text[i] == '-';
    ++i;
  }
  DecimalUnits units = 0;
  int scale = 0, digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (digits >= 36) return std::nullopt;
      units = units * 10 + (c - '0');
      if (units != 0) ++digits;
      if (point) ++scale;
    } else {
      return std::nullopt;
    }
  }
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
  decimals = std::clamp(decimals, 0, kMaxScale);
  Decimal r = Round(decimals);
  DecimalUnits units = r.units_ * Pow10(decimals - r.scale_);
  bool negative = units < 0;
  std::string digits = UnitsToDigits(negative ? -units : units);
  if (static_cast<int>(digits.size()) <= decimals) {
    digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
  }
  std::string text = digits;
  if (decimals > 0) text.insert(text.size() - static_cast<std::size_t>(decimals), 1, '.');
  // A value that rounds to zero shows no sign.
  if (negative) text.insert(0, 1, '-');
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(std::max(width, 0)), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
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
