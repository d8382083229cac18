// The terminal console on ncursesw: each cell's code-page-850 byte is drawn as its Unicode
// character, the attribute byte as one of the eight colours with a bright foreground, and keys
// and xterm mouse reports are turned into the console's event codes.
//
// Curses starts on the first Present or ReadEvent, so a run that ends before it draws leaves the
// terminal untouched. Once started, the terminal is given back on every way out: Shutdown, the
// end of the process (atexit), and the signals that end a process (restore, then the signal's
// default action).
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <term.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/text/codepage850.h"

// term.h defines macros named like terminfo capabilities; the ones that clash with our names go.
#undef lines
#undef columns

namespace platform {
namespace {

// All mouse reporting modes the terminal may have been switched to: SGR form, any motion,
// button motion, press and release.
constexpr char kMouseOff[] = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";
// Motion reports without a button pressed; curses' own mouse set-up stops at press and release.
constexpr char kMouseMotionOn[] = "\033[?1003h";

// A double click: a second press of the same button on the same cell within this time.
constexpr auto kDoubleClickTime = std::chrono::milliseconds(400);

// What a signal handler needs to give the terminal back without calling into curses: the
// terminal modes from before curses started and the terminal's own strings for leaving the
// full-screen mode, showing the cursor and resetting the colours.
struct RawRestore {
  bool armed = false;
  struct termios modes {};
  char text[256] = {};
  std::size_t length = 0;
};
RawRestore rawRestore;

void AppendCapability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  // Padding ("$<5>") means nothing to the terminals we meet; it is left out.
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (rawRestore.length + 1 < sizeof rawRestore.text) rawRestore.text[rawRestore.length++] = *p;
  }
}

void WriteAll(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

extern "C" void RestoreOnSignal(int signal) {
  if (rawRestore.armed) {
    rawRestore.armed = false;
    WriteAll(kMouseOff, sizeof kMouseOff - 1);
    WriteAll(rawRestore.text, rawRestore.length);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &rawRestore.modes);
  }
  // The handler was installed to run once (SA_RESETHAND): the signal's default action follows.
  ::raise(signal);
}

// Curses gives the terminal back on a stop (Ctrl-Z) and takes it again on continuing, but it does
// not know of the motion reports switched on beside it: they go off and on around its handler,
// so the shell does not receive motion reports while the program is stopped.
struct sigaction cursesStop {};

extern "C" void StopWithMouseOff(int signal) {
  WriteAll(kMouseOff, sizeof kMouseOff - 1);
  if (cursesStop.sa_handler != SIG_DFL && cursesStop.sa_handler != SIG_IGN &&
      cursesStop.sa_handler != nullptr && (cursesStop.sa_flags & SA_SIGINFO) == 0) {
    cursesStop.sa_handler(signal);
  } else {
    struct sigaction mine {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &mine);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(SIGTSTP);  // stops here until continued
    sigaction(SIGTSTP, &mine, nullptr);
  }
  WriteAll(kMouseMotionOn, sizeof kMouseMotionOn - 1);
}

class TerminalConsole;
TerminalConsole* liveConsole = nullptr;
extern "C" void RestoreAtExit();

class TerminalConsole : public Console {
 public:
  TerminalConsole() = default;
  ~TerminalConsole() override {
    Shutdown();
    if (liveConsole == this) liveConsole = nullptr;
  }

  void Shutdown() override {
    if (state_ != State::kRunning) {
      if (state_ == State::kNotStarted) state_ = State::kEnded;
      return;
    }
    state_ = State::kEnded;
    rawRestore.armed = false;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &previousActions_[i], nullptr);
    }
    sigaction(SIGTSTP, &cursesStop, nullptr);
    mousemask(0, nullptr);
    std::fputs(kMouseOff, stdout);
    std::fflush(stdout);
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    std::fflush(stdout);
  }

 protected:
  void Present() override {
    if (!Start()) return;
    if (TooSmall()) {
      ShowTooSmall();
      return;
    }
    Draw();
  }

  int ReadEvent() override {
    if (!Start()) return NoTerminalEvent();
    if (TooSmall()) ShowTooSmall();
    for (;;) {
      wint_t ch = 0;
      const int kind = wget_wch(stdscr, &ch);
      if (kind == ERR) {
        // The read's time limit ran out (a change of the window's size shows at the next read),
        // or the terminal is gone.
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
          return NoTerminalEvent();
        }
        continue;
      }
      if (kind == KEY_CODE_YES && ch == KEY_RESIZE) {
        if (TooSmall()) {
          ShowTooSmall();
        } else {
          clearok(curscr, TRUE);
          Draw();
        }
        continue;
      }
      if (TooSmall()) continue;  // nothing reaches the program until the window is large enough
      const int event = kind == KEY_CODE_YES ? MapFunctionKey(ch) : MapCharacter(ch);
      if (event != 0) return event;
    }
  }

 private:
  enum class State { kNotStarted, kRunning, kEnded, kNoTerminal };

  // Starts curses once; false when there is no terminal to draw on.
  bool Start() {
    if (state_ == State::kRunning) return true;
    if (state_ != State::kNotStarted) return false;
    state_ = State::kNoTerminal;
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;
    // Only the character type follows the user's locale (the terminal's UTF-8); numbers and
    // texts elsewhere stay in the C locale's rules.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    if (::tcgetattr(STDIN_FILENO, &rawRestore.modes) != 0) return false;
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) return false;
    set_term(screen_);
    set_escdelay(25);
    state_ = State::kRunning;

    rawRestore.length = 0;
    AppendCapability("rmcup");
    AppendCapability("cnorm");
    AppendCapability("sgr0");
    rawRestore.armed = true;
    if (liveConsole == nullptr) {
      liveConsole = this;
      static bool registered = false;
      if (!registered) {
        registered = true;
        std::atexit(RestoreAtExit);
      }
    }
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = RestoreOnSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND;
      sigaction(kEndingSignals[i], &action, &previousActions_[i]);
    }
    struct sigaction stop {};
    stop.sa_handler = StopWithMouseOff;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop, &cursesStop);

    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    // Curses learns of a new window size by a signal that does not interrupt a waiting read;
    // reads with a time limit let the size change show within a fifth of a second.
    wtimeout(stdscr, 200);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    if (has_colors()) {
      start_color();
      brightColours_ = COLORS >= 16;
    }
    // Presses and releases come as they happen; double clicks are told apart here.
    mouseinterval(0);
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    std::fputs(kMouseMotionOn, stdout);
    std::fflush(stdout);
    erase();
    return true;
  }

  static bool TooSmall() { return LINES < kScreenRows || COLS < kScreenColumns; }

  // Says in plain words that the window is too small, word-wrapped to whatever width there is.
  void ShowTooSmall() {
    erase();
    attrset(A_NORMAL);
    curs_set(0);
    cursorVisibility_ = 0;
    // Two sentences, each on its own line as far as the width allows; "\x01" is a blank that
    // does not break (the sizes stay whole).
    const std::string sentences[] = {
        "Das Fenster ist mit " + std::to_string(COLS) + "\x01x\x01" + std::to_string(LINES) +
            " Zeichen zu klein.",
        "Bitte auf mindestens 80\x01x\x01" "25 Zeichen vergr\xc3\xb6\xc3\x9f" "ern."};
    std::vector<std::string> lines;
    std::string line, word;
    auto width = [](const std::string& s) {
      int n = 0;
      for (unsigned char c : s) n += (c & 0xC0) != 0x80;
      return n;
    };
    auto flushWord = [&] {
      if (word.empty()) return;
      if (!line.empty() && width(line) + 1 + width(word) > COLS) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      word.clear();
    };
    for (const std::string& sentence : sentences) {
      for (char c : sentence) {
        if (c == ' ') {
          flushWord();
        } else {
          word.push_back(c == '\x01' ? ' ' : c);
        }
      }
      flushWord();
      lines.push_back(line);
      line.clear();
    }
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < LINES; ++i) {
      mvaddnstr(static_cast<int>(i), 0, lines[i].c_str(), -1);
    }
    refresh();
  }

  void Draw() {
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        const Cell& cell = cells_[r][c];
        wchar_t text[2] = {static_cast<wchar_t>(Cp850Glyph(cell.character)), L'\0'};
        short pair = 0;
        const attr_t attributes = Attributes(cell.attribute, &pair);
        cchar_t shown;
        setcchar(&shown, text, attributes, pair, nullptr);
        // The lower right corner reports an error although it is drawn: the cursor cannot move on.
        mvadd_wch(r, c, &shown);
      }
    }
    const int visibility = GetCursorShape() == CursorShape::kOff      ? 0
                           : GetCursorShape() == CursorShape::kInsert ? 2
                                                                      : 1;
    if (visibility != cursorVisibility_) {
      // A terminal without the insert shape shows the normal one.
      if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
      cursorVisibility_ = visibility;
    }
    move(CursorRow(), CursorColumn() < kScreenColumns ? CursorColumn() : kScreenColumns - 1);
    refresh();
  }

  // The curses attributes and colour pair of an attribute byte: low nibble foreground (bit 3
  // bright), high nibble background (bit 7, blinking, is not shown).
  attr_t Attributes(std::uint8_t attribute, short* pair) {
    // The PC's colour bits are blue 1, green 2, red 4; curses counts red 1, green 2, blue 4.
    auto curses = [](int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); };
    const int fg = curses(attribute & 7);
    const int bg = curses((attribute >> 4) & 7);
    const bool bright = (attribute & 0x08) != 0;
    attr_t extra = A_NORMAL;
    if (!has_colors()) {
      if (bright) extra |= A_BOLD;
      if (bg != COLOR_BLACK) extra |= A_REVERSE;
      *pair = 0;
      return extra;
    }
    int foreground = fg;
    if (bright) {
      if (brightColours_) {
        foreground += 8;
      } else {
        extra |= A_BOLD;
      }
    }
    *pair = Pair(foreground, bg);
    return extra;
  }

  // One colour pair per foreground and background, made when first needed.
  short Pair(int foreground, int background) {
    short& pair = pairs_[foreground][background];
    if (pair == 0 && nextPair_ < COLOR_PAIRS && nextPair_ < 0x7FFF) {
      if (init_pair(static_cast<short>(nextPair_), static_cast<short>(foreground),
                    static_cast<short>(background)) == OK) {
        pair = static_cast<short>(nextPair_++);
      }
    }
    return pair;
  }

  int MapFunctionKey(wint_t code) {
    switch (code) {
      case KEY_UP: return key::kUp;
      case KEY_DOWN: return key::kDown;
      case KEY_LEFT: return key::kLeft;
      case KEY_RIGHT: return key::kRight;
      case KEY_PPAGE: case KEY_A3: return key::kPgUp;
      case KEY_NPAGE: case KEY_C3: return key::kPgDn;
      case KEY_HOME: case KEY_A1: case KEY_FIND: return key::kHome;
      case KEY_END: case KEY_C1: case KEY_SELECT: return key::kEnd;
      case KEY_IC: return key::kIns;
      case KEY_DC: return key::kDel;
      case KEY_BACKSPACE: return key::kBackspace;
      case KEY_BTAB: return key::kShiftTab;
      case KEY_ENTER: return key::kEnter;
      case KEY_MOUSE: return MapMouse();
      default: return 0;
    }
  }

  static int MapCharacter(wint_t ch) {
    switch (ch) {
      case L'\r': case L'\n': return key::kEnter;
      case 0x7F: case 0x08: return key::kBackspace;
      default: break;
    }
    // Control characters keep their codes (Ctrl-W 23, Tab 9, Esc 27 ...), as on the PC keyboard.
    if (ch < 0x80) return static_cast<int>(ch);
    const auto byte = UnicodeToCp850(static_cast<char32_t>(ch));
    return byte ? *byte : 0;
  }

  int MapMouse() {
    MEVENT event;
    if (getmouse(&event) != OK) return 0;
    const int row = event.y < 0 ? 0 : event.y >= kScreenRows ? kScreenRows - 1 : event.y;
    const int column = event.x < 0 ? 0 : event.x >= kScreenColumns ? kScreenColumns - 1 : event.x;
    int code = 0;
    const mmask_t s = event.bstate;
    if (s & (BUTTON1_PRESSED | BUTTON1_CLICKED)) {
      code = Press(1, row, column) ? key::kLeftDouble : key::kLeftDown;
    } else if (s & BUTTON1_RELEASED) {
      code = key::kLeftUp;
    } else if (s & (BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED)) {
      code = key::kLeftDouble;
    } else if (s & (BUTTON3_PRESSED | BUTTON3_CLICKED)) {
      code = Press(3, row, column) ? key::kRightDouble : key::kRightDown;
    } else if (s & BUTTON3_RELEASED) {
      code = key::kRightUp;
    } else if (s & (BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED)) {
      code = key::kRightDouble;
    } else if (s & REPORT_MOUSE_POSITION) {
      code = key::kMouseMove;
    }
    if (code != 0) SetMousePosition(row, column);
    return code;
  }

  // Notes a press; true when it completes a double click.
  bool Press(int button, int row, int column) {
    const auto now = std::chrono::steady_clock::now();
    const bool doubled = lastPressButton_ == button && lastPressRow_ == row &&
                         lastPressColumn_ == column && now - lastPressTime_ <= kDoubleClickTime;
    // A third press starts a new pair.
    lastPressButton_ = doubled ? 0 : button;
    lastPressRow_ = row;
    lastPressColumn_ = column;
    lastPressTime_ = now;
    return doubled;
  }

  // Without a terminal there is no user: every wait ends as the user's Esc would end it. A run
  // that keeps waiting all the same is stopped instead of spinning for ever.
  int NoTerminalEvent() {
    EndOfInput();
    if (noTerminalEvents_ == 0) {
      std::fputs("zel: kein Terminal, Eingaben gelten als Esc\n", stderr);
    }
    if (++noTerminalEvents_ > 1000) {
      std::fputs("zel: kein Terminal, Programm beendet\n", stderr);
      std::exit(2);
    }
    return key::kEsc;
  }

  State state_ = State::kNotStarted;
  SCREEN* screen_ = nullptr;
  bool brightColours_ = false;
  short pairs_[16][8] = {};
  int nextPair_ = 1;
  int cursorVisibility_ = -1;
  int lastPressButton_ = 0, lastPressRow_ = 0, lastPressColumn_ = 0;
  std::chrono::steady_clock::time_point lastPressTime_{};
  int noTerminalEvents_ = 0;
  struct sigaction previousActions_[std::size(kEndingSignals)] = {};
};

extern "C" void RestoreAtExit() {
  if (liveConsole != nullptr) liveConsole->Shutdown();
}

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole() { return std::make_unique<TerminalConsole>(); }

}  // namespace platform
