// The test folder on Windows: a new folder under the temporary folder of the user, named after
// the process and a counter (Windows has no mkdtemp).
#include <windows.h>

#include <stdexcept>
#include <string>

#include "tests/support/temp_folder.h"

namespace testing_support {

TempFolder::TempFolder() {
  char base[MAX_PATH + 1];
  const DWORD n = ::GetTempPathA(sizeof base, base);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathA failed");
  std::string folder(base, n);
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = folder + "\\zel-test-" + std::to_string(::GetCurrentProcessId()) +
                                  "-" + std::to_string(counter++);
    if (::CreateDirectoryA(candidate.c_str(), nullptr)) {
      native_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no test folder");
}

}  // namespace testing_support
