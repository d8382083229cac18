// The Win32 console backend. The program draws on a screen buffer of its own, 80 x 25 with a
// window of the same size, made active for the run; Shutdown makes the user's buffer active
// again, so whatever the console showed before comes back untouched, with its code pages, input
// mode and cursor.
//
// Cells go out in one WriteConsoleOutputA of the whole screen with the output code page set to
// 850, so the box and shade characters are the console's own. The attribute byte of the cell
// model is the console's attribute word as it stands (blue, green, red, intensity; background in
// the high nibble). Events come from ReadConsoleInputA: a key with a character gives the
// character (code page 850 as input code page), a key without one its code by the virtual key,
// and with ENABLE_MOUSE_INPUT (quick edit off through ENABLE_EXTENDED_FLAGS) the console reports
// pointer moves by cell, presses, releases and double clicks.
//
// The console is given back on every way out the program can see: Shutdown, and the console's
// control events (Ctrl-C, Ctrl-Break, the window closed, logoff, shutdown), after which the
// event's own handling ends the process as before.
#include <windows.h>

#include <algorithm>
#include <deque>

#include "platform/console/console.h"

namespace platform {
namespace {

// Cursor heights in percent of the cell: an underline and, for insert mode, the lower half.
constexpr DWORD kNormalCursorSize = 15;
constexpr DWORD kInsertCursorSize = 50;

// What it takes to give the console back. The control handler runs on a thread of its own while
// the program draws or waits, so these live outside the console object, and the lock lets only
// one of the handler and Shutdown give the console back.
struct ConsoleRestore {
  SRWLOCK lock = SRWLOCK_INIT;
  bool armed = false;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE original = INVALID_HANDLE_VALUE;
  DWORD inputMode = 0;
  UINT outputCp = 0, inputCp = 0;
};
ConsoleRestore consoleRestore;

// The user's buffer, input mode and code pages, once.
void GiveConsoleBack() {
  ::AcquireSRWLockExclusive(&consoleRestore.lock);
  if (consoleRestore.armed) {
    consoleRestore.armed = false;
    ::SetConsoleActiveScreenBuffer(consoleRestore.original);
    ::SetConsoleMode(consoleRestore.input, consoleRestore.inputMode);
    if (consoleRestore.outputCp != 0) ::SetConsoleOutputCP(consoleRestore.outputCp);
    if (consoleRestore.inputCp != 0) ::SetConsoleCP(consoleRestore.inputCp);
  }
  ::ReleaseSRWLockExclusive(&consoleRestore.lock);
}

BOOL WINAPI GiveConsoleBackOnControlEvent(DWORD) {
  GiveConsoleBack();
  return FALSE;  // the next handler, in the end the system's: the process ends
}

class WindowsConsole : public Console {
 public:
  WindowsConsole() { Open(); }
  ~WindowsConsole() override { Shutdown(); }

  void Shutdown() override {
    if (!open_) return;
    open_ = false;
    GiveConsoleBack();
    ::SetConsoleCtrlHandler(GiveConsoleBackOnControlEvent, FALSE);
    ::CloseHandle(screen_);
    ::CloseHandle(original_);
    ::CloseHandle(input_);
    screen_ = original_ = input_ = INVALID_HANDLE_VALUE;
  }

 protected:
  void Present() override {
    if (!open_) return;
    CHAR_INFO buffer[kScreenRows * kScreenColumns];
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        CHAR_INFO& out = buffer[r * kScreenColumns + c];
        out.Char.AsciiChar = static_cast<CHAR>(cells_[r][c].character);
        out.Attributes = cells_[r][c].attribute;
      }
    }
    SMALL_RECT region{0, 0, kScreenColumns - 1, kScreenRows - 1};
    ::WriteConsoleOutputA(screen_, buffer, COORD{kScreenColumns, kScreenRows}, COORD{0, 0},
                          &region);
    CONSOLE_CURSOR_INFO cursor{};
    switch (GetCursorShape()) {
      case CursorShape::kOff: cursor = {kNormalCursorSize, FALSE}; break;
      case CursorShape::kNormal: cursor = {kNormalCursorSize, TRUE}; break;
      case CursorShape::kInsert: cursor = {kInsertCursorSize, TRUE}; break;
    }
    ::SetConsoleCursorInfo(screen_, &cursor);
    const int row = std::clamp(CursorRow(), 0, kScreenRows - 1);
    const int column = std::clamp(CursorColumn(), 0, kScreenColumns - 1);
    ::SetConsoleCursorPosition(screen_, COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)});
  }

  int ReadEvent() override {
    // Without a console, or once its input has ended, there is nobody to answer: every wait
    // ends as if Esc was pressed.
    if (!open_) return NoInputEvent();
    while (pending_.empty()) {
      INPUT_RECORD record{};
      DWORD read = 0;
      if (!::ReadConsoleInputA(input_, &record, 1, &read)) return NoInputEvent();
      if (read == 0) continue;
      if (record.EventType == KEY_EVENT) {
        Key(record.Event.KeyEvent);
      } else if (record.EventType == MOUSE_EVENT) {
        Mouse(record.Event.MouseEvent);
      }
    }
    const Pending next = pending_.front();
    pending_.pop_front();
    if (next.code >= key::kMouseMove && next.code <= key::kRightDouble) {
      SetMousePosition(next.row, next.column);
    }
    return next.code;
  }

 private:
  int NoInputEvent() {
    EndOfInput();
    return key::kEsc;
  }

  struct Pending {
    int code;
    int row = 0, column = 0;
  };

  void Open() {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    input_ = ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                           0, nullptr);
    original_ = ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (input_ == INVALID_HANDLE_VALUE || original_ == INVALID_HANDLE_VALUE ||
        !::GetConsoleMode(input_, &originalInputMode_)) {
      if (input_ != INVALID_HANDLE_VALUE) ::CloseHandle(input_);
      if (original_ != INVALID_HANDLE_VALUE) ::CloseHandle(original_);
      input_ = original_ = INVALID_HANDLE_VALUE;
      return;
    }
    screen_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen_ == INVALID_HANDLE_VALUE) {
      ::CloseHandle(input_);
      ::CloseHandle(original_);
      input_ = original_ = INVALID_HANDLE_VALUE;
      return;
    }
    ::AcquireSRWLockExclusive(&consoleRestore.lock);
    consoleRestore.input = input_;
    consoleRestore.original = original_;
    consoleRestore.inputMode = originalInputMode_;
    consoleRestore.outputCp = ::GetConsoleOutputCP();
    consoleRestore.inputCp = ::GetConsoleCP();
    consoleRestore.armed = true;
    ::ReleaseSRWLockExclusive(&consoleRestore.lock);
    ::SetConsoleCtrlHandler(GiveConsoleBackOnControlEvent, TRUE);
    ::SetConsoleOutputCP(850);
    ::SetConsoleCP(850);
    SizeScreen();
    ::SetConsoleActiveScreenBuffer(screen_);
    ::SetConsoleMode(input_, ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS);
    open_ = true;
  }

  // The window must fit the buffer at every step: it shrinks first, then the buffer takes its
  // size, then the window grows to the whole buffer.
  void SizeScreen() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(screen_, &info)) {
      SMALL_RECT window = info.srWindow;
      window.Right = static_cast<SHORT>(
          std::min<int>(window.Right, window.Left + kScreenColumns - 1));
      window.Bottom = static_cast<SHORT>(
          std::min<int>(window.Bottom, window.Top + kScreenRows - 1));
      window = SMALL_RECT{0, 0, static_cast<SHORT>(window.Right - window.Left),
                          static_cast<SHORT>(window.Bottom - window.Top)};
      ::SetConsoleWindowInfo(screen_, TRUE, &window);
    }
    ::SetConsoleScreenBufferSize(screen_, COORD{kScreenColumns, kScreenRows});
    SMALL_RECT full{0, 0, kScreenColumns - 1, kScreenRows - 1};
    ::SetConsoleWindowInfo(screen_, TRUE, &full);
  }

  void Key(const KEY_EVENT_RECORD& k) {
    if (!k.bKeyDown) return;
    const int code = KeyCode(k);
    if (code == 0) return;
    for (WORD i = 0; i < std::max<WORD>(k.wRepeatCount, 1); ++i) pending_.push_back({code});
  }

  static int KeyCode(const KEY_EVENT_RECORD& k) {
    const bool shift = (k.dwControlKeyState & SHIFT_PRESSED) != 0;
    const bool ctrl = (k.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    const auto character = static_cast<unsigned char>(k.uChar.AsciiChar);
    if (k.wVirtualKeyCode == VK_TAB && shift) return key::kShiftTab;
    if (character != 0) return character;
    switch (k.wVirtualKeyCode) {
      case VK_ESCAPE: return key::kEsc;
      case VK_RETURN: return key::kEnter;
      case VK_BACK: return key::kBackspace;
      case VK_TAB: return key::kTab;
      case VK_HOME: return ctrl ? 29 : key::kHome;
      case VK_END: return ctrl ? key::kCtrlW : key::kEnd;  // Ctrl+End and Ctrl+W are one code
      case VK_PRIOR: return ctrl ? 31 : key::kPgUp;
      case VK_NEXT: return ctrl ? 30 : key::kPgDn;
      case VK_UP: return key::kUp;
      case VK_DOWN: return key::kDown;
      case VK_LEFT: return ctrl ? 26 : key::kLeft;
      case VK_RIGHT: return ctrl ? 2 : key::kRight;
      case VK_DELETE: return key::kDel;
      case VK_INSERT: return key::kIns;
      default: return 0;  // modifiers alone, function keys and the like give no event
    }
  }

  void Mouse(const MOUSE_EVENT_RECORD& m) {
    const int row = std::clamp<int>(m.dwMousePosition.Y, 0, kScreenRows - 1);
    const int column = std::clamp<int>(m.dwMousePosition.X, 0, kScreenColumns - 1);
    const DWORD buttons = m.dwButtonState;
    const bool left = (buttons & FROM_LEFT_1ST_BUTTON_PRESSED) != 0;
    const bool right = (buttons & RIGHTMOST_BUTTON_PRESSED) != 0;
    if (m.dwEventFlags & DOUBLE_CLICK) {
      // The console reports the second press of a double click as the double click itself.
      if (left && !wasLeft_) pending_.push_back({key::kLeftDouble, row, column});
      if (right && !wasRight_) pending_.push_back({key::kRightDouble, row, column});
    } else if (m.dwEventFlags & MOUSE_MOVED) {
      pending_.push_back({key::kMouseMove, row, column});
    } else if (m.dwEventFlags == 0) {
      if (left != wasLeft_) pending_.push_back({left ? key::kLeftDown : key::kLeftUp, row, column});
      if (right != wasRight_) {
        pending_.push_back({right ? key::kRightDown : key::kRightUp, row, column});
      }
    }
    wasLeft_ = left;
    wasRight_ = right;
  }

  bool open_ = false;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE original_ = INVALID_HANDLE_VALUE;
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  DWORD originalInputMode_ = 0;
  bool wasLeft_ = false, wasRight_ = false;
  std::deque<Pending> pending_;
};

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole() { return std::make_unique<WindowsConsole>(); }

}  // namespace platform
