#pragma once
// Text rules shared by the whole system. Texts are single-byte code page 850; only the ASCII
// letters a to z change case, so umlauts and box characters pass through untouched.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

std::string Upper(std::string_view text);
std::string Lower(std::string_view text);
// The same for one byte, and for a text in place.
inline char UpperAscii(char c) {
  return static_cast<unsigned char>(c - 'a') < 26 ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char LowerAscii(char c) {
  return static_cast<unsigned char>(c - 'A') < 26 ? static_cast<char>(c - 'A' + 'a') : c;
}
// The same for `size` bytes at `text`, a word or a vector at a time.
void UpperInPlace(char* text, std::size_t size);
void LowerInPlace(char* text, std::size_t size);
// A text's bytes in place; inline, as the pass turns two keys per position.
inline void UpperInPlace(std::string& text) { UpperInPlace(text.data(), text.size()); }
inline void LowerInPlace(std::string& text) { LowerInPlace(text.data(), text.size()); }

// True when the text holds nothing but blanks, tabs, CR and LF.
bool IsEmptyText(std::string_view text);

// Removes leading blanks, tabs, CR and LF.
std::string TrimLeft(std::string_view text);
// Removes trailing blanks.
std::string TrimRight(std::string_view text);
// Both of the above.
std::string Trim(std::string_view text);

// The text cut to `width` bytes or padded with blanks on the right.
std::string PadRight(std::string_view text, std::size_t width);
// The text right-aligned in `width` bytes; a longer text is kept whole.
std::string PadLeft(std::string_view text, std::size_t width);

// True when `text` begins with `prefix`, byte for byte.
bool StartsWith(std::string_view text, std::string_view prefix);

}  // namespace platform
