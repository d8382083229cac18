"""The terminal console in a real pseudo-terminal, through the console_probe tool."""

import os
import signal

import pytest

from zelterm import Terminal

PROBE = os.path.join(os.environ.get("ZEL_BINARY_DIR", "build"), "tools", "console_probe")


@pytest.fixture
def probe(tmp_path):
    if not os.path.exists(PROBE):
        pytest.fail("console_probe not built: %s" % PROBE)
    terminals = []

    def start(**kwargs):
        term = Terminal([PROBE], cwd=str(tmp_path), timeout=10, **kwargs)
        terminals.append(term)
        return term

    yield start
    for term in terminals:
        term.close()


def finish(term):
    """Walks the probe to its end by keys: leave the event phase, close both alerts, Esc the form."""
    term.type("q")
    term.wait_for_text("Erste Meldung")
    term.key("esc")
    term.wait_for_text("Zweite Meldung")
    term.key("esc")
    term.wait_for_text("Antwort 2")
    term.key("esc")
    assert term.wait_exit() == 0
    assert term.restored()


def test_glyphs_and_colours_as_the_user_sees_them(probe):
    term = probe()
    term.wait_for_text("BEREIT")
    assert term.row(0) == "\u2554" + "\u2550" * 78 + "\u2557"
    assert term.row(24) == "\u255a" + "\u2550" * 78 + "\u255d"
    assert "Umlaute: \u00c4\u00d6\u00dc \u00e4\u00f6\u00fc \u00df" in term.row(2)
    assert "Schatten: \u2591\u2592\u2593\u2588" in term.row(3)
    assert "Rahmen: \u250c\u2500\u2510\u2502\u2514\u2518" in term.row(4)

    def colours(row, column):
        c = term.cell(row, column)
        return c.fg, c.bg, c.bold

    assert colours(23, 2) == ("brightwhite", "blue", False)  # W/B+
    assert colours(0, 0) == ("brightwhite", "blue", False)
    assert colours(5, 2) == ("brightbrown", "blue", False)   # GR+/B: yellow
    assert colours(5, 20) == ("black", "white", False)       # N/W
    assert colours(5, 40) == ("red", "green", False)         # R/G
    assert term.screen.cursor.hidden                      # cursor switched off
    finish(term)


def test_keys_and_mouse_reach_the_program(probe):
    term = probe()
    term.wait_for_text("BEREIT")
    expected = []
    count = 0

    def step(action, *codes):
        """Runs an action and waits until its events are in; the row shows only the last of a
        burst, the whole list comes at the end."""
        nonlocal count
        action()
        count += len(codes)
        expected.extend(codes)
        term.wait_for_text("Ereignis %d: %s " % (count, codes[-1]), row=20)

    for name, code in [("enter", 13), ("esc", 27), ("tab", 9), ("shift-tab", 271), ("up", 5),
                       ("down", 24), ("left", 19), ("right", 4), ("pgup", 18), ("pgdn", 3),
                       ("home", 1), ("end", 6), ("ins", 22), ("del", 7), ("backspace", 8),
                       ("ctrl-w", 23)]:
        step(lambda: term.key(name), str(code))
    for text, code in [("J", 74), ("n", 110), ("7", 55), (" ", 32),
                       ("\u00e4", 0x84), ("\u00dc", 0x9a), ("\u00df", 0xe1)]:
        step(lambda: term.type(text), str(code))

    step(lambda: term.click(10, 20), "1002 10,20", "1003 10,20")
    step(lambda: term.click(3, 4, "right"), "1004 3,4", "1005 3,4")
    step(lambda: term.move(5, 6), "1001 5,6")
    step(lambda: (term.click(12, 30), term.click(12, 30)),
         "1002 12,30", "1003 12,30", "1006 12,30", "1003 12,30")
    step(lambda: (term.click(12, 31, "right"), term.click(12, 31, "right")),
         "1004 12,31", "1005 12,31", "1007 12,31", "1005 12,31")

    finish(term)
    assert "events=%s " % ";".join(expected) in term.output_after_restore()


def test_alerts_and_date_form(probe):
    term = probe()
    term.wait_for_text("BEREIT")
    term.type("q")
    term.wait_for_text(" Ok ")
    row, column = term.find(" Ok ")
    assert (term.cell(row, column + 1).fg, term.cell(row, column + 1).bg) == ("brightwhite", "blue")
    assert (term.cell(row - 2, column).fg, term.cell(row - 2, column).bg) == ("brightwhite", "red")
    term.click(row, column + 1)                        # on the button: chosen
    term.wait_for_text("Zweite Meldung")
    term.wait_for_text(" Ok ")
    term.click(2, 2)                                   # elsewhere: closed
    term.wait_for_text("Antwort 2: zu")
    assert "Antwort 1: Ok" in term.row(21)
    assert "Erste Meldung" not in term.screen_text()   # the screen under the box is back
    assert "Umlaute" in term.row(2)

    term.wait_for_text("01.07.04", row=10)
    term.wait_until(lambda: term.cursor() == (10, 32), what="cursor in the first field")
    assert not term.screen.cursor.hidden
    assert (term.cell(10, 32).fg, term.cell(10, 32).bg) == ("black", "white")
    term.type("310204")                                # invalid: the focus stays
    term.wait_for_text("31.02.04", row=10)
    term.wait_until(lambda: term.cursor() == (10, 32), what="cursor back at the field's start")
    term.type("150804")
    term.wait_until(lambda: term.cursor() == (10, 47), what="cursor in the second field")
    term.type("200860")                                # past the end of the last field: done
    assert term.wait_exit() == 0
    assert term.restored()
    assert "alerts=1,0 exit=last von=15.08.04 bis=20.08.60" in term.output_after_restore()


def test_small_window_waits_for_a_larger_one(probe):
    term = probe(rows=20, columns=70)
    term.wait_for_text("mindestens 80 x 25")
    assert "BEREIT" not in term.screen_text()
    term.type("q")                                      # not for the program while too small
    term.resize(25, 80)
    term.wait_for_text("BEREIT")
    assert "Schatten: \u2591\u2592\u2593\u2588" in term.row(3)
    term.resize(24, 80)
    term.wait_for_text("mindestens 80 x 25")
    term.resize(30, 100)                                # larger is fine: drawn top left
    term.wait_for_text("BEREIT")
    assert term.row(0).startswith("\u2554" + "\u2550" * 78 + "\u2557")
    term.key("enter")
    term.wait_for_text("Ereignis 1: 13 ", row=20)       # the "q" never arrived
    finish(term)


@pytest.mark.parametrize("key, status", [("x", 3), ("e", 1)])
def test_terminal_restored_on_exit_and_error_exit(probe, tmp_path, key, status):
    term = probe()
    term.wait_for_text("BEREIT")
    term.type(key)
    assert term.wait_exit() == status
    assert term.restored()
    if key == "e":
        assert (tmp_path / "error.log").exists()


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP])
def test_terminal_restored_on_signal(probe, sig):
    term = probe()
    term.wait_for_text("BEREIT")
    term.child.kill(sig)
    assert term.wait_exit() == -sig
    assert term.restored()
