"""A real pseudo-terminal for tests of the program's binaries.

A `Terminal` starts a binary in pexpect with a window of 25 rows by 80 columns and TERM
xterm-256color, feeds everything it writes into a pyte screen of the same size and lets the test
read the screen as a user sees it, type keys, click the mouse (xterm SGR reports, the form the
console switches on) and wait for the end. The raw output is kept, so a test can tell that the
terminal was given back (full-screen mode left, mouse reporting off).

    with Terminal([binary], cwd=folder) as term:
        term.wait_for_text("ZEL STATISTIK")
        term.type("010704")
        term.key("enter")
        term.click(12, 40)
        assert term.wait_exit() == 0
        assert term.restored()
"""

import os
import time

import pexpect
import pyte

ROWS = 25
COLUMNS = 80

# The keys as xterm sends them while the program has switched the keypad to transmit mode (as
# curses does): cursor keys, Home and End in the application form.
KEYS = {
    "enter": "\r",
    "esc": "\x1b",
    "tab": "\t",
    "shift-tab": "\x1b[Z",
    "up": "\x1bOA",
    "down": "\x1bOB",
    "right": "\x1bOC",
    "left": "\x1bOD",
    "home": "\x1bOH",
    "end": "\x1bOF",
    "ins": "\x1b[2~",
    "del": "\x1b[3~",
    "pgup": "\x1b[5~",
    "pgdn": "\x1b[6~",
    "backspace": "\x7f",
    "ctrl-w": "\x17",
    "ctrl-y": "\x19",
    "space": " ",
}

# A lone Esc is told from the start of a key sequence by a pause; the console waits 25 ms.
ESC_PAUSE = 0.1

BUTTONS = {"left": 0, "middle": 1, "right": 2}

# What the console sends when it gives the terminal back.
LEAVE_FULL_SCREEN = b"\x1b[?1049l"
MOUSE_OFF = b"\x1b[?1003l"


class TerminalTimeout(AssertionError):
    pass


class Screen(pyte.Screen):
    """pyte's screen, except for the bright colours (SGR 90-97 and 100-107): they show as
    "brightwhite", "brightbrown" ... in fg and bg, where pyte would set bold and never clear it
    again when the colour changes back."""

    def select_graphic_rendition(self, *attrs):
        i = 0
        while i < len(attrs):
            a = attrs[i]
            if a in (38, 48):  # an extended colour goes whole with its arguments
                n = 3 if i + 1 < len(attrs) and attrs[i + 1] == 5 else 5
                super().select_graphic_rendition(*attrs[i:i + n])
                i += n
                continue
            if 90 <= a <= 97:
                self.cursor.attrs = self.cursor.attrs._replace(fg="bright" + pyte.graphics.FG_ANSI[a - 60])
            elif 100 <= a <= 107:
                self.cursor.attrs = self.cursor.attrs._replace(bg="bright" + pyte.graphics.BG_ANSI[a - 60])
            else:
                super().select_graphic_rendition(a)
            i += 1


class Terminal:
    """One program run in a pseudo-terminal, seen through a pyte screen."""

    def __init__(self, argv, cwd=None, env=None, rows=ROWS, columns=COLUMNS, timeout=10):
        full_env = dict(os.environ)
        full_env.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        full_env.pop("COLUMNS", None)
        full_env.pop("LINES", None)
        if env:
            full_env.update(env)
        self.timeout = timeout
        self.screen = Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()
        self.status = None
        self.child = pexpect.spawn(argv[0], list(argv[1:]), cwd=cwd, env=full_env,
                                   dimensions=(rows, columns), encoding=None, timeout=timeout)

    # --- context management -------------------------------------------------------------
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.child.isalive():
            self.child.terminate(force=True)
        self.child.close()

    # --- reading the screen -------------------------------------------------------------
    def _pump(self, wait):
        """Reads what the program has written, waiting up to `wait` seconds for the first bytes.

        Returns False once the program's output has ended."""
        try:
            data = self.child.read_nonblocking(65536, timeout=wait)
        except pexpect.TIMEOUT:
            return True
        except pexpect.EOF:
            return False
        self.raw.extend(data)
        self.stream.feed(data)
        return True

    def screen_text(self):
        """The whole screen, one line per row."""
        return "\n".join(self.screen.display)

    def row(self, n):
        return self.screen.display[n]

    def cell(self, row, column):
        """The pyte character of one cell (data, fg, bg, bold ...)."""
        return self.screen.buffer[row][column]

    def cursor(self):
        return self.screen.cursor.y, self.screen.cursor.x

    def wait_until(self, condition, timeout=None, what="condition"):
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            if condition():
                return
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise TerminalTimeout("timed out waiting for %s; screen:\n%s" % (what, self.screen_text()))
            if not self._pump(min(remaining, 0.05)):
                if condition():
                    return
                raise TerminalTimeout("program ended while waiting for %s; screen:\n%s" % (what, self.screen_text()))

    def wait_for_text(self, text, timeout=None, row=None):
        """Waits until `text` shows on the screen (or on one row)."""
        if row is None:
            self.wait_until(lambda: text in self.screen_text(), timeout, repr(text))
        else:
            self.wait_until(lambda: text in self.row(row), timeout, "%r on row %d" % (text, row))

    def find(self, text):
        """(row, column) of the first place where `text` shows, or None."""
        for r, line in enumerate(self.screen.display):
            c = line.find(text)
            if c >= 0:
                return r, c
        return None

    # --- input --------------------------------------------------------------------------
    def send(self, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        self.child.send(data)

    def type(self, text):
        """Types printable text (UTF-8, so umlauts go as the terminal sends them)."""
        self.send(text)

    def key(self, name, times=1):
        """Presses a named key (see KEYS)."""
        for _ in range(times):
            if name == "esc":
                time.sleep(ESC_PAUSE)
                self.send(KEYS[name])
                time.sleep(ESC_PAUSE)
            else:
                self.send(KEYS[name])

    def mouse(self, row, column, code, release=False):
        """Sends one xterm SGR mouse report for a cell (0-based row and column)."""
        self.send("\x1b[<%d;%d;%d%s" % (code, column + 1, row + 1, "m" if release else "M"))

    def press(self, row, column, button="left"):
        self.mouse(row, column, BUTTONS[button])

    def release(self, row, column, button="left"):
        self.mouse(row, column, BUTTONS[button], release=True)

    def click(self, row, column, button="left"):
        """A press and a release of a button on one cell."""
        self.press(row, column, button)
        self.release(row, column, button)

    def move(self, row, column):
        """A pointer move without a button (code 35: motion, no button)."""
        self.mouse(row, column, 35)

    def resize(self, rows, columns):
        """Changes the window's size; the program learns it by SIGWINCH."""
        self.screen.resize(rows, columns)
        self.child.setwinsize(rows, columns)

    # --- the end ------------------------------------------------------------------------
    def wait_exit(self, timeout=None):
        """Waits for the program to end; returns its exit code, or minus the signal's number."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while self._pump(0.05):
            if time.monotonic() > deadline:
                raise TerminalTimeout("program did not end; screen:\n%s" % self.screen_text())
        if self.child.isalive():
            self.child.wait()
        self.child.close()
        if self.child.signalstatus is not None:
            self.status = -self.child.signalstatus
        else:
            self.status = self.child.exitstatus
        return self.status

    def output_after_restore(self):
        """What the program wrote after it gave the terminal back (decoded UTF-8)."""
        at = self.raw.rfind(LEAVE_FULL_SCREEN)
        return bytes(self.raw[at + len(LEAVE_FULL_SCREEN):] if at >= 0 else b"").decode("utf-8", "replace")

    def restored(self):
        """True when, after the last time the program switched them on, the full-screen mode was
        left, mouse reporting switched off and the cursor shown again."""
        def last(sequence):
            return self.raw.rfind(sequence)
        return (last(LEAVE_FULL_SCREEN) > last(b"\x1b[?1049h")
                and last(MOUSE_OFF) > last(b"\x1b[?1003h")
                and (last(b"\x1b[?25l") < 0 or last(b"\x1b[?25h") > last(b"\x1b[?25l")))
