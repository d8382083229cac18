#pragma once
// A console whose events come from a queue and whose cells the caller reads back: the console
// of the unit tests. When the queue runs dry the hook, if any, may push more events (it sees the
// screen as drawn so far); a wait on an empty queue without a hook ends the process with a
// message, so a test never hangs. EndInput plays a terminal whose input has ended.
#include <deque>
#include <functional>

#include "platform/console/console.h"

namespace platform {

class ScriptedConsole : public Console {
 public:
  ScriptedConsole() = default;

  void PushKey(int code) { events_.push_back({code, 0, 0}); }
  void PushKeys(std::string_view keys) {
    for (char c : keys) PushKey(static_cast<unsigned char>(c));
  }
  void PushMouse(int code, int row, int column) { events_.push_back({code, row, column}); }
  // Called when a wait finds the queue empty.
  void OnEmpty(std::function<void(ScriptedConsole&)> hook) { onEmpty_ = std::move(hook); }
  // Ends the input: once the queue is empty every wait gives Esc and InputEnded is true. A
  // caller that keeps waiting all the same ends the process with a message after 1000 waits.
  void EndInput() { EndOfInput(); }
  bool QueueEmpty() const { return events_.empty(); }
  int Presents() const { return presents_; }
  bool MouseVisible() const { return mouseShown_; }

 protected:
  void Present() override { ++presents_; }
  int ReadEvent() override;
  void MouseShown(bool shown) override { mouseShown_ = shown; }

 private:
  struct Event {
    int code, row, column;
  };
  std::deque<Event> events_;
  std::function<void(ScriptedConsole&)> onEmpty_;
  int presents_ = 0;
  int waitsAfterEnd_ = 0;
  bool mouseShown_ = false;
};

}  // namespace platform
