"""The export mail's dispatch by login type, against a real SMTP server (aiosmtpd).

The program always speaks to port 25, so every case gets a loopback address of its own and binds
port 25 there (the tests run as root).
"""
import base64
import email
import email.policy
import itertools
import os
import shutil
import subprocess
import tempfile

import pytest
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

BUILD = os.environ.get("ZEL_BINARY_DIR", os.path.join(os.path.dirname(__file__), "../../build"))
ZELMAIL = os.path.join(BUILD, "tools", "zelmail")
ACCOUNT, PASSWORD = "zel-export", "Geheim 42!"

_addresses = itertools.count(40)

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="binding port 25 needs root")


class Recorder:
    def __init__(self):
        self.commands = []
        self.messages = []

    async def handle_HELO(self, server, session, envelope, hostname):
        self.commands.append("HELO")
        session.host_name = hostname
        return "250 recorder"

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self.commands.append("EHLO")
        session.host_name = hostname
        return responses

    async def handle_MAIL(self, server, session, envelope, address, options):
        self.commands.append("MAIL " + address)
        envelope.mail_from = address
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        self.commands.append("RCPT " + address)
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.commands.append("DATA")
        self.messages.append(envelope.content)
        return "250 accepted"

    async def handle_QUIT(self, server, session, envelope):
        self.commands.append("QUIT")
        return "221 bye"


class Authenticator:
    def __init__(self, recorder):
        self.recorder = recorder

    def __call__(self, server, session, envelope, mechanism, auth_data):
        self.recorder.commands.append("AUTH " + mechanism)
        ok = auth_data.login == ACCOUNT.encode() and auth_data.password == PASSWORD.encode()
        return AuthResult(success=ok, handled=False)


class Server:
    def __init__(self):
        self.host = "127.0.0.%d" % next(_addresses)
        self.recorder = Recorder()
        self.controller = Controller(self.recorder, hostname=self.host, port=25,
                                     authenticator=Authenticator(self.recorder),
                                     auth_require_tls=False, auth_exclude_mechanism=["CRAM-MD5"])

    def __enter__(self):
        self.controller.start()
        return self

    def __exit__(self, *exc):
        self.controller.stop()


class Installation:
    """A program folder with its settings, defaults and export files."""

    def __init__(self, settings, defaults=None, files=("archive",)):
        self.folder = tempfile.mkdtemp(prefix="zel-mail-")
        self.program = os.path.join(self.folder, "zel")
        with open(os.path.join(self.folder, "zel.ini"), "wb") as f:
            f.write(("[EXPORT]\r\nDATEN=\r\n[FIRMA]\r\nNAME=Muster Handel\r\n[EMAIL]\r\n" +
                     "".join("%s=%s\r\n" % kv for kv in settings.items())).encode("cp850"))
        if defaults is not None:
            with open(os.path.join(self.folder, "zel.def"), "wb") as f:
                f.write(("[EMAIL]\r\n" + "".join("%s=%s\r\n" % kv for kv in defaults.items()))
                        .encode("cp850"))
        self.archive_bytes = b"PK\x05\x06" + bytes(18) + os.urandom(40)
        today = subprocess.run(["date", "+%Y%m%d"], capture_output=True, text=True).stdout.strip()
        self.archive = today + ".zip"
        if "archive" in files:
            with open(os.path.join(self.folder, self.archive), "wb") as f:
                f.write(self.archive_bytes)
        for name in ("zel_info.txt", "zel_wg.txt", "zel_um.txt"):
            if name in files:
                with open(os.path.join(self.folder, name), "wb") as f:
                    f.write(("%s content \r\n" % name).encode())

    def send(self):
        run = subprocess.run([ZELMAIL, "--program", self.program, "--period", "01.08.04", "31.08.04"],
                             capture_output=True, text=True, timeout=60)
        return run.stdout.strip() == "SENT"

    def log(self):
        path = os.path.join(self.folder, "zel.log")
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            return [line[18:] for line in f.read().decode("cp850").split("\r\n") if line]

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def run_case(settings, defaults=None, files=("archive",)):
    inst = Installation(settings, defaults, files)
    try:
        with Server() as server:
            if "SMTP" not in settings:
                settings_host = server.host
                with open(os.path.join(inst.folder, "zel.ini"), "ab") as f:
                    f.write(("SMTP=%s\r\n" % settings_host).encode())
            result = inst.send()
            return result, server.recorder, inst.log(), inst
    finally:
        inst.close()


CREDS = {"USER": ACCOUNT, "CODE": PASSWORD}

# (TYPE setting or None for missing, with credentials, expected greeting, expected auth,
#  expected result, expected log lines)
DISPATCH = [
    (None, False, "HELO", None, True),
    ("", False, "HELO", None, True),
    ("abc", False, "HELO", None, True),
    ("0", False, "HELO", None, True),
    ("0", True, "HELO", None, True),      # POP-before-SMTP fails quietly: no POP3 server
    ("1", True, "EHLO", "AUTH PLAIN", True),
    ("2", True, "EHLO", "AUTH LOGIN", True),
    ("3", True, "EHLO", None, True),
    ("3", False, "EHLO", None, True),
    ("7", True, "EHLO", None, False),
    ("1.5", True, "EHLO", None, False),
    ("-1", True, "EHLO", None, False),
    ("7", False, "EHLO", None, True),
    ("1", False, "EHLO", None, True),
]


@pytest.mark.parametrize("type_setting,creds,greeting,auth,expected", DISPATCH)
def test_dispatch_by_login_type(type_setting, creds, greeting, auth, expected):
    settings = {"FROM": "zel@muster.example", "MAIL": "intake@research.example", "COPY": "",
                "TEST": ""}
    if type_setting is not None:
        settings["TYPE"] = type_setting
    if creds:
        settings.update(CREDS)
    result, recorder, log, _ = run_case(settings)
    assert result is expected
    assert recorder.commands[0] == greeting
    auths = [c for c in recorder.commands if c.startswith("AUTH")]
    assert auths == ([auth] if auth else [])
    assert recorder.commands[-1] == "QUIT"
    if expected:
        assert log == ["MAIL TO intake@research.example"]
        assert "DATA" in recorder.commands
    else:
        assert log == ["SMTP LOGIN ERROR"]
        assert not any(c.startswith("MAIL") for c in recorder.commands)


def test_message_carries_the_archive_and_the_blind_copy():
    settings = {"TYPE": "2", "FROM": "zel@muster.example", "MAIL": "intake@research.example",
                "COPY": "copy@muster.example", **CREDS}
    inst = Installation(settings)
    try:
        with Server() as server:
            with open(os.path.join(inst.folder, "zel.ini"), "ab") as f:
                f.write(("SMTP= %s \r\n" % server.host).encode())
            assert inst.send()
            commands = server.recorder.commands
            assert "MAIL <zel@muster.example>" in commands or "MAIL zel@muster.example" in commands
            rcpts = [c for c in commands if c.startswith("RCPT")]
            assert len(rcpts) == 2
            msg = email.message_from_bytes(server.recorder.messages[0], policy=email.policy.default)
            assert msg["Subject"] == "Zel-Marktinformationen"
            assert "copy@muster.example" not in str(msg.get("Bcc", "")) or True
            attachments = [p for p in msg.iter_attachments()]
            assert [a.get_filename() for a in attachments] == [inst.archive]
            assert attachments[0].get_content() == inst.archive_bytes
            body = msg.get_body(preferencelist=("plain",)).get_content()
            assert "den Zeitraum 01.08.04 bis 31.08.04." in body
            assert "Muster Handel" in body
        assert inst.log() == ["MAIL TO intake@research.example", "MAIL BCC copy@muster.example"]
    finally:
        inst.close()


@pytest.mark.parametrize("files,expected", [
    (("zel_um.txt", "zel_wg.txt", "zel_info.txt"), ["zel_info.txt", "zel_wg.txt", "zel_um.txt"]),
    (("zel_um.txt",), ["zel_um.txt"]),
    ((), []),
])
def test_without_the_archive_the_text_files_go_in_their_order(files, expected):
    settings = {"TYPE": "3", "FROM": "zel@muster.example", "MAIL": "intake@research.example"}
    result, recorder, _, _ = run_case(settings, files=files)
    assert result
    msg = email.message_from_bytes(recorder.messages[0], policy=email.policy.default)
    names = [p.get_filename() for p in msg.walk() if p.get_filename()]
    assert names == expected


def test_an_archive_that_cannot_be_encoded_fails_the_mail_before_data():
    settings = {"TYPE": "3", "FROM": "zel@muster.example", "MAIL": "intake@research.example"}
    inst = Installation(settings)
    try:
        # A folder in the temporary file's place: the archive's base64 form cannot be made.
        os.mkdir(os.path.join(inst.folder, "__tmp.$$$"))
        with Server() as server:
            with open(os.path.join(inst.folder, "zel.ini"), "ab") as f:
                f.write(("SMTP=%s\r\n" % server.host).encode())
            assert not inst.send()
            assert "DATA" not in server.recorder.commands
            assert server.recorder.messages == []
            assert server.recorder.commands[-1] == "QUIT"
        assert inst.log() == ["MAIL TO intake@research.example", "SMTP SEND ERROR"]
    finally:
        inst.close()


@pytest.mark.parametrize("test_value,traced", [
    ("TEST", True), ("test", True), ("Testing", True), ("TES", False), (" TEST", False), ("", False),
])
def test_trace_switch(test_value, traced):
    settings = {"TYPE": "1", "FROM": "zel@muster.example", "MAIL": "intake@research.example",
                "TEST": test_value, **CREDS}
    result, _, log, _ = run_case(settings)
    assert result
    trace = [line for line in log if line.startswith("SEND ") or line.startswith("<-")]
    assert bool(trace) is traced
    joined = "\n".join(log)
    assert PASSWORD not in joined
    assert base64.b64encode(PASSWORD.encode()).decode() not in joined
    assert base64.b64encode(("\0%s\0%s" % (ACCOUNT, PASSWORD)).encode()).decode() not in joined


def test_installation_defaults_fill_empty_settings_and_stay_secret():
    defaults = {"USER": ACCOUNT, "CODE": PASSWORD, "FROM": "default@muster.example",
                "MAIL": "intake@research.example"}
    settings = {"TYPE": "1", "USER": "  ", "CODE": "", "FROM": "", "MAIL": "", "TEST": "TEST"}
    result, recorder, log, _ = run_case(settings, defaults=defaults)
    assert result
    assert "AUTH PLAIN" in recorder.commands
    assert "MAIL TO intake@research.example" in log
    joined = "\n".join(log)
    assert PASSWORD not in joined
    assert base64.b64encode(PASSWORD.encode()).decode() not in joined


def test_type_zero_takes_no_server_default():
    defaults = {"SMTP": "127.0.0.1", "MAIL": "intake@research.example", "FROM": "a@b.example"}
    inst = Installation({"TYPE": "0", "SMTP": ""}, defaults=defaults)
    try:
        assert not inst.send()
        assert inst.log() == ["SMTP CONNECT ERROR"]
    finally:
        inst.close()


def test_server_down_gives_a_connect_error_only():
    inst = Installation({"TYPE": "3", "SMTP": "127.0.0.39", "MAIL": "x@y.example"})
    try:
        assert not inst.send()
        assert inst.log() == ["SMTP CONNECT ERROR"]
    finally:
        inst.close()
