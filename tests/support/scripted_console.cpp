/*
 * Gives the next scripted event. When the queue is empty it first lets the hook refill it; after
 * that it gives Esc once input has ended, or dumps the screen and exits.
 */
#include "tests/support/scripted_console.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

int ScriptedConsole::ReadEvent() {
  if (events_.empty() && onEmpty_) onEmpty_(*this);
  // After the end of input, Esc is given for at most 1000 waits; the 1001st falls through to the
  // exit.
  if (events_.empty() && InputEnded() && ++waitsAfterEnd_ <= 1000) return key::kEsc;
  if (events_.empty()) {
    std::fprintf(stderr, "ScriptedConsole: waiting for an event, but the script has none left\n");
    for (int r = 0; r < kScreenRows; ++r) std::fprintf(stderr, "|%s|\n", RowText(r).c_str());
    std::exit(99);
  }
  Event e = events_.front();
  events_.pop_front();
  if (e.code > 1000) SetMousePosition(e.row, e.column);
  return e.code;
}

}  // namespace platform
