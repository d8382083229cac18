"""zel.exe of the Windows build in a pseudo-terminal under Wine: the start without a settings
file, the run without data, the screen the Win32 console shows."""

import os
import subprocess

import pytest

import winbuild
from zelterm import Terminal


@pytest.fixture(scope="module")
def build():
    return winbuild.windows_build()


@pytest.fixture(scope="module")
def wine():
    prefix = winbuild.WinePrefix()
    yield prefix
    prefix.close()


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


def test_esc_closes_the_alert_as_well(build, wine):
    with winbuild.WindowsInstallation(build) as inst:
        with Terminal(inst.argv(), cwd=inst.folder, env=wine.env(), timeout=60) as term:
            term.wait_for_text("Daten nicht gefunden...")
            term.key("esc")
            assert term.wait_exit() == 0
        assert inst.log_events() == ["START", "ENDE"]
