#pragma once
// Each platform's own query of the running program's path, behind ProgramPath().
#include <string>

namespace platform {

// The path that the system reports for the running program at the moment of asking, as a system
// path; empty when it cannot be read. Only ProgramPath() asks, once: the answer may change while
// the program runs (its file replaced or removed).
std::string RunningProgramPath();

}  // namespace platform
