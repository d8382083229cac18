#pragma once
// Shared by the table and index fuzzers: a private folder for the files under test, and an
// error box that always gives up, so that a hostile file is reported and the run goes on.
#include <string>

namespace fuzz_support {

// The folder (native and system form), made once per process.
const std::string& NativeFolder();
const std::string& SystemFolder();
// Writes bytes to a file of the folder.
void WriteFile(const std::string& name, const unsigned char* data, std::size_t size);
// Installs the giving-up error handler (once).
void QuietErrors();

}  // namespace fuzz_support
