"""The Windows build under Wine, for the tests of tests/windows.

`windows_build()` cross-builds the program and the Windows test program into the Windows build
folder (ZEL_WINDOWS_BINARY_DIR, else the POSIX build folder's name with "-windows": build/ gives
build-windows/) and returns that folder; one test file builds at a time. Without the mingw-w64
compiler, its zlib or Wine the calling test is skipped.

`WinePrefix` is a fresh Wine prefix in a temporary folder, made once per test file and shut
down at its end; `env()` gives the environment to run Windows programs in it.
"""

import fcntl
import os
import shutil
import subprocess
import tempfile

import pytest

from zelinstall import Installation

SOURCE = os.environ.get("ZEL_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
COMPILER = "x86_64-w64-mingw32-g++-posix"
ZLIB = "/usr/x86_64-w64-mingw32/lib/libz.a"
TARGETS = ["zel", "zelmail", "console_probe", "zel_windows_tests"]


def build_folder():
    if os.environ.get("ZEL_WINDOWS_BINARY_DIR"):
        return os.environ["ZEL_WINDOWS_BINARY_DIR"]
    posix = os.environ.get("ZEL_BINARY_DIR", os.path.join(SOURCE, "build"))
    return posix.rstrip("/") + "-windows"


def require_tools():
    missing = [tool for tool in (COMPILER, "wine", "ninja", "cmake") if shutil.which(tool) is None]
    if not os.path.exists(ZLIB):
        missing.append("libz-mingw-w64-dev")
    if missing:
        pytest.skip("Windows build not tested: %s not installed (scripts/setup.sh installs "
                    "g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64)" % ", ".join(missing))


def windows_build():
    """Configures (once) and builds the Windows folder; returns its path."""
    require_tools()
    folder = build_folder()
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, ".zel-windows-build.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(folder, "build.ninja")):
            subprocess.run(["cmake", "-S", SOURCE, "-B", folder, "-G", "Ninja",
                            "-DCMAKE_TOOLCHAIN_FILE=%s/cmake/mingw-w64-x86_64.cmake" % SOURCE,
                            "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DZEL_BENCH=OFF",
                            "-DZEL_WERROR=ON"],
                           check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # Only what the tests run: a tool or benchmark of the POSIX side that has no Windows form
        # yet must not stop them.
        built = subprocess.run(["cmake", "--build", folder, "-j%d" % (os.cpu_count() or 2),
                                "--target", *TARGETS],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if built.returncode != 0:
            pytest.fail("Windows build failed:\n" + built.stdout[-6000:])
    return folder


def build_shared_tests(folder):
    """Builds the Windows program of the shared code's tests; the build's output when it fails.

    Those tests belong to the POSIX side and may come to use POSIX on their own; that makes them
    no longer a Windows test, which is reported rather than failing the Windows build."""
    with open(os.path.join(folder, ".zel-windows-build.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        built = subprocess.run(["cmake", "--build", folder, "-j%d" % (os.cpu_count() or 2),
                                "--target", "zel_windows_shared_tests"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return None if built.returncode == 0 else built.stdout[-3000:]


class WinePrefix:
    """A fresh Wine prefix in a temporary folder."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="zel-wine-")
        self.prefix = os.path.join(self.folder, "prefix")
        boot = subprocess.run(["timeout", "180", "wineboot", "--init"], env=self.env(),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if boot.returncode != 0:
            self.close()
            pytest.fail("wineboot failed:\n" + boot.stdout[-3000:])
        subprocess.run(["timeout", "60", "wineserver", "--wait"], env=self.env())

    def env(self, **extra):
        env = dict(os.environ)
        env.update({"WINEPREFIX": self.prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES":
                    "mscoree,mshtml=", "WINEARCH": "win64"})
        env.update(extra)
        return env

    def close(self):
        # Ends this prefix's wineserver (and with it any program left in the prefix).
        subprocess.run(["timeout", "30", "wineserver", "--kill"], env=self.env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.folder, ignore_errors=True)


def windows_path(native):
    """The Windows name of a file of this machine under Wine (drive Z: is the root)."""
    return "Z:" + os.path.abspath(native).replace("/", "\\")


class WindowsInstallation(Installation):
    """A program folder with zel.exe of the Windows build and its settings file."""
    folder_prefix = "zel-win-"
    program_name = "zel.exe"

    def __init__(self, build, **options):
        self.build = build
        super().__init__(**options)

    def program_source(self):
        return os.path.join(self.build, "export", "zel.exe")

    def root_text(self, native):
        return windows_path(native)

    def argv(self, limit=120):
        """The command that runs the program under Wine, with a time limit outside the terminal."""
        return ["timeout", "--foreground", str(limit), "wine", self.program]
