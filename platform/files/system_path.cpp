/*
 * Splits a system path at its last backslash into folder and file name, and drops a file name's
 * extension, all as new strings.
 */
#include "platform/files/system_path.h"

namespace platform {

std::string FolderOf(std::string_view systemPath) {
  const std::size_t slash = systemPath.rfind('\\');
  if (slash == std::string_view::npos) return std::string();
  return std::string(systemPath.substr(0, slash));
}

std::string FileNameOf(std::string_view systemPath) {
  const std::size_t slash = systemPath.rfind('\\');
  if (slash == std::string_view::npos) return std::string(systemPath);
  return std::string(systemPath.substr(slash + 1));
}

std::string WithoutExtension(std::string_view systemPath) {
  const std::size_t dot = systemPath.rfind('.');
  const std::size_t slash = systemPath.rfind('\\');
  // A dot before the last backslash belongs to a folder: "a.b\c" stays whole, while "a\c.txt"
  // becomes "a\c".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return std::string(systemPath);
  }
  return std::string(systemPath.substr(0, dot));
}

}  // namespace platform
