// The Win32 console backend against the console itself: what it shows is read back from the
// active screen buffer, and the events it reads are written into the console's input buffer as
// a keyboard and a mouse would put them there. Needs a console (the driver runs these in a
// pseudo-terminal); without one they are skipped.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "tests/windows/support/child_process.h"

namespace platform {
namespace {

HANDLE OpenConsole(const char* name) {
  return ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

INPUT_RECORD KeyDown(WORD virtualKey, char character, DWORD state = 0, WORD repeat = 1) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = TRUE;
  r.Event.KeyEvent.wRepeatCount = repeat;
  r.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  r.Event.KeyEvent.uChar.AsciiChar = character;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

INPUT_RECORD KeyUp(WORD virtualKey, char character) {
  INPUT_RECORD r = KeyDown(virtualKey, character);
  r.Event.KeyEvent.bKeyDown = FALSE;
  return r;
}

INPUT_RECORD Mouse(int row, int column, DWORD buttons, DWORD flags) {
  INPUT_RECORD r{};
  r.EventType = MOUSE_EVENT;
  r.Event.MouseEvent.dwMousePosition = COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)};
  r.Event.MouseEvent.dwButtonState = buttons;
  r.Event.MouseEvent.dwEventFlags = flags;
  return r;
}

class WindowsConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = OpenConsole("CONIN$");
    DWORD mode = 0;
    if (input_ == INVALID_HANDLE_VALUE || !::GetConsoleMode(input_, &mode)) {
      GTEST_SKIP() << "no console";
    }
    originalCodePage_ = ::GetConsoleOutputCP();
    console_ = MakeTerminalConsole();
  }
  void TearDown() override {
    if (console_) console_->Shutdown();
    if (input_ != INVALID_HANDLE_VALUE) ::CloseHandle(input_);
  }

  void Feed(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputA(input_, records.data(), static_cast<DWORD>(records.size()),
                                     &written));
    ASSERT_EQ(written, records.size());
  }

  HANDLE input_ = INVALID_HANDLE_VALUE;
  UINT originalCodePage_ = 0;
  std::unique_ptr<Console> console_;
};

TEST_F(WindowsConsole, CellsGoToAScreenOfItsOwnInCodePage850) {
  console_->Write(0, 0, "\xC9\xCD\xBB \xB0\xB1\xB2 M\x84rz");  // box, shades, an umlaut
  console_->WriteAttribute(24, 70, "Ok", 0x4F);  // bright white on red
  console_->SetCursor(5, 7);
  console_->SetCursorShape(CursorShape::kInsert);

  EXPECT_EQ(::GetConsoleOutputCP(), 850u);
  HANDLE screen = OpenConsole("CONOUT$");  // the active buffer: the program's own
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen, &info));
  EXPECT_EQ(info.dwSize.X, kScreenColumns);
  EXPECT_EQ(info.dwSize.Y, kScreenRows);
  EXPECT_EQ(info.dwCursorPosition.X, 7);
  EXPECT_EQ(info.dwCursorPosition.Y, 5);

  CHAR_INFO cells[kScreenRows * kScreenColumns];
  SMALL_RECT region{0, 0, kScreenColumns - 1, kScreenRows - 1};
  ASSERT_TRUE(::ReadConsoleOutputA(screen, cells, COORD{kScreenColumns, kScreenRows}, COORD{0, 0},
                                   &region));
  std::string row0;
  for (int c = 0; c < 12; ++c) row0 += cells[c].Char.AsciiChar;
  EXPECT_EQ(row0, "\xC9\xCD\xBB \xB0\xB1\xB2 M\x84rz");
  EXPECT_EQ(cells[0].Attributes & 0xFF, 0x07);
  const CHAR_INFO& ok = cells[24 * kScreenColumns + 70];
  EXPECT_EQ(ok.Char.AsciiChar, 'O');
  EXPECT_EQ(ok.Attributes & 0xFF, 0x4F);

  CONSOLE_CURSOR_INFO cursor{};
  ASSERT_TRUE(::GetConsoleCursorInfo(screen, &cursor));
  EXPECT_TRUE(cursor.bVisible);
  EXPECT_GE(cursor.dwSize, 50u);
  console_->SetCursorShape(CursorShape::kOff);
  ASSERT_TRUE(::GetConsoleCursorInfo(screen, &cursor));
  EXPECT_FALSE(cursor.bVisible);
  ::CloseHandle(screen);

  // The end gives the console back: the user's buffer and code page.
  console_->Shutdown();
  EXPECT_EQ(::GetConsoleOutputCP(), originalCodePage_);
  screen = OpenConsole("CONOUT$");
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen, &info));
  ::ReadConsoleOutputA(screen, cells, COORD{12, 1}, COORD{0, 0}, &(region = {0, 0, 11, 0}));
  EXPECT_NE(std::string(1, cells[0].Char.AsciiChar), "\xC9");
  ::CloseHandle(screen);
}

TEST_F(WindowsConsole, KeysGiveTheirCharacterOrTheirCodeByVirtualKey) {
  Feed({KeyDown(VK_ESCAPE, 0), KeyUp(VK_ESCAPE, 0), KeyDown(VK_RETURN, '\r'),
        KeyDown('J', 'J', SHIFT_PRESSED), KeyDown('N', 'n'), KeyDown(VK_HOME, 0),
        KeyDown(VK_END, 0), KeyDown(VK_PRIOR, 0), KeyDown(VK_NEXT, 0), KeyDown(VK_UP, 0),
        KeyDown(VK_DOWN, 0), KeyDown(VK_LEFT, 0), KeyDown(VK_RIGHT, 0), KeyDown(VK_DELETE, 0),
        KeyDown(VK_INSERT, 0), KeyDown(VK_BACK, '\b'), KeyDown(VK_TAB, '\t'),
        KeyDown(VK_TAB, '\t', SHIFT_PRESSED), KeyDown('W', 23, LEFT_CTRL_PRESSED),
        KeyDown(VK_SHIFT, 0), KeyDown(VK_F5, 0), KeyDown('X', 'x', 0, 3),
        KeyDown(0, '\x84'), KeyDown(VK_SPACE, ' ')});
  const std::vector<int> expected = {
      key::kEsc,   key::kEnter, 'J',       'n',         key::kHome,      key::kEnd,
      key::kPgUp,  key::kPgDn,  key::kUp,  key::kDown,  key::kLeft,      key::kRight,
      key::kDel,   key::kIns,   key::kBackspace, key::kTab, key::kShiftTab, key::kCtrlW,
      'x',         'x',         'x',       0x84,        key::kSpace};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(console_->WaitEvent(), expected[i]) << "event " << i;
  }
}

TEST_F(WindowsConsole, MouseMovesPressesReleasesAndDoubleClicks) {
  Feed({Mouse(12, 40, FROM_LEFT_1ST_BUTTON_PRESSED, 0), Mouse(12, 40, 0, 0),
        Mouse(13, 41, 0, MOUSE_MOVED), Mouse(3, 5, FROM_LEFT_1ST_BUTTON_PRESSED, 0),
        Mouse(3, 5, 0, 0), Mouse(3, 5, FROM_LEFT_1ST_BUTTON_PRESSED, DOUBLE_CLICK),
        Mouse(3, 5, 0, 0), Mouse(20, 79, RIGHTMOST_BUTTON_PRESSED, 0), Mouse(20, 79, 0, 0),
        Mouse(20, 79, RIGHTMOST_BUTTON_PRESSED, DOUBLE_CLICK), Mouse(20, 79, 0, 0),
        KeyDown(VK_ESCAPE, 0)});
  struct Expected {
    int code, row, column;
  };
  const Expected expected[] = {
      {key::kLeftDown, 12, 40},    {key::kLeftUp, 12, 40},   {key::kMouseMove, 13, 41},
      {key::kLeftDown, 3, 5},      {key::kLeftUp, 3, 5},     {key::kLeftDouble, 3, 5},
      {key::kLeftUp, 3, 5},        {key::kRightDown, 20, 79}, {key::kRightUp, 20, 79},
      {key::kRightDouble, 20, 79}, {key::kRightUp, 20, 79}};
  for (const Expected& e : expected) {
    EXPECT_EQ(console_->WaitEvent(), e.code);
    EXPECT_EQ(console_->MouseRow(), e.row);
    EXPECT_EQ(console_->MouseColumn(), e.column);
  }
  EXPECT_EQ(console_->WaitEvent(), key::kEsc);
}

TEST_F(WindowsConsole, TheAlertIsAnsweredByKeyAndRestoresTheScreen) {
  console_->Write(12, 30, "under the box");
  const std::string before = console_->SaveScreen();
  Feed({KeyDown('O', 'o')});
  EXPECT_TRUE(console_->Alert("ERROR! Outlook not avialable."));
  EXPECT_EQ(console_->SaveScreen(), before);
}

// This test program's own console stays as it is through the events it sends to the program.
BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

// Ctrl-C ends a program that has taken the console; those who share the console get it back with
// its code pages and input mode as before. Ctrl-Break and the closing of the window take the same
// way through the console's control handler; Wine sends neither to a program.
TEST_F(WindowsConsole, CtrlCEndsTheProgramWithTheConsoleGivenBack) {
  console_->Shutdown();
  console_.reset();
  const UINT outputCp = ::GetConsoleOutputCP(), inputCp = ::GetConsoleCP();
  DWORD mode = 0;
  ASSERT_TRUE(::GetConsoleMode(input_, &mode));
  // Code pages other than the program's, so that a change shows.
  ASSERT_TRUE(::SetConsoleOutputCP(437));
  ASSERT_TRUE(::SetConsoleCP(437));
  const DWORD lineMode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  ASSERT_TRUE(::SetConsoleMode(input_, lineMode));
  ASSERT_TRUE(::SetConsoleCtrlHandler(KeepRunning, TRUE));
  {
    testing_support::ChildProcess program("--wait-on-console");
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.ReadLine(), "READY");
    EXPECT_EQ(::GetConsoleOutputCP(), 850u);
    DWORD during = 0;
    ASSERT_TRUE(::GetConsoleMode(input_, &during));
    EXPECT_TRUE(during & ENABLE_MOUSE_INPUT);
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_EQ(program.ReadLine(), "");  // ended by the event, not by the end of its input
    program.Wait();
  }
  EXPECT_EQ(::GetConsoleOutputCP(), 437u);
  EXPECT_EQ(::GetConsoleCP(), 437u);
  DWORD after = 0;
  ASSERT_TRUE(::GetConsoleMode(input_, &after));
  EXPECT_EQ(after & ~ENABLE_EXTENDED_FLAGS, lineMode);
  ::SetConsoleCtrlHandler(KeepRunning, FALSE);
  ::SetConsoleMode(input_, mode);
  ::SetConsoleOutputCP(outputCp);
  ::SetConsoleCP(inputCp);
}

}  // namespace
}  // namespace platform
