// Placeholder terminal backend: draws nothing and reports Esc; the ncursesw backend replaces it.
#include "platform/console.h"

namespace platform {
namespace {
class NullConsole : public Console {
 protected:
  void Present() override {}
  int ReadEvent() override { return key::kEsc; }
};
}  // namespace
std::unique_ptr<Console> MakeTerminalConsole() { return std::make_unique<NullConsole>(); }
}  // namespace platform
