/*
 * Converts between code page 850 bytes and Unicode. Bytes below 0x80 keep their value, and bytes
 * 0x80-0xFF go through a 128-entry table; the reverse direction binary-searches a copy of that
 * table sorted by code point and built on first use. Cp850Glyph differs only for bytes below 0x20
 * and for 0x7F, giving screen pictures instead. The UTF-8 routines pass each byte or decoded
 * character through these single-character conversions, and a malformed or unmappable character
 * becomes "?".
 */
#include "platform/text/codepage850.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {
namespace {

// Bytes 0x80-0xFF.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Pictures of the control bytes 0x00-0x1F on a PC text screen.
constexpr char16_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

// Code points of 0x80-0xFF with their bytes, sorted by code point for the reverse look-up.
using ReverseTable = std::array<std::pair<char16_t, std::uint8_t>, 128>;

// Pairs sort by code point first, so the result suits lower_bound on the first member.
ReverseTable MakeReverse() {
  ReverseTable table{};
  for (int i = 0; i < 128; ++i) {
    table[static_cast<std::size_t>(i)] = {kHigh[i], static_cast<std::uint8_t>(0x80 + i)};
  }
  std::sort(table.begin(), table.end());
  return table;
}

const ReverseTable& Reverse() {
  // A function-local static builds the table once, on the first call, even when first calls are
  // concurrent.
  static const ReverseTable table = MakeReverse();
  return table;
}

}  // namespace

// Bytes below 0x80 are their own code point, so control bytes come out as control characters,
// unlike in Cp850Glyph.
char32_t Cp850ToUnicode(std::uint8_t byte) {
  return byte < 0x80 ? char32_t{byte} : char32_t{kHigh[byte - 0x80]};
}

std::optional<std::uint8_t> UnicodeToCp850(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<std::uint8_t>(codePoint);
  // No code point above 0xFFFF can be in the 16-bit table, and this check also stops the narrowing
  // cast below from aliasing: 0x100E9 would otherwise become 0x00E9.
  if (codePoint > 0xFFFF) return std::nullopt;
  const auto& table = Reverse();
  const char16_t wanted = static_cast<char16_t>(codePoint);
  auto it = std::lower_bound(table.begin(), table.end(), wanted,
                             [](const auto& entry, char16_t c) { return entry.first < c; });
  // lower_bound gives the first entry not below the wanted code point; it is a hit only when it is
  // equal.
  if (it == table.end() || it->first != wanted) return std::nullopt;
  return it->second;
}

char32_t Cp850Glyph(std::uint8_t byte) {
  if (byte < 0x20) return kControlGlyphs[byte];
  if (byte == 0x7F) return 0x2302;
  return Cp850ToUnicode(byte);
}

// Values above 0x10FFFF and surrogates are written as U+FFFD. For example, 0xE9 is below 0x800 and
// gives 0xC3 0xA9.
void AppendUtf8(char32_t c, std::string* out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Cp850ToUtf8(std::string_view text) {
  std::string out;
  // A high byte becomes two or three UTF-8 bytes, so a quarter extra is reserved; the string still
  // grows if more are needed.
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) AppendUtf8(Cp850ToUnicode(static_cast<std::uint8_t>(c)), &out);
  return out;
}

std::string Utf8ToCp850(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07, minimum = 0x10000;
    }
    // A continuation byte or a lead byte of 0xF8 or above leaves length 0, so the sequence is not
    // whole; one that runs past the end of the text is not whole either.
    bool whole = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; whole && k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        whole = false;
      } else {
        c = (c << 6) | (next & 0x3F);
      }
    }
    // minimum refuses overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (!whole || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      // One "?" for the lead byte; the continuation bytes that follow are each a "?" too.
      out.push_back('?');
      ++i;
      continue;
    }
    const auto byte = UnicodeToCp850(c);
    // A valid character that has no byte in the code page also becomes "?", but its whole sequence
    // is consumed.
    out.push_back(byte ? static_cast<char>(*byte) : '?');
    i += static_cast<std::size_t>(length);
  }
  return out;
}

}  // namespace platform
