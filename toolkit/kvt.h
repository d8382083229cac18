#pragma once
// The screen and settings toolkit: the settings file beside the program, the program log, the
// framed window and the modal message box.
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

// The program's own path with the extension of its file name replaced by `extension` (added
// when the name has none): "C:\ZEL\ZEL.EXE" with "INI" gives "C:\ZEL\ZEL.INI".
std::string ProgramFileWithExtension(std::string_view extension);

// The value of the first line of `section` that begins with `key`: the line from the second
// character after the key on. Empty when there is none or the settings file cannot be read.
std::string INIDAT(std::string_view section, std::string_view key);
// Replaces the value of every line of `section` that begins with `key` and rewrites the file;
// nothing is added when the key or the section is missing. A file that cannot be read or that the
// running user may not write stays as it is; a link's file is rewritten, the link stays. Returns
// an empty text.
std::string INIDAT(std::string_view section, std::string_view key, std::string_view value);

// The same two operations on a settings file of another name (the installation defaults use the
// settings file's form).
std::string ReadSettingsKey(std::string_view file, std::string_view section, std::string_view key);
void RewriteSettingsKey(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value);

// Appends "dd.mm.yy hh:mm:ss text" and CR LF to the program log; failures are silent.
void PRGLOG(std::string_view text);
// The full line PRGLOG writes for `text` now, without CR LF.
std::string LogLine(std::string_view text);
// Appends one line (CR LF added) to the program log; the mail trace shares it.
void AppendToProgramLog(std::string_view line);

// Draws a window with a double-line frame, a shadow and, with the fifth argument, a title.
void FENSTER(int top, int left, int bottom, int right);
void FENSTER(int top, int left, int bottom, int right, std::string_view title);

// The modal message box: the OK box, or with a second argument the JA/NEIN box (its content is
// not used). True for Enter, J, j or a click on OK or JA; false for Esc, N, n or NEIN.
bool MALERT(std::string_view text);
bool MALERT(std::string_view text, const std::vector<std::string>& options);

// 0, 0, the mouse row, the mouse column.
std::vector<int> MSTATE();

// Return their argument unchanged.
template <typename T>
T DECTOOCTAL(T x) { return x; }
template <typename T>
T OCTALTODEC(T x) { return x; }

}  // namespace kvt
