#pragma once
// Eight bytes of a text as the lanes of one machine word, the text's first byte in the lowest
// lane on every machine, for the tests and changes that the texts of fields and keys need byte
// for byte.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

constexpr std::uint64_t kLaneOnes = 0x0101010101010101ULL, kLaneTops = 0x8080808080808080ULL;

// The eight bytes at p, p[0] in the lowest lane.
[[gnu::always_inline]] inline std::uint64_t LoadLanes(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x;
}

// The top bit of each lane whose byte lies from `first` to `first` + count - 1 (first + count <=
// 0x80). Within each lane's low seven bits the additions carry into the lane's top bit and no
// further, so that no lane disturbs another.
[[gnu::always_inline]] inline std::uint64_t LanesInRange(std::uint64_t x, unsigned first, unsigned count) {
  const std::uint64_t low = x & ~kLaneTops;
  return (low + kLaneOnes * (0x80 - first)) & ~(low + kLaneOnes * (0x80 - first - count)) & ~x & kLaneTops;
}

// The number of blanks that `text` begins with. Numbers stand right-aligned in their fields, so
// most of a number field's bytes are leading blanks; they are passed over eight at a time, and the
// lowest lane that differs from a blank is the first byte that is not one.
[[gnu::always_inline]] inline std::size_t LeadingBlanks(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    const std::uint64_t other = LoadLanes(text.data() + i) ^ (kLaneOnes * ' ');
    if (other != 0) return i + static_cast<std::size_t>(std::countr_zero(other)) / 8;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

}  // namespace platform
