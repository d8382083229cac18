#pragma once
// The runtime error box: the one place where a run ends with exit code 1. A failure that the
// program cannot settle by its own results (the table engine's open, create, lock and width
// errors) is shown with its subsystem, code and description and the choices the failed operation
// allows. "Quit" writes the error report "error.log" into the current folder, gives the terminal
// back and ends the program with exit code 1; "Retry" and "Default" return to the caller.
#include <functional>
#include <string>

namespace platform {

struct RuntimeError {
  std::string subsystem;    // "DBFNTX", "BASE", ...
  int code = 0;             // the subsystem's error code
  std::string description;  // "Open error", "Lock required", ...
  std::string filename;     // the file of the failed operation, if any
  std::string operation;    // what was being done, if known
  int osCode = 0;           // the system's error number, 0 when there is none
  bool canRetry = false;
  bool canDefault = false;
};

enum class ErrorChoice { kRetry, kDefault };

// Shows the error box and waits for the user's choice. Returns only for Retry or Default (each
// only when allowed); Quit does not return.
ErrorChoice RaiseRuntimeError(const RuntimeError& error);

// Writes "error.log" and ends the program with exit code 1, the terminal given back first.
[[noreturn]] void QuitAfterRuntimeError(const RuntimeError& error);

// Puts a handler in place of the box (tests); an empty handler restores the box. A handler may
// call QuitAfterRuntimeError itself.
void SetRuntimeErrorHandler(std::function<ErrorChoice(const RuntimeError&)> handler);

// The text of the error report's entry for one error (date, time, subsystem, code, description,
// file, operation, system error number).
std::string RuntimeErrorReport(const RuntimeError& error);

}  // namespace platform
