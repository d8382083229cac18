"""Runs the dbftool of the build (tables read and written through the table engine)."""
import os
import subprocess

import pytest

DBFTOOL = os.path.join(os.environ.get("ZEL_BINARY_DIR", "build"), "tools", "dbftool")


def run_dbftool(*args, stdin=None):
    if not os.path.exists(DBFTOOL):
        pytest.skip("dbftool not built: " + DBFTOOL)
    done = subprocess.run([DBFTOOL, *args], input=stdin, capture_output=True, timeout=30)
    assert done.returncode == 0, done.stderr
    assert done.stderr == b""
    return done.stdout
