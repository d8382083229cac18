#pragma once
// A second Windows process of the test program, with its standard input and output on pipes.
#include <string>

namespace testing_support {

class ChildProcess {
 public:
  // Starts this program again with the arguments (one text, as a command line takes them).
  explicit ChildProcess(const std::string& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  // The next line of its output without the line end; empty at its end.
  std::string ReadLine();
  // Ends its input, so a holding child lets go and ends.
  void CloseInput();
  // Waits for the end; the exit code.
  unsigned long Wait();

 private:
  void* process_ = nullptr;  // Win32 handles
  void* input_ = nullptr;
  void* output_ = nullptr;
};

}  // namespace testing_support
