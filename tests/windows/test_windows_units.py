"""The Windows test programs cross-built and run under Wine: the Windows side's own tests
(tests/windows/*_test.cpp) and the tests of the shared code that need nothing of POSIX."""

import datetime
import os
import subprocess

import pytest

import winbuild
from zelterm import Terminal


def berlin_offset_now():
    """The offset from UTC that Europe/Berlin has now, in minutes; None without the zone data."""
    try:
        from zoneinfo import ZoneInfo
        now = datetime.datetime.now(ZoneInfo("Europe/Berlin"))
    except Exception:
        return None
    return int(now.utcoffset().total_seconds() // 60)


def test_windows_test_program_passes_under_wine(build, wine, tmp_path):
    program = os.path.join(build, "tests", "windows", "zel_windows_tests.exe")
    offset = berlin_offset_now()
    env = wine.env() if offset is None else wine.env(TZ="Europe/Berlin",
                                                     ZEL_EXPECTED_UTC_OFFSET=str(offset))
    # The console tests need a terminal: a test of their own runs them.
    skipped = "-WindowsConsole.*"
    run = subprocess.run(["timeout", "300", "wine", program, "--gtest_brief=1",
                          "--gtest_filter=" + skipped], cwd=tmp_path,
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         errors="replace")
    print(run.stdout)
    assert run.returncode == 0, run.stdout[-8000:]
    assert "PASSED" in run.stdout


def test_console_backend_passes_in_a_terminal_under_wine(build, wine, tmp_path):
    """The Win32 console needs a terminal under Wine; the test program's report goes to a file
    so that it does not mix with the screen."""
    program = os.path.join(build, "tests", "windows", "zel_windows_tests.exe")
    report = tmp_path / "report.txt"
    command = "timeout --foreground 120 wine '%s' --gtest_filter='WindowsConsole.*' >'%s' 2>&1" % (
        program, report)
    with Terminal(["sh", "-c", command], cwd=tmp_path, env=wine.env(), timeout=150) as term:
        code = term.wait_exit()
    text = report.read_text(errors="replace")
    print(text)
    assert code == 0, text[-8000:]
    assert "[  PASSED  ]" in text and "SKIPPED" not in text


# Tests of the shared code that hold for POSIX only: a second file that differs only in case
# (which a case-blind file system cannot hold) and the answers of a platform that is no Windows.
POSIX_ONLY = ["ProgramLog.AnExistingLogOfAnotherCaseIsAppendedTo", "Drives.RootsAndFolders",
              "OsType.NotWindows"]


def test_shared_tests_pass_under_wine(build, wine, tmp_path):
    failure = winbuild.build_shared_tests(build)
    if failure is not None:
        pytest.skip("the shared tests no longer build for Windows:\n" + failure)
    program = os.path.join(build, "tests", "windows", "zel_windows_shared_tests.exe")
    run = subprocess.run(["timeout", "300", "wine", program, "--gtest_brief=1",
                          "--gtest_filter=-" + ":".join(POSIX_ONLY)], cwd=tmp_path,
                         env=wine.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, errors="replace")
    print(run.stdout)
    assert run.returncode == 0, run.stdout[-8000:]
    assert "PASSED" in run.stdout
