"""The temporary file "__tmp.$$$" through which an attachment's base64 form is made, when a file
or folder of that name is already in the program's folder and may belong to someone else. The
mail goes with this run's archive or not at all (aiosmtpd receives nothing, DATA is never sent).
"""
import base64
import email
import email.policy
import os
import shutil
import tempfile
from pathlib import Path

import pytest

from conftest import MAILPROBE, Probe

STALE = b"STALE"
ARCHIVE = "20240505.zip"

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="running the probe as another user "
                                "needs root")


def write_stale_file(folder):
    path = folder / "__tmp.$$$"
    path.write_bytes(STALE)
    os.chmod(path, 0o444)


def make_stale_folder(folder):
    (folder / "__tmp.$$$").mkdir()


# (case, folder mode, folder owned by nobody, what lies there, run as nobody, attachment, sent)
CASES = [
    # Another user's read-only file in a folder the running user may write: it is removed and
    # the archive's own form goes out.
    ("read-only file of root", 0o755, True, write_stale_file, True, ARCHIVE, True),
    # In a sticky folder the running user cannot remove root's file: no form can be made.
    ("file of root in a sticky folder", 0o1777, False, write_stale_file, True, ARCHIVE, False),
    ("folder of that name", 0o755, False, make_stale_folder, False, ARCHIVE, False),
    # A text part is the file's bytes and needs no temporary file.
    ("folder of that name, text file", 0o755, False, make_stale_folder, False, "zel_um.txt", True),
]


@pytest.mark.parametrize("case,mode,owned,stale,as_nobody,attachment,sent", CASES,
                         ids=[c[0] for c in CASES])
def test_stale_temporary_file_never_goes_out(smtp_server, case, mode, owned, stale, as_nobody,
                                             attachment, sent):
    folder = Path(tempfile.mkdtemp(prefix="zel-tmpfile-"))
    # The build tree may lie in a folder that only root may enter: the other user runs a copy.
    tools = Path(tempfile.mkdtemp(prefix="zel-probe-"))
    try:
        os.chmod(tools, 0o755)
        binary = tools / MAILPROBE.name
        shutil.copy2(MAILPROBE, binary)
        os.chmod(binary, 0o755)
        content = os.urandom(3000)
        (folder / attachment).write_bytes(content)
        os.chmod(folder / attachment, 0o644)
        stale(folder)
        if owned:
            os.chown(folder, 65534, 65534)
        os.chmod(folder, mode)
        user = {"user": "nobody", "group": "nogroup", "extra_groups": []} if as_nobody else {}
        probe = Probe(folder, binary)
        result = probe.run(
            "smtp", "--host", smtp_server.hostname, "--port", smtp_server.port, "--type", 3,
            "--debug", "--from", "", "a@b.example", "--to", "", "c@d.example",
            "--subject", "s", "--attach", folder / attachment, "connect", "send", "close",
            timeout=10, **user)
        assert result.result("send") == int(sent)
        envelopes = smtp_server.handler_state.envelopes
        trace = probe.trace_events()
        if sent:
            (envelope,) = envelopes
            message = email.message_from_bytes(envelope.original_content,
                                               policy=email.policy.default)
            (part,) = [p for p in message.walk() if p.get_filename()]
            assert part.get_payload(decode=True) == content
            assert base64.b64encode(STALE) not in envelope.original_content
        else:
            assert envelopes == []
            assert b"SEND DATA" not in trace
            assert trace[-2:] == [b"SEND QUIT", b"<-221 Bye"]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(tools, ignore_errors=True)
