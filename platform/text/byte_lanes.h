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
  const std::size_t size = text.size();
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t other = LoadLanes(text.data() + i) ^ (kLaneOnes * ' ');
    if (other != 0) return i + static_cast<std::size_t>(std::countr_zero(other)) / 8;
  }
  // A field narrower than eight bytes, such as a factor or a count of a few digits, is told by two
  // loads of four, its first four bytes and its last four, which overlap where it is shorter
  // than eight: the first lane that is not a blank is the text's first such byte. In a wider
  // text the few bytes past its last whole eight are mostly one or two, and a byte at a time
  // tells them in fewer steps.
  if (size < 8 && size >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, text.data(), sizeof head);
    std::memcpy(&tail, text.data() + size - 4, sizeof tail);
    if constexpr (std::endian::native == std::endian::big) {
      head = __builtin_bswap32(head);
      tail = __builtin_bswap32(tail);
    }
    const std::uint32_t blanks = 0x20202020U;
    if (head != blanks) return static_cast<std::size_t>(std::countr_zero(head ^ blanks)) / 8;
    return tail == blanks ? size : size - 4 + static_cast<std::size_t>(std::countr_zero(tail ^ blanks)) / 8;
  }
  while (i < size && text[i] == ' ') ++i;
  return i;
}

}  // namespace platform
