#include "mail/encodings.h"

namespace mail {

void ENCODE64(std::string_view, std::string_view) {}
std::string MY_BASE64(std::string_view, long long) { return {}; }
std::string MY_AUTH(std::string_view, std::string_view) { return {}; }
std::string CRCTXT(std::string_view) { return {}; }
int OSTYPE() { return -1; }
void b64_decode_files(std::string_view, std::string_view) {}
std::string crc32_file_hex(std::string_view) { return {}; }
std::string rfc822_date_text() { return {}; }
std::string rfc822_date_text(const platform::Date&, long) { return {}; }
std::string b64_encode_group(const unsigned char*, std::size_t) { return {}; }
std::string b64_encode_buffer(const unsigned char*, std::size_t) { return {}; }
void b64_decode_group(const unsigned char[4], unsigned char[3]) {}
const std::uint32_t* crc32_build_table() { static std::uint32_t t[256]; return t; }
std::uint32_t crc32_text(std::string_view) { return 0; }

}  // namespace mail
