// The program's path and folder, the same on every platform: taken once and kept for the run.
#include "platform/system/system_info.h"

#include "platform/files/system_path.h"
#include "platform/system/running_program.h"

namespace platform {
namespace {

std::string& OverriddenPath() {
  static std::string path;
  return path;
}

// Asked at the first call, the start of MAIN: the run keeps the path it started with whatever
// happens to the program file meanwhile.
const std::string& PathAtStartUp() {
  static const std::string path = RunningProgramPath();
  return path;
}

}  // namespace

std::string ProgramPath() {
  if (!OverriddenPath().empty()) return OverriddenPath();
  return PathAtStartUp();
}

void SetProgramPath(std::string_view systemPath) { OverriddenPath() = std::string(systemPath); }

std::string ProgramFolder() { return FolderOf(ProgramPath()); }

}  // namespace platform
