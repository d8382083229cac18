#pragma once
// Code page 850, the system's byte code for every text, and its link to Unicode: the terminal
// draws and reads Unicode, the mail speaks UTF-8 and ISO-8859-1, the tables and files hold
// code-page-850 bytes.
//
// Bytes 0x00-0x7F are ASCII and map to themselves (control characters included, so CR LF and
// tabs pass unchanged through a conversion); 0x80-0xFF are the letters, box and shade characters
// of code page 850.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode code point of a code-page-850 byte. Never fails: every byte has one.
char32_t Cp850ToUnicode(std::uint8_t byte);

// The code-page-850 byte of a code point, or nothing when code page 850 lacks it.
std::optional<std::uint8_t> UnicodeToCp850(char32_t codePoint);

// The character a screen cell shows for a byte: as Cp850ToUnicode, except that the control bytes
// 0x01-0x1F and 0x7F show the pictures of the PC character set (smileys, arrows, the house) and
// 0x00 shows a blank, as a text-mode screen does.
char32_t Cp850Glyph(std::uint8_t byte);

// Converts a code-page-850 text to UTF-8.
std::string Cp850ToUtf8(std::string_view text);

// Converts a UTF-8 text to code page 850. A character that code page 850 lacks, and each byte of
// a malformed UTF-8 sequence, becomes "?".
std::string Utf8ToCp850(std::string_view text);

// Appends the UTF-8 form of one code point to *out.
void AppendUtf8(char32_t codePoint, std::string* out);

}  // namespace platform
