#pragma once
// The encodings of the mail library: base64 of a file and of a text, the AUTH PLAIN message, the
// CRC-32 of a text as hex digits, the platform query OSTYPE, and the routines that nothing calls
// (base64 decoding of files, the CRC-32 of a file, a date text of RFC 822). Pure computation and
// plain file reading and writing; nothing shows a message or writes a log line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dates/date.h"

namespace platform {
class File;
}

namespace mail {

// Writes the base64 text of the source file into the target file (created or emptied), in lines
// of 76 characters, each line the last one included ending CR LF; an empty source gives an empty
// target. Both files are raw bytes. When the source cannot be opened the target stays empty;
// when the target cannot be created nothing is written. There is no result.
void ENCODE64(std::string_view source, std::string_view target);
// ENCODE64 on files the caller has opened: the base64 lines of the source from its current
// position on, written into the target. True when the source was read to its end and every line
// was written.
bool EncodeBase64Lines(platform::File& source, platform::File& target);
// Base64 of the text's first n bytes (zero bytes included) as one line; empty for n <= 0. An n
// beyond the text's length counts as the length.
std::string MY_BASE64(std::string_view text, long long n);
// The AUTH PLAIN message: byte 0, the user, byte 0, the password (each taken up to its own first
// zero byte).
std::string MY_AUTH(std::string_view user, std::string_view password);
// The CRC-32 (as in ZIP) of the text up to its first zero byte, as eight lower-case hex digits.
std::string CRCTXT(std::string_view text);
// The Windows platform identifier (0 Win32s, 1 Windows 95/98/Me, 2 the NT family); -1 where the
// operating system is not Windows.
int OSTYPE();

// Base64 decoding of the source file into the target file: characters outside the alphabet (line
// ends and "=" too) are skipped; a last group of k characters gives k - 1 bytes. Failures as
// ENCODE64.
void b64_decode_files(std::string_view source, std::string_view target);
// The CRC-32 of the file's bytes as eight lower-case hex digits; empty when it cannot be read.
std::string crc32_file_hex(std::string_view file);
// "Tue, 5 Mar 2024 09:07:03 +0100": the English names, the day without a leading zero, the
// local time's offset from UTC. Without a date, the current local date and time; with one, the
// time of day from `secondsOfDay`.
std::string rfc822_date_text();
std::string rfc822_date_text(const platform::Date& date, long secondsOfDay);

// The building blocks (exposed for tests).
// One group: 1 to 3 bytes into 4 characters with "=" padding.
std::string b64_encode_group(const unsigned char* bytes, std::size_t count);
// Base64 of n bytes of memory without line breaks.
std::string b64_encode_buffer(const unsigned char* bytes, std::size_t n);
// Four 6-bit values into three bytes.
void b64_decode_group(const unsigned char values[4], unsigned char bytes[3]);
// The CRC-32 register table of the reflected polynomial 0xEDB88320.
const std::uint32_t* crc32_build_table();
// The CRC-32 of the text up to its first zero byte.
std::uint32_t crc32_text(std::string_view text);

}  // namespace mail
