"""zel.exe of the Windows build in a pseudo-terminal under Wine: the start without a settings
file, the run without data, the screen the Win32 console shows, a runtime error without console
input."""

import os
import subprocess

import pytest

import winbuild
from zelinstall import Installation, ZELDEMO
from zelterm import Terminal


def test_without_its_settings_file_the_program_ends_at_once_without_a_trace(build, wine):
    with winbuild.WindowsInstallation(build, settings=False) as inst:
        run = subprocess.run(inst.argv(60), cwd=inst.folder, env=wine.env(),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
        assert run.returncode == 0
        assert sorted(os.listdir(inst.folder)) == ["zel.exe"]


def test_without_data_the_console_shows_the_screen_and_daten_nicht_gefunden(build, wine):
    with winbuild.WindowsInstallation(build) as inst:
        inst.write_settings("Muster Handel GmbH", {}, datum="01.11.26")
        with Terminal(inst.argv(), cwd=inst.folder, env=wine.env(), timeout=60) as term:
            term.wait_for_text("Daten nicht gefunden...")
            # The frame and the lines of the start screen, in the box characters of code page
            # 850 as the console shows them.
            assert term.row(0).startswith("\u2554\u2550")
            assert term.row(1).startswith("\u2551 WINDOWS ")
            assert "ZEL STATISTIK" in term.screen_text()
            assert term.row(23).startswith("\u2551 LOKALSTATION ")
            assert "MUSTER HANDEL GMBH" in term.row(23)
            # The alert's colours: bright white on red.
            r, c = term.find("Daten nicht gefunden...")
            cell = term.cell(r, c)
            assert cell.fg in ("brightwhite", "white", "ffffff") and cell.bg == "red"
            term.key("enter")
            assert term.wait_exit() == 0
        assert inst.log_events() == ["START", "ENDE"]
        log = inst.read("zel.log")
        assert log.endswith(b"\r\n") and log.count(b"\r\n") == 2
        # No export ran, so the settings file keeps its date.
        assert b"DATUM=01.11.26\r\n" in inst.read("zel.ini")
        names = set(os.listdir(inst.folder))
        assert "zel.log" in names and "zel_um.dbf" not in names


@pytest.mark.skipif(not os.path.exists(ZELDEMO), reason="data generator not built")
def test_a_runtime_error_without_console_input_quits_with_the_error_report(build, wine):
    with Installation(settings=False) as maker:
        root = maker.generate_data()
        index = os.path.join(root, "INDEX")
        os.remove(os.path.join(index, [n for n in os.listdir(index)
                                       if n.lower() == "ap1001.ntx"][0]))
        with winbuild.WindowsInstallation(build, data_root=root) as inst:
            run = subprocess.run(inst.argv(60), cwd=inst.folder, env=wine.env(),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT)
            assert run.returncode == 1, run.stdout[-2000:]
            assert b"AP1001" in inst.read("error.log").upper()
            assert inst.log_events() == ["START"]


def test_esc_closes_the_alert_as_well(build, wine):
    with winbuild.WindowsInstallation(build) as inst:
        with Terminal(inst.argv(), cwd=inst.folder, env=wine.env(), timeout=60) as term:
            term.wait_for_text("Daten nicht gefunden...")
            term.key("esc")
            assert term.wait_exit() == 0
        assert inst.log_events() == ["START", "ENDE"]


def probe_command(build, folder):
    """console_probe.exe of the Windows build; its one line of report goes to a file."""
    program = os.path.join(build, "tools", "console_probe.exe")
    return ["sh", "-c", "timeout --foreground 60 wine '%s' >'%s'" % (
        program, os.path.join(folder, "report.txt"))]


def test_keys_from_the_terminal_reach_the_program_as_their_codes(build, wine, tmp_path):
    with Terminal(probe_command(build, tmp_path), cwd=tmp_path, env=wine.env(),
                  timeout=60) as term:
        term.wait_for_text("BEREIT")
        assert term.row(2).startswith("\u2551 Umlaute: \u00c4\u00d6\u00dc \u00e4\u00f6\u00fc \u00df")
        assert term.row(3).startswith("\u2551 Schatten: \u2591\u2592\u2593\u2588")
        yellow = term.cell(5, 2)
        assert (yellow.fg, yellow.bg) in (("brightbrown", "blue"), ("yellow", "blue"))
        count = 0
        for name in ("up", "down", "left", "right", "home", "end", "pgup", "pgdn", "ins", "del",
                     "backspace", "tab", "shift-tab", "enter", "esc", "ctrl-w"):
            term.key(name)
            count += 1
            term.wait_for_text("Ereignis %d:" % count, row=20)
        for text in ("\u00e4", "J"):
            term.type(text)
            count += 1
            term.wait_for_text("Ereignis %d:" % count, row=20)
        term.type("q")
        term.wait_for_text("Erste Meldung")
        term.key("enter")
        term.wait_for_text("Zweite Meldung")
        term.key("esc")
        term.wait_for_text("Antwort 2: zu", row=21)
        term.key("enter")
        term.key("enter")
        assert term.wait_exit() == 0
    report = (tmp_path / "report.txt").read_bytes()
    assert report == (b"events=5;24;19;4;1;6;18;3;22;7;8;9;271;13;27;23;132;74 alerts=1,0 "
                      b"exit=last von=01.07.04 bis=31.07.04\r\n")


@pytest.mark.parametrize("key, status", [("x", 3), ("e", 1)])
def test_the_error_exit_writes_its_report_and_ends_with_its_code(build, wine, tmp_path, key,
                                                                 status):
    with Terminal(probe_command(build, tmp_path), cwd=tmp_path, env=wine.env(),
                  timeout=60) as term:
        term.wait_for_text("BEREIT")
        term.type(key)
        assert term.wait_exit() == status
    assert (tmp_path / "error.log").exists() == (key == "e")
    if key == "e":
        assert b"Probe error" in (tmp_path / "error.log").read_bytes()
