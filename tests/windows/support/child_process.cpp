/*
 * Starts a second copy of the running program with its standard input and output on anonymous
 * pipes, keeping the parent's ends. ReadLine reads the child's output one byte at a time. Wait and
 * the destructor close the input first, then wait up to ten seconds; the destructor also
 * terminates a child still running.
 */
#include "tests/windows/support/child_process.h"

#include <windows.h>

namespace testing_support {

ChildProcess::ChildProcess(const std::string& arguments) {
  char self[MAX_PATH + 1] = {};
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childIn = nullptr, childOut = nullptr, input = nullptr, output = nullptr;
  if (!::CreatePipe(&childIn, &input, &inherit, 0)) return;
  input_ = input;
  if (!::CreatePipe(&output, &childOut, &inherit, 0)) return;
  output_ = output;
  ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn;
  startup.hStdOutput = childOut;
  startup.hStdError = childOut;
  PROCESS_INFORMATION info{};
  std::string commandLine = '"' + std::string(self) + "\" " + arguments;
  if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &info)) {
    process_ = info.hProcess;
    ::CloseHandle(info.hThread);
  }
  ::CloseHandle(childIn);
  ::CloseHandle(childOut);
}

ChildProcess::~ChildProcess() {
  CloseInput();
  if (process_) {
    if (::WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) ::TerminateProcess(process_, 1);
    ::CloseHandle(process_);
  }
  if (output_) ::CloseHandle(output_);
}

std::string ChildProcess::ReadLine() {
  std::string line;
  char c;
  DWORD n = 0;
  while (::ReadFile(output_, &c, 1, &n, nullptr) && n == 1) {
    if (c == '\n') break;
    if (c != '\r') line.push_back(c);
  }
  return line;
}

void ChildProcess::CloseInput() {
  if (input_) ::CloseHandle(input_);
  input_ = nullptr;
}

unsigned long ChildProcess::Wait() {
  CloseInput();
  DWORD code = 1;
  if (!process_) return code;
  ::WaitForSingleObject(process_, 10000);
  ::GetExitCodeProcess(process_, &code);
  return code;
}

}  // namespace testing_support
