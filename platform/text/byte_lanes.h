#pragma once
// Eight bytes of a text as the lanes of one machine word, the text's first byte in the lowest
// lane on every machine, for the tests and changes that the texts of fields and keys need byte
// for byte.
#include <bit>
#include <cstdint>
#include <cstring>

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

}  // namespace platform
