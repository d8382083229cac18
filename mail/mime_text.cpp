/*
 * Turns code-page-850 and UTF-8 texts into forms a mail header and body may carry. HeaderText and
 * DisplayName test for ASCII first; for any byte above 127 they convert to UTF-8 and pass the
 * result to EncodedWords, which base64-encodes each chunk through MY_BASE64. QuotedPrintable and
 * DotStuffed work only on their own input and share no state.
 */
#include "mail/mime_text.h"

#include <algorithm>

#include "mail/encodings.h"
#include "platform/text/codepage850.h"

namespace mail {
namespace {

// The whole encoded line, including a soft break's "=", must fit in 76 characters, so emit breaks
// once a unit would pass 75.
constexpr std::size_t kQpLineLimit = 76;
// 45 bytes of UTF-8 give 60 base64 characters; with "=?utf-8?B?" and "?=" a word is 72 long,
// inside the 75 that RFC 2047 allows.
constexpr std::size_t kWordBytes = 45;

void AppendHexEscape(unsigned char byte, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out->push_back('=');
  out->push_back(kHex[byte >> 4]);
  out->push_back(kHex[byte & 0x0F]);
}

// A UTF-8 continuation byte has the form 10xxxxxx, and no word may start on one.
bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool NeedsQuoting(std::string_view name) {
  for (unsigned char c : name) {
    if (c < 32 || c == 127) return true;
    switch (c) {
      case '(': case ')': case '<': case '>': case '[': case ']': case ':': case ';':
      case '@': case '\\': case ',': case '.': case '"':
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

bool IsAsciiText(std::string_view text) {
  for (unsigned char c : text) {
    if (c > 127) return false;
  }
  return true;
}

std::string QuotedPrintable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8 + 16);
  std::size_t column = 0;
  // Appends one encoded unit, breaking the line softly first when the unit and a possible soft
  // break "=" would pass the limit.
  auto emit = [&](std::string_view unit) {
    // Example: at column 74 the escape "=E4" would reach 77, which is more than 75, so the soft
    // break comes first and the escape starts the new line.
    if (column + unit.size() > kQpLineLimit - 1) {
      out += "=\r\n";
      column = 0;
    }
    out += unit;
    column += unit.size();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // Only a complete CR LF pair is a hard break; a lone CR or LF falls through and is escaped as
    // "=0D" or "=0A".
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += "\r\n";
      column = 0;
      ++i;
      continue;
    }
    // A blank or TAB here would trail its line, so it is escaped instead, as "=20" or "=09".
    const bool lineEndsHere =
        i + 1 == bytes.size() || (bytes[i + 1] == '\r' && i + 2 < bytes.size() && bytes[i + 2] == '\n');
    const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEndsHere);
    if (literal) {
      const char ch = static_cast<char>(c);
      emit(std::string_view(&ch, 1));
    } else {
      std::string escaped;
      AppendHexEscape(c, &escaped);
      emit(escaped);
    }
  }
  return out;
}

std::string EncodedWords(std::string_view utf8) {
  std::string out;
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t end = std::min(utf8.size(), start + kWordBytes);
    // Backs off over continuation bytes so no character is split; the bound end > start + 1 keeps
    // at least one byte per word, so the loop always advances.
    while (end < utf8.size() && end > start + 1 && IsUtf8Continuation(static_cast<unsigned char>(utf8[end]))) {
      --end;
    }
    const std::string chunk(utf8.substr(start, end - start));
    if (!out.empty()) out += "\r\n ";
    out += "=?utf-8?B?";
    out += MY_BASE64(chunk, static_cast<long long>(chunk.size()));
    out += "?=";
    start = end;
  }
  return out;
}

std::string HeaderText(std::string_view cp850) {
  if (IsAsciiText(cp850)) return std::string(cp850);
  return EncodedWords(platform::Cp850ToUtf8(cp850));
}

std::string DisplayName(std::string_view cp850) {
  if (!IsAsciiText(cp850)) return EncodedWords(platform::Cp850ToUtf8(cp850));
  if (!NeedsQuoting(cp850)) return std::string(cp850);
  std::string out = "\"";
  for (char c : cp850) {
    // Inside the quotes, a quote or backslash gets a backslash in front: a"b becomes "a\"b".
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string DotStuffed(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 64 + 16);
  if (!text.empty() && text[0] == '.') out.push_back('.');
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find("\r\n.", start);
    if (at == std::string_view::npos) break;
    // Copies through the CR LF, adds the extra period and resumes at the original period, which
    // the next copy takes along: "a\r\n.b" becomes "a\r\n..b".
    out.append(text.substr(start, at + 2 - start));
    out.push_back('.');
    start = at + 2;
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace mail
