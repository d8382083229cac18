#include "export/fixed_form.h"

#include <cstddef>

#include "platform/text/byte_lanes.h"

namespace zel {

namespace {

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

}  // namespace

bool IsFixedForm(std::string_view text, int decimals) {
  const std::size_t size = text.size();
  std::size_t i = platform::LeadingBlanks(text);
  const bool negative = i < size && text[i] == '-';
  if (negative) ++i;
  const std::size_t whole = i;
  while (i < size && IsDigit(text[i])) ++i;
  if (i == whole || (i - whole > 1 && text[whole] == '0')) return false;
  bool zero = i - whole == 1 && text[whole] == '0';
  if (decimals > 0) {
    if (i == size || text[i] != '.' || size - i - 1 != static_cast<std::size_t>(decimals)) return false;
    for (++i; i < size; ++i) {
      if (!IsDigit(text[i])) return false;
      if (text[i] != '0') zero = false;
    }
  }
  return i == size && !(negative && zero);
}

}  // namespace zel
