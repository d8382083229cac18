#include "platform/text/text.h"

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
// Eight bytes at a time what LowerAscii (first 'A') or UpperAscii (first 'a') does to each: a
// byte from `first` to `first` + 25 has its 0x20 bit turned over. Within each byte of the low
// seven bits the additions carry into the byte's top bit and no further.
void TurnCase(char* p, std::size_t n, char first) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kTops = 0x8080808080808080ULL;
  const std::uint64_t toFirst = kOnes * static_cast<std::uint64_t>(0x80 - first);
  const std::uint64_t pastLast = kOnes * static_cast<std::uint64_t>(0x80 - first - 26);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
    const std::uint64_t low = x & ~kTops;
    const std::uint64_t letters = (low + toFirst) & ~(low + pastLast) & ~x & kTops;
    x ^= letters >> 2;
    std::memcpy(p + i, &x, 8);
  }
  for (; i < n; ++i) p[i] = first == 'A' ? LowerAscii(p[i]) : UpperAscii(p[i]);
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
