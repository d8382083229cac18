// The test folder on Windows: a new folder under the temporary folder of the user, named after
// the process and a counter (Windows has no mkdtemp).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(native_, ignored);
}

std::string TempFolder::System() const {
  std::string s = native_;
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

void TempFolder::Write(const std::string& name, const std::string& content) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << content;
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempFolder::Exists(const std::string& name) const {
  return std::filesystem::exists(File(name));
}

}  // namespace testing_support
