"""The engine's record and append locks as another program sees them: a second process taking
classic POSIX byte-range locks (as a Clipper-compatible runtime does) at the Clipper offsets."""
import fcntl
import os
import subprocess

import pytest

from dbftool import DBFTOOL, run_dbftool

LOCK_BASE = 1_000_000_000


@pytest.fixture
def table(tmp_path):
    path = tmp_path / "locks.dbf"
    run_dbftool("create", str(path), "NAME:C:10:0,QTY:N:5:0", stdin=b"A\t1\nB\t2\nC\t3\n")
    return path


def lock(fd, offset, exclusive=True, wait=False):
    flags = (fcntl.LOCK_EX if exclusive else fcntl.LOCK_SH) | (0 if wait else fcntl.LOCK_NB)
    fcntl.lockf(fd, flags, 1, LOCK_BASE + offset, os.SEEK_SET)


def unlock(fd, offset):
    fcntl.lockf(fd, fcntl.LOCK_UN, 1, LOCK_BASE + offset, os.SEEK_SET)


def engine_lock(path, recno):
    proc = subprocess.Popen([DBFTOOL, "lock", str(path), str(recno)], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    answer = proc.stdout.readline().strip()
    return proc, answer


def test_a_record_locked_by_another_program_is_refused(table):
    fd = os.open(table, os.O_RDWR)
    try:
        lock(fd, 1)
        proc, answer = engine_lock(table, 1)
        proc.communicate(b"\n", timeout=10)
        assert answer == b"refused"
        proc, answer = engine_lock(table, 2)
        proc.communicate(b"\n", timeout=10)
        assert answer == b"locked"
    finally:
        os.close(fd)


def test_the_engines_record_lock_stops_another_program(table):
    proc, answer = engine_lock(table, 3)
    fd = os.open(table, os.O_RDWR)
    try:
        assert answer == b"locked"
        with pytest.raises(OSError):
            lock(fd, 3)
        lock(fd, 2)  # other records stay free
        unlock(fd, 2)
        proc.communicate(b"\n", timeout=10)
        lock(fd, 3)  # released when the engine let go
    finally:
        os.close(fd)


def test_an_append_waits_for_the_append_lock(table):
    fd = os.open(table, os.O_RDWR)
    try:
        lock(fd, 0)
        proc = subprocess.Popen([DBFTOOL, "append", str(table)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        with pytest.raises(subprocess.TimeoutExpired):
            proc.wait(timeout=0.3)  # cannot finish while the lock is held
        unlock(fd, 0)
        out, err = proc.communicate(timeout=10)
        assert err == b"" and out.strip() == b"4"
    finally:
        os.close(fd)
    raw = table.read_bytes()
    assert int.from_bytes(raw[4:8], "little") == 4
