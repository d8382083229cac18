#pragma once
// Text forms of the mail message that RFC 2045, 2047 and 5322 demand and the system's code page
// 850 texts do not have on their own: quoted-printable, encoded words, quoted display names and
// the SMTP transparency rule.
#include <string>
#include <string_view>

namespace mail {

// True when every byte is below 128.
bool IsAsciiText(std::string_view text);

// The quoted-printable form (RFC 2045 section 6.7) of bytes. CR LF pairs become hard line
// breaks; every other CR and LF, "=", the control bytes but TAB, and the bytes above 126 are
// escaped as "=XX"; a blank or TAB before a line break or at the very end is escaped too, so a
// receiver that strips trailing white space still decodes the exact bytes. Lines are broken
// softly ("=" at the end) to stay within 76 characters. The result ends with whatever the input
// ends with: a hard break only when the input ended with CR LF.
std::string QuotedPrintable(std::string_view bytes);

// A header text in RFC 2047 encoded words of UTF-8 ("=?utf-8?B?...?="), each at most 75
// characters and holding whole characters only; several words are joined by CR LF and a blank
// (a folded header line). The input is UTF-8.
std::string EncodedWords(std::string_view utf8);

// A code-page-850 header text as it may stand in the header: unchanged when it is ASCII, else
// the encoded words of its UTF-8 form.
std::string HeaderText(std::string_view cp850);

// A code-page-850 display name as RFC 5322 lets it stand before an address: encoded words when
// it holds bytes above 127, a quoted string when it holds a character that only a quoted string
// may carry (specials such as "," ":" ";" "@" "." brackets and quotes, or control bytes), else
// unchanged.
std::string DisplayName(std::string_view cp850);

// The SMTP transparency rule (RFC 5321 section 4.5.2): one more period in front of every line
// that begins with a period. Lines are the CR LF lines of the text; the first line counts too.
std::string DotStuffed(std::string_view text);

}  // namespace mail
