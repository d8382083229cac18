"""Fixtures of the Windows tests: the cross-built program and a fresh Wine prefix, each made
once per test file."""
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
