#include "platform/text/text.h"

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

void UpperInPlace(std::string& text) {
  for (char& c : text) c = UpperAscii(c);
}

void LowerInPlace(std::string& text) {
  for (char& c : text) c = LowerAscii(c);
}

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
