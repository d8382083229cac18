/*
 * Gives the table fuzzers one scratch folder per process, its system-path form, a writer that puts
 * fuzz bytes into a file there, and an error handler installed once that answers every runtime
 * error with the default choice. The folder is made on first use under the temp directory with a
 * random suffix, and removed with its files at exit.
 */
#include "tests/platform/tables/table_fuzz_support.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/errors/runtime_error.h"
#include "platform/files/files.h"

namespace fuzz_support {

namespace {

// The folder, removed with its files when the fuzzer ends.
struct Folder {
  Folder() {
    std::random_device device;
    const auto where = std::filesystem::temp_directory_path() / ("zel-fuzz-" + std::to_string(device()));
    std::filesystem::create_directories(where);
    path = where.string();
  }
  ~Folder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor that runs
    // at program exit.
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::string& NativeFolder() {
  static const Folder folder;
  return folder.path;
}

const std::string& SystemFolder() {
  static const std::string folder = platform::SystemPath(NativeFolder());
  return folder;
}

void WriteFile(const std::string& name, const unsigned char* data, std::size_t size) {
  std::ofstream out(NativeFolder() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void QuietErrors() {
  // The lambda runs only when the static is first initialised, so later calls never install the
  // handler again.
  static const bool done = [] {
    platform::SetRuntimeErrorHandler([](const platform::RuntimeError&) { return platform::ErrorChoice::kDefault; });
    return true;
  }();
  (void)done;
}

}  // namespace fuzz_support
