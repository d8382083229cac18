#pragma once
// The copy of a few bytes without a call: the texts of fields, keys and numbers are short, and so
// are the header words read from a mapped table.
#include <cstddef>
#include <cstring>

namespace platform {

// n bytes (kMove <= n <= 2 * kMove) as two moves of kMove bytes, the second ending where the
// bytes end, so that together they cover every byte (the bytes in the middle twice, with the
// same values); the compiler lays such fixed-size moves out inline instead of calling memcpy.
template <std::size_t kMove>
[[gnu::always_inline]] inline void CopyTwoMoves(unsigned char* out, const unsigned char* in, std::size_t n) {
  std::memcpy(out, in, kMove);
  std::memcpy(out + n - kMove, in + n - kMove, kMove);
}

// n bytes from `from` to `to` (the two apart). Up to 64 bytes they go in two fixed-size moves;
// longer ranges, such as records, go to memcpy.
[[gnu::always_inline]] inline void CopyShort(void* to, const void* from, std::size_t n) {
  auto* const out = static_cast<unsigned char*>(to);
  const auto* const in = static_cast<const unsigned char*>(from);
  if (n > 64) {
    std::memcpy(out, in, n);
  } else if (n >= 32) {
    CopyTwoMoves<32>(out, in, n);
  } else if (n >= 16) {
    CopyTwoMoves<16>(out, in, n);
  } else if (n >= 8) {
    CopyTwoMoves<8>(out, in, n);
  } else if (n >= 4) {
    CopyTwoMoves<4>(out, in, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
  }
}

}  // namespace platform
