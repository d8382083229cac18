#include "platform/text/text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/text/byte_lanes.h"

namespace platform {

std::string Upper(std::string_view text) {
  std::string out(text);
  UpperInPlace(out);
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  LowerInPlace(out);
  return out;
}

namespace {

// Eight bytes at a time what LowerAscii (first 'A') or UpperAscii (first 'a') does to each: a
// byte from `first` to `first` + 25 has its 0x20 bit turned over.
// A byte already turned lies outside that range, so turning it again leaves it as it is.
[[gnu::always_inline]] inline std::uint64_t Turned(std::uint64_t x, unsigned first) {
  return x ^ (LanesInRange(x, first, 26) >> 2);
}

template <typename Word>
[[gnu::always_inline]] inline std::uint64_t Load(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
template <typename Word>
[[gnu::always_inline]] inline void Store(char* p, std::uint64_t x) {
  const Word w = static_cast<Word>(x);
  std::memcpy(p, &w, sizeof w);
}

// A text shorter than a word (a key's group of a few digits or letters) is taken as two
// overlapping halves put side by side in one word; the bytes they share are the same bytes and
// are turned once. Where bytes lie in a word the other way round, one byte at a time.
template <typename Half>
[[gnu::always_inline]] inline void TurnShort(char* p, std::size_t n, unsigned first) {
  const unsigned shift = static_cast<unsigned>(8 * (n - sizeof(Half)));
  const std::uint64_t x = Load<Half>(p) | Load<Half>(p + n - sizeof(Half)) << shift;
  const std::uint64_t y = Turned(x, first);
  Store<Half>(p, y);
  Store<Half>(p + n - sizeof(Half), y >> shift);
}

// Sixteen bytes as the lanes of one vector register (SSE2 on x86-64, which every such machine
// has): a key or a field of 16 bytes or more, such as an article number of 20, is turned a
// vector at a time. A lane's byte minus `first` is below 26 exactly for the 26 letters, as
// unsigned bytes wrap; such a lane has 0x20 turned over, every other lane stays.
typedef unsigned char VectorLanes __attribute__((vector_size(16)));

[[gnu::always_inline]] inline void TurnVector(char* p, unsigned char first) {
  VectorLanes x;
  std::memcpy(&x, p, sizeof x);
  const VectorLanes letter = reinterpret_cast<VectorLanes>(x - first < 26);
  x ^= letter & 0x20;
  std::memcpy(p, &x, sizeof x);
}

// Inlined into UpperInPlace and LowerInPlace, so that each has its range's constants at hand.
[[gnu::always_inline]] inline void TurnCase(char* p, std::size_t n, char first) {
  const unsigned from = static_cast<unsigned char>(first);
  if (n >= 16) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) TurnVector(p + i, static_cast<unsigned char>(from));
    // The tail as the text's last sixteen bytes, overlapping bytes already turned, which a second
    // turn leaves as they are.
    if (i != n) TurnVector(p + n - 16, static_cast<unsigned char>(from));
    return;
  }
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) Store<std::uint64_t>(p + i, Turned(Load<std::uint64_t>(p + i), from));
    // The tail as the text's last word, overlapping bytes already turned.
    if (i != n) Store<std::uint64_t>(p + n - 8, Turned(Load<std::uint64_t>(p + n - 8), from));
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 4) {
      TurnShort<std::uint32_t>(p, n, from);
      return;
    }
    if (n >= 2) {
      TurnShort<std::uint16_t>(p, n, from);
      return;
    }
  }
  for (std::size_t i = 0; i < n; ++i) p[i] = first == 'A' ? LowerAscii(p[i]) : UpperAscii(p[i]);
}
}  // namespace

void UpperInPlace(char* text, std::size_t size) { TurnCase(text, size, 'a'); }
void LowerInPlace(char* text, std::size_t size) { TurnCase(text, size, 'A'); }

static bool IsBlankLike(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsEmptyText(std::string_view text) {
  for (char c : text) {
    if (!IsBlankLike(c)) return false;
  }
  return true;
}

std::string TrimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlankLike(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string PadLeft(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace platform
