"""The Windows test program (tests/windows/*_test.cpp and the portable tests of the shared code)
cross-built and run under Wine."""

import datetime
import os
import subprocess

import pytest

import winbuild


@pytest.fixture(scope="module")
def build():
    return winbuild.windows_build()


@pytest.fixture(scope="module")
def wine():
    prefix = winbuild.WinePrefix()
    yield prefix
    prefix.close()


def berlin_offset_now():
    """The offset from UTC that Europe/Berlin has now, in minutes."""
    from zoneinfo import ZoneInfo
    now = datetime.datetime.now(ZoneInfo("Europe/Berlin"))
    return int(now.utcoffset().total_seconds() // 60)


def test_windows_test_program_passes_under_wine(build, wine, tmp_path):
    program = os.path.join(build, "tests", "windows", "zel_windows_tests.exe")
    env = wine.env(TZ="Europe/Berlin", ZEL_EXPECTED_UTC_OFFSET=str(berlin_offset_now()))
    # Of the shared tests, one looks for a second file that differs only in case, which a
    # case-blind file system cannot hold.
    skipped = "-ProgramLog.AnExistingLogOfAnotherCaseIsAppendedTo"
    run = subprocess.run(["timeout", "300", "wine", program, "--gtest_brief=1",
                          "--gtest_filter=" + skipped], cwd=tmp_path,
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         errors="replace")
    print(run.stdout)
    assert run.returncode == 0, run.stdout[-8000:]
    assert "PASSED" in run.stdout
