// What the test folder does the same on every platform; making the folder is each platform's own.
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_support {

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
