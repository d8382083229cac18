#pragma once
// The copy of a few bytes without a call: the texts of fields, keys and numbers are short, and so
// are the header words read from a mapped table.
#include <cstddef>
#include <cstring>

namespace platform {

// n bytes from `from` to `to` (the two apart). Up to 64 bytes they go in two moves of a fixed size,
// the second ending where the bytes end, so that together they cover every byte (the bytes in the
// middle twice, with the same values); the compiler lays such moves out inline instead of calling
// memcpy. Longer ranges, such as records, go to memcpy.
[[gnu::always_inline]] inline void CopyShort(void* to, const void* from, std::size_t n) {
  auto* const out = static_cast<unsigned char*>(to);
  const auto* const in = static_cast<const unsigned char*>(from);
  if (n > 64) {
    std::memcpy(out, in, n);
  } else if (n >= 32) {
    std::memcpy(out, in, 32);
    std::memcpy(out + n - 32, in + n - 32, 32);
  } else if (n >= 16) {
    std::memcpy(out, in, 16);
    std::memcpy(out + n - 16, in + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
  }
}

}  // namespace platform
