#pragma once
// The utility module of the mail library: the program's own path and folder, the parts of a path
// (split at "\" only; an extension counts only when its dot follows the last "\"), the mail trace
// LOGBUCH, and general routines (NTOS, ISNT, DISKREADY, LWTYPE, MAKEPATH, KWTON, KWTOC, MYCRYPT).
#include <optional>
#include <string>
#include <string_view>

#include "platform/dates/date.h"
#include "platform/text/decimal.h"

namespace mail {

// Appends "dd.mm.yy hh:mm:ss text" and CR LF, byte for byte, to the trace file DATNAME(EXENAME())
// + ".LOG", which is the program log's file: trace and log lines interleave in the order written.
// True when the file could be opened or created; false otherwise, with nothing written.
bool LOGBUCH(std::string_view text);
// LOGBUCH(text) while the client's trace switch `traceOn` is set; nothing otherwise.
void Trace(bool traceOn, std::string_view text);
// The program path, upper-cased (ASCII letters only).
std::string EXENAME();
// The path without its extension.
std::string DATNAME(std::string_view path);
// The program's folder, upper-cased, without a trailing "\" ("C:" for the root of drive C).
std::string EXEPATH();
// The part after the last "\"; the whole path when it has none.
std::string FILENAME(std::string_view path);
// The part before the last "\"; empty when it has none.
std::string FILEPATH(std::string_view path);
// Creates the missing folders of the path, level by level (failures ignored); a folder that
// exists already becomes the current folder and nothing is created; a path without "\" is left
// alone. Returns false on every path through it, as nothing reads the result.
bool MAKEPATH(std::string_view path);
// The number as text without blanks ("-12", "3.5").
std::string NTOS(long long number);
std::string NTOS(const platform::Decimal& number);
// True when OSTYPE() is 2, the NT family.
bool ISNT();
// The drive-type code of the root (0 unknown, 1 no such root, 2 removable, 3 fixed, 4 remote,
// 5 CD-ROM, 6 RAM disk); without an argument, of the current folder's root.
int LWTYPE(std::optional<std::string_view> root = std::nullopt);
// True unless LWTYPE(root) is 1. Whether a medium is present is not tested.
bool DISKREADY(std::optional<std::string_view> root = std::nullopt);
// The ISO 8601 week number, 1 to 53; 0 for the empty date.
int KWTON(const platform::Date& date);
// KWTON as two digits ("07"); "00" for the empty date.
std::string KWTOC(const platform::Date& date);
// Each byte at position p (from 1) combined by exclusive or with the key byte p mod kMycryptModulus;
// its own inverse. Not encryption: nothing of the system is stored with it.
inline constexpr int kMycryptModulus = 251;
std::string MYCRYPT(std::string_view text);

}  // namespace mail
