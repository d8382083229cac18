#include "platform/text/text.h"

#include <bit>
#include <cstdint>
#include <cstring>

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
constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kTops = 0x8080808080808080ULL;

// Eight bytes at a time what LowerAscii (first 'A') or UpperAscii (first 'a') does to each: a
// byte from `first` to `first` + 25 has its 0x20 bit turned over. Within each byte of the low
// seven bits the additions carry into the byte's top bit and no further.
// A byte already turned lies outside that range, so turning it again leaves it as it is.
[[gnu::always_inline]] inline std::uint64_t Turned(std::uint64_t x, std::uint64_t toFirst, std::uint64_t pastLast) {
  const std::uint64_t low = x & ~kTops;
  const std::uint64_t letters = (low + toFirst) & ~(low + pastLast) & ~x & kTops;
  return x ^ (letters >> 2);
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
[[gnu::always_inline]] inline void TurnShort(char* p, std::size_t n, std::uint64_t toFirst, std::uint64_t pastLast) {
  const unsigned shift = static_cast<unsigned>(8 * (n - sizeof(Half)));
  const std::uint64_t x = Load<Half>(p) | Load<Half>(p + n - sizeof(Half)) << shift;
  const std::uint64_t y = Turned(x, toFirst, pastLast);
  Store<Half>(p, y);
  Store<Half>(p + n - sizeof(Half), y >> shift);
}

void TurnCase(char* p, std::size_t n, char first) {
  const std::uint64_t toFirst = kOnes * static_cast<std::uint64_t>(0x80 - first);
  const std::uint64_t pastLast = kOnes * static_cast<std::uint64_t>(0x80 - first - 26);
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) Store<std::uint64_t>(p + i, Turned(Load<std::uint64_t>(p + i), toFirst, pastLast));
    // The tail as the text's last word, overlapping bytes already turned.
    if (i != n) Store<std::uint64_t>(p + n - 8, Turned(Load<std::uint64_t>(p + n - 8), toFirst, pastLast));
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 4) {
      TurnShort<std::uint32_t>(p, n, toFirst, pastLast);
      return;
    }
    if (n >= 2) {
      TurnShort<std::uint16_t>(p, n, toFirst, pastLast);
      return;
    }
  }
  for (std::size_t i = 0; i < n; ++i) p[i] = first == 'A' ? LowerAscii(p[i]) : UpperAscii(p[i]);
}
}  // namespace

void UpperInPlace(char* text, std::size_t size) { TurnCase(text, size, 'a'); }
void LowerInPlace(char* text, std::size_t size) { TurnCase(text, size, 'A'); }
void UpperInPlace(std::string& text) { UpperInPlace(text.data(), text.size()); }
void LowerInPlace(std::string& text) { LowerInPlace(text.data(), text.size()); }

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
