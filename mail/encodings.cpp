// Base64 (RFC 4648 alphabet), the AUTH PLAIN message (RFC 4616) and the CRC-32 of IEEE 802.3 as
// ZIP uses it.
#include "mail/encodings.h"

#include <cstdio>

#include "platform/files/files.h"
#include "platform/system/system_actions.h"

namespace mail {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The text up to its first zero byte.
std::string_view UpToZero(std::string_view text) {
  const std::size_t end = text.find('\0');
  return end == std::string_view::npos ? text : text.substr(0, end);
}

std::string Hex8(std::uint32_t value) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value));
  return std::string(digits, 8);
}

int DecodeValue(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Reads the whole of an open file in blocks; `consume` sees each block. False when a read
// failed before the end of the file.
template <typename Consume>
bool ReadAll(platform::File& in, Consume consume) {
  unsigned char block[4096];
  long long n;
  while ((n = in.Read(block, sizeof block)) > 0) consume(block, static_cast<std::size_t>(n));
  return n == 0;
}

// Base64 of the input in lines of `lineLength` characters, each line ending CR LF, the last one
// too; an empty input writes nothing. False when a read or a write failed.
bool b64_encode_stream(platform::File& in, platform::File& out, std::size_t lineLength) {
  const std::size_t groupsPerLine = lineLength / 4 == 0 ? 1 : lineLength / 4;
  std::string pending;  // bytes not yet encoded (fewer than three)
  std::string text;
  std::size_t groupsOnLine = 0;
  auto emit = [&](const unsigned char* bytes, std::size_t count) {
    text += b64_encode_group(bytes, count);
    if (++groupsOnLine == groupsPerLine) {
      text += "\r\n";
      groupsOnLine = 0;
    }
  };
  bool written = true;
  const bool read = ReadAll(in, [&](const unsigned char* block, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      pending += static_cast<char>(block[i]);
      if (pending.size() == 3) {
        emit(reinterpret_cast<const unsigned char*>(pending.data()), 3);
        pending.clear();
      }
    }
    written = out.Write(text) && written;
    text.clear();
  });
  if (!pending.empty()) emit(reinterpret_cast<const unsigned char*>(pending.data()), pending.size());
  if (groupsOnLine > 0) text += "\r\n";
  written = out.Write(text) && written;
  return read && written;
}

void b64_decode_stream(platform::File& in, platform::File& out) {
  unsigned char values[4];
  int have = 0;
  std::string decoded;
  ReadAll(in, [&](const unsigned char* block, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const int v = DecodeValue(block[i]);
      if (v < 0) continue;
      values[have++] = static_cast<unsigned char>(v);
      if (have == 4) {
        unsigned char bytes[3];
        b64_decode_group(values, bytes);
        decoded.append(reinterpret_cast<const char*>(bytes), 3);
        have = 0;
      }
    }
    out.Write(decoded);
    decoded.clear();
  });
  if (have > 1) {
    for (int i = have; i < 4; ++i) values[i] = 0;
    unsigned char bytes[3];
    b64_decode_group(values, bytes);
    out.Write(bytes, static_cast<std::size_t>(have - 1));
  }
}

// Opens the source for reading and creates the target, both raw bytes; runs `work` when both
// are open. The target is created even when the source is missing, so it is left empty.
template <typename Work>
void FileToFile(std::string_view source, std::string_view target, Work work) {
  platform::File in;
  platform::File out;
  in.Open(source, platform::OpenMode::kRead);
  out.Open(target, platform::OpenMode::kCreate);
  if (in.IsOpen() && out.IsOpen()) work(in, out);
}

}  // namespace

std::string b64_encode_group(const unsigned char* bytes, std::size_t count) {
  if (count == 0) return std::string();
  if (count > 3) count = 3;
  const unsigned b0 = bytes[0];
  const unsigned b1 = count > 1 ? bytes[1] : 0;
  const unsigned b2 = count > 2 ? bytes[2] : 0;
  std::string group(4, '=');
  group[0] = kAlphabet[b0 >> 2];
  group[1] = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
  if (count > 1) group[2] = kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)];
  if (count > 2) group[3] = kAlphabet[b2 & 0x3F];
  return group;
}

std::string b64_encode_buffer(const unsigned char* bytes, std::size_t n) {
  std::string text;
  text.reserve((n + 2) / 3 * 4);
  for (std::size_t i = 0; i < n; i += 3) text += b64_encode_group(bytes + i, n - i < 3 ? n - i : 3);
  return text;
}

void b64_decode_group(const unsigned char values[4], unsigned char bytes[3]) {
  bytes[0] = static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4));
  bytes[1] = static_cast<unsigned char>(((values[1] & 0x0F) << 4) | (values[2] >> 2));
  bytes[2] = static_cast<unsigned char>(((values[2] & 0x03) << 6) | values[3]);
}

const std::uint32_t* crc32_build_table() {
  static std::uint32_t table[256];
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

std::uint32_t crc32_text(std::string_view text) {
  const std::uint32_t* table = crc32_build_table();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : UpToZero(text)) crc = table[(crc ^ c) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void ENCODE64(std::string_view source, std::string_view target) {
  FileToFile(source, target,
             [](platform::File& in, platform::File& out) { EncodeBase64Lines(in, out); });
}

bool EncodeBase64Lines(platform::File& source, platform::File& target) {
  return b64_encode_stream(source, target, 76);
}

void b64_decode_files(std::string_view source, std::string_view target) {
  FileToFile(source, target, b64_decode_stream);
}

std::string MY_BASE64(std::string_view text, long long n) {
  if (n <= 0) return std::string();
  // Never beyond the text, whatever count the caller passes.
  const std::size_t count = static_cast<unsigned long long>(n) < text.size()
                                ? static_cast<std::size_t>(n)
                                : text.size();
  return b64_encode_buffer(reinterpret_cast<const unsigned char*>(text.data()), count);
}

std::string MY_AUTH(std::string_view user, std::string_view password) {
  std::string message(1, '\0');
  message += UpToZero(user);
  message += '\0';
  message += UpToZero(password);
  return message;
}

std::string CRCTXT(std::string_view text) { return Hex8(crc32_text(text)); }

int OSTYPE() { return platform::WindowsPlatformId(); }

std::string crc32_file_hex(std::string_view file) {
  platform::File in;
  if (!in.Open(file, platform::OpenMode::kRead)) return std::string();
  const std::uint32_t* table = crc32_build_table();
  std::uint32_t crc = 0xFFFFFFFFu;
  // The text mode of this platform's C library hands the bytes over unchanged.
  ReadAll(in, [&](const unsigned char* block, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ block[i]) & 0xFF] ^ (crc >> 8);
  });
  return Hex8(crc ^ 0xFFFFFFFFu);
}

namespace {

std::string Rfc822(const platform::Date& date, int hour, int minute, int second, int offsetMinutes) {
  const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  const int zoneHours = offsetMinutes < 0 ? -(magnitude / 60) : magnitude / 60;
  char text[64];
  // A negative offset under one hour keeps its sign: "-0030".
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02d%02d",
                platform::EnglishDayAbbreviation(date.DayOfWeek()).c_str(), date.Day(),
                platform::EnglishMonthAbbreviation(date.Month()).c_str(), date.Year(), hour, minute,
                second, offsetMinutes < 0 ? '-' : '+', zoneHours < 0 ? -zoneHours : zoneHours,
                magnitude % 60);
  return text;
}

}  // namespace

std::string rfc822_date_text() {
  const platform::LocalTime now = platform::Now();
  return Rfc822(now.date, now.hour, now.minute, now.second, now.utcOffsetMinutes);
}

std::string rfc822_date_text(const platform::Date& date, long secondsOfDay) {
  if (date.IsEmpty()) return rfc822_date_text();
  const long hours = secondsOfDay / 3600;
  const long minutes = secondsOfDay % 3600 / 60;
  const long seconds = secondsOfDay % 60;
  return Rfc822(date, static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds),
                platform::Now().utcOffsetMinutes);
}

}  // namespace mail
