#pragma once
// The settings file beside the program: sections (the name in square brackets), each followed by
// lines of a key, one separator character and the value.
#include <string>
#include <string_view>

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

}  // namespace kvt
