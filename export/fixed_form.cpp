#include "export/fixed_form.h"

#include <cstddef>
#include <cstdint>

#include "platform/text/byte_lanes.h"

namespace zel {

namespace {

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

}  // namespace

bool IsFixedForm(std::string_view text, int decimals, platform::Decimal* value) {
  const std::size_t size = text.size();
  std::size_t i = platform::LeadingBlanks(text);
  const bool negative = i < size && text[i] == '-';
  if (negative) ++i;
  const std::size_t whole = i;
  // The digits are gathered as they are told: up to 19 of them fit a machine word, and a text
  // wider than that is read by ParseField.
  std::uint64_t units = 0;
  while (i < size && IsDigit(text[i])) units = units * 10 + static_cast<unsigned>(text[i++] - '0');
  if (i == whole || (i - whole > 1 && text[whole] == '0')) return false;
  if (decimals > 0) {
    if (i == size || text[i] != '.' || size - i - 1 != static_cast<std::size_t>(decimals)) return false;
    for (++i; i < size; ++i) {
      if (!IsDigit(text[i])) return false;
      units = units * 10 + static_cast<unsigned>(text[i] - '0');
    }
  }
  if (i != size) return false;
  if (size > 19) {
    *value = platform::Decimal::ParseField(text, decimals);
  } else {
    const auto magnitude = static_cast<platform::DecimalUnits>(units);
    *value = platform::Decimal::FromUnits(negative ? -magnitude : magnitude, decimals);
  }
  // "-" before a zero is not the form.
  return !(negative && value->IsZero());
}

bool IsFixedForm(std::string_view text, int decimals) {
  platform::Decimal value;
  return IsFixedForm(text, decimals, &value);
}

}  // namespace zel
