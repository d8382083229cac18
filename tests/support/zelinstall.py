"""A program folder for tests of the real program: the binary, its settings file and, when asked,
a generated data root, all in a fresh temporary folder."""

import os
import shutil
import subprocess
import tempfile

BUILD = os.environ.get("ZEL_BINARY_DIR", os.path.join(os.path.dirname(__file__), "../../build"))
ZEL = os.path.join(BUILD, "export", "zel")
ZELDEMO = os.path.join(BUILD, "tools", "zeldemo")


def system_path(native):
    """The program's own spelling of a native path."""
    return native.replace("/", "\\")


class Installation:
    """The POSIX program; a subclass may install another build's program under another name, with
    its own spelling of the data root."""
    folder_prefix = "zel-run-"
    program_name = "zel"

    def __init__(self, data_root=None, company="Muster Handel GmbH", email=None, settings=True):
        self.folder = tempfile.mkdtemp(prefix=self.folder_prefix)
        self.program = os.path.join(self.folder, self.program_name)
        shutil.copy(self.program_source(), self.program)
        self.data_root = data_root
        if settings:
            self.write_settings(company, email or {})

    def program_source(self):
        return ZEL

    def root_text(self, native):
        return system_path(native)

    def write_settings(self, company, email, datum="01.01.04"):
        root = self.root_text(self.data_root) if self.data_root else ""
        text = ("[EXPORT]\r\nDATEN=%s\r\nDATUM=%s\r\n[FIRMA]\r\nNAME=%s\r\n[EMAIL]\r\n"
                % (root, datum, company))
        text += "".join("%s=%s\r\n" % kv for kv in email.items())
        with open(self.path("zel.ini"), "wb") as f:
            f.write(text.encode("cp850"))

    def generate_data(self, *args):
        """Writes a demo data root below the folder with the generator and points the settings
        at it."""
        self.data_root = os.path.join(self.folder, "wawi")
        subprocess.run([ZELDEMO, "--root", self.data_root, *args], check=True,
                       stdout=subprocess.DEVNULL)
        return self.data_root

    def path(self, name):
        return os.path.join(self.folder, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def log_events(self):
        """The event texts of the program log, without date and time."""
        if not os.path.exists(self.path("zel.log")):
            return []
        lines = self.read("zel.log").decode("cp850").split("\r\n")
        return [line[18:] for line in lines if line]

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
