#pragma once
// Puts a ScriptedConsole in force for the life of the object and the previous console back after.
#include <memory>

#include "tests/support/scripted_console.h"

namespace testing_support {

class ScriptedConsoleScope {
 public:
  ScriptedConsoleScope() {
    auto scripted = std::make_unique<platform::ScriptedConsole>();
    console_ = scripted.get();
    previous_ = platform::SetConsole(std::move(scripted));
  }
  ~ScriptedConsoleScope() { platform::SetConsole(std::move(previous_)); }
  ScriptedConsoleScope(const ScriptedConsoleScope&) = delete;
  ScriptedConsoleScope& operator=(const ScriptedConsoleScope&) = delete;

  platform::ScriptedConsole& operator*() const { return *console_; }
  platform::ScriptedConsole* operator->() const { return console_; }

 private:
  platform::ScriptedConsole* console_ = nullptr;
  std::unique_ptr<platform::Console> previous_;
};

}  // namespace testing_support
