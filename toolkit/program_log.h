#pragma once
// The program log beside the program: one line per event, "dd.mm.yy hh:mm:ss text" and CR LF,
// appended; the mail trace writes its lines into the same file.
#include <string>
#include <string_view>

namespace kvt {

// Appends the line for `text` to the program log; failures are silent.
void PRGLOG(std::string_view text);
// The full line PRGLOG writes for `text` now, without CR LF.
std::string LogLine(std::string_view text);
// Appends `line` and CR LF to the end of `file`, created when missing; true when the file could
// be opened or created, false otherwise, with nothing written.
bool AppendLogLine(std::string_view file, std::string_view line);

}  // namespace kvt
