#pragma once
// Whether a few bytes equal a few others, without a call: keys and field texts are compared
// after every seek and before every write, and most are shorter than a cache line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

namespace short_compare_detail {
template <typename Word>
[[gnu::always_inline]] inline Word Load(const unsigned char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
}  // namespace short_compare_detail

// True when the n bytes at `a` equal those at `b`. Up to 64 bytes they go a word at a time, the
// last word ending where the bytes end (overlapping the word before it); longer ranges go to memcmp.
[[gnu::always_inline]] inline bool EqualShort(const void* a, const void* b, std::size_t n) {
  using short_compare_detail::Load;
  const auto* const x = static_cast<const unsigned char*>(a);
  const auto* const y = static_cast<const unsigned char*>(b);
  if (n > 64) return std::memcmp(x, y, n) == 0;
  if (n >= 8) {
    std::uint64_t diff = Load<std::uint64_t>(x + n - 8) ^ Load<std::uint64_t>(y + n - 8);
    for (std::size_t i = 0; i + 8 < n; i += 8) diff |= Load<std::uint64_t>(x + i) ^ Load<std::uint64_t>(y + i);
    return diff == 0;
  }
  if (n >= 4) {
    return ((Load<std::uint32_t>(x) ^ Load<std::uint32_t>(y)) |
            (Load<std::uint32_t>(x + n - 4) ^ Load<std::uint32_t>(y + n - 4))) == 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

// True when `text` begins with `prefix`.
[[gnu::always_inline]] inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return prefix.size() <= text.size() && EqualShort(text.data(), prefix.data(), prefix.size());
}

}  // namespace platform
