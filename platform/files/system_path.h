#pragma once
// The parts of a system path, split at "\" alone: a slash or a drive's colon is an ordinary
// character here, and an extension counts only when its dot stands after the last "\".
#include <string>
#include <string_view>

namespace platform {

// The part before the last "\", without it; empty when the path has none.
std::string FolderOf(std::string_view systemPath);
// The part after the last "\"; the whole path when it has none.
std::string FileNameOf(std::string_view systemPath);
// The path without the extension of its file name, dot included; unchanged when it has none.
std::string WithoutExtension(std::string_view systemPath);

}  // namespace platform
