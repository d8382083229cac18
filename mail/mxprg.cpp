#include "mail/mxprg.h"

namespace mail {

bool LOGBUCH(std::string_view) { return false; }
std::string EXENAME() { return {}; }
std::string DATNAME(std::string_view path) { return std::string(path); }
std::string EXEPATH() { return {}; }
std::string FILENAME(std::string_view path) { return std::string(path); }
std::string FILEPATH(std::string_view) { return {}; }
bool MAKEPATH(std::string_view) { return false; }
std::string NTOS(long long number) { return std::to_string(number); }
std::string NTOS(const platform::Decimal& number) { return number.ToText(); }
bool ISNT() { return false; }
int LWTYPE(std::optional<std::string_view>) { return 1; }
bool DISKREADY(std::optional<std::string_view>) { return false; }
int KWTON(const platform::Date&) { return 0; }
std::string KWTOC(const platform::Date&) { return "00"; }
std::string MYCRYPT(std::string_view text) { return std::string(text); }

}  // namespace mail
