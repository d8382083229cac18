"""Servers for the mail clients' tests: aiosmtpd and Dovecot started on a loopback address of
their own, a scripted server for what real servers rarely do, and the mailprobe runner."""
import grp
import os
import pwd
import random
import shutil
import socket
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import pytest

BINARY_DIR = Path(os.environ.get("ZEL_BINARY_DIR", "build"))
MAILPROBE = BINARY_DIR / "tools" / "mailprobe"

# Short limits keep the misbehaving-server cases fast; the clients' own limit is ten seconds.
SHORT_TIMEOUT_MS = 400


def loopback_address():
    """A random address of 127/8, so that servers of parallel tests never meet."""
    return "127.%d.%d.%d" % (random.randint(1, 254), random.randint(0, 254), random.randint(2, 254))


def free_port(host):
    with socket.socket() as s:
        s.bind((host, 0))
        return s.getsockname()[1]


# ---------------------------------------------------------------------------------- mailprobe


class ProbeResult:
    """What mailprobe printed: step results in order and the texts that came with them."""

    def __init__(self, out):
        self.raw = out
        self.steps = []  # (name, value) with value an int result or bytes for a text
        self.lists = {}
        i = 0
        while i < len(out):
            nl = out.index(b"\n", i)
            head = out[i:nl].decode("latin-1")
            name, _, value = head.partition(" ")
            i = nl + 1
            if name in ("return", "message", "header", "text"):
                n = int(value)
                self.steps.append((name, out[i:i + n]))
                i += n + 1
            elif name in ("list", "list-subjects"):
                rows = []
                for _ in range(int(value)):
                    nl = out.index(b"\n", i)
                    rows.append(out[i:nl].split(b"\t"))
                    i = nl + 1
                self.steps.append((name, rows))
            else:
                self.steps.append((name, int(value)))

    def result(self, name, nth=0):
        return [v for n, v in self.steps if n == name][nth]

    def returns(self):
        return [v for n, v in self.steps if n == "return"]


class Probe:
    """Runs mailprobe with a program folder of its own (trace file and temporary file)."""

    def __init__(self, folder, binary=MAILPROBE):
        self.folder = Path(folder)
        self.program = self.folder / "ZEL.EXE"
        self.binary = Path(binary)

    def run(self, mode, *args, timeout=30, **popen):
        """Runs one mailprobe; `popen` goes to subprocess.run (user= and group= to run it as
        another user)."""
        cmd = [str(self.binary), "--program", str(self.program), mode]
        cmd += [a if isinstance(a, bytes) else str(a) for a in args]
        started = time.monotonic()
        done = subprocess.run(cmd, capture_output=True, timeout=timeout, cwd=self.folder,
                              **popen)
        self.elapsed = time.monotonic() - started
        assert done.returncode == 0, done.stderr
        return ProbeResult(done.stdout)

    def trace(self):
        log = self.folder / "zel.log"
        return log.read_bytes() if log.exists() else b""

    def trace_events(self):
        """The event texts of the trace lines (date and time cut off)."""
        return [line[18:] for line in self.trace().split(b"\r\n") if line]


@pytest.fixture
def probe(tmp_path):
    if not MAILPROBE.exists():
        pytest.fail("mailprobe not built: %s" % MAILPROBE)
    return Probe(tmp_path)


# ---------------------------------------------------------------------------------- aiosmtpd


class RecordingHandler:
    def __init__(self):
        self.envelopes = []
        self.helos = []

    async def handle_HELO(self, server, session, envelope, hostname):
        self.helos.append(("HELO", hostname))
        session.host_name = hostname
        return "250 %s" % server.hostname

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self.helos.append(("EHLO", hostname))
        session.host_name = hostname
        return responses

    async def handle_DATA(self, server, session, envelope):
        self.envelopes.append(envelope)
        return "250 OK queued"


SMTP_USER = "zel-market"
SMTP_PASSWORD = "s3cr=t!Pw"


class Authenticator:
    """Accepts one account and refuses every other."""

    def __init__(self):
        self.attempts = []

    def __call__(self, server, session, envelope, mechanism, auth_data):
        from aiosmtpd.smtp import AuthResult, LoginPassword

        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == SMTP_USER.encode()
              and auth_data.password == SMTP_PASSWORD.encode())
        self.attempts.append((mechanism, ok))
        return AuthResult(success=ok, handled=False)


@pytest.fixture
def smtp_server():
    from aiosmtpd.controller import Controller

    host = loopback_address()
    handler = RecordingHandler()
    auth = Authenticator()
    controller = Controller(handler, hostname=host, port=free_port(host), authenticator=auth,
                            auth_require_tls=False, auth_required=False,
                            data_size_limit=64 * 1024 * 1024)
    controller.start()
    controller.handler_state = handler
    controller.auth_state = auth
    try:
        yield controller
    finally:
        controller.stop()


# ---------------------------------------------------------------------------------- Dovecot

POP3_USER = "zelpop"
POP3_PASSWORD = "pop-Secret9"

# Two messages: the second has an empty line inside its body and a line that begins with a dot.
MAILDIR_MESSAGES = [
    b"From: a@example.org\r\nTo: zelpop@example.org\r\nSubject: Erste Nachricht\r\n\r\nHallo.\r\n",
    b"From: b@example.org\r\nSubject: Zweite\r\nX-Extra: 1\r\n\r\nZeile eins\r\n\r\n.punkt\r\n"
    b"..zwei\r\nEnde\r\n",
]

DOVECOT_CONF = """\
protocols = pop3
listen = {host}
base_dir = {root}/run
state_dir = {root}/state
instance_name = zel-test-{port}
log_path = {root}/dovecot.log
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain
auth_failure_delay = 0
mail_location = maildir:{root}/mail/%u/Maildir
default_internal_user = {internal}
default_internal_group = {internal_group}
default_login_user = {login}
first_valid_uid = 0
passdb {{
  driver = passwd-file
  args = scheme=PLAIN {root}/passwd
}}
userdb {{
  driver = static
  args = uid={mail_uid} gid={mail_gid} home={root}/mail/%u
}}
service pop3-login {{
  chroot =
  inet_listener pop3 {{
    address = {host}
    port = {port}
  }}
  inet_listener pop3s {{
    port = 0
  }}
}}
service anvil {{
  chroot =
}}
"""


class Dovecot:
    def __init__(self, host, port):
        self.host = host
        self.port = port
        self.root = Path(tempfile.mkdtemp(prefix="zel-dovecot-", dir="/tmp"))
        if os.getuid() == 0:
            # Dovecot's login processes refuse to run as root.
            internal, login = "dovecot", "dovenull"
        else:
            internal = login = pwd.getpwuid(os.getuid()).pw_name
        mail_user = pwd.getpwnam(internal)
        self.mail_ids = (mail_user.pw_uid, mail_user.pw_gid)
        self.generation = 0
        os.chmod(self.root, 0o755)
        self.maildir = self.root / "mail" / POP3_USER / "Maildir"
        for sub in ("cur", "new", "tmp"):
            (self.maildir / sub).mkdir(parents=True)
        self.reset_maildir()
        (self.root / "passwd").write_text("%s:{PLAIN}%s\n" % (POP3_USER, POP3_PASSWORD))
        conf = self.root / "dovecot.conf"
        conf.write_text(DOVECOT_CONF.format(
            host=host, port=port, root=self.root, internal=internal,
            internal_group="dovecot" if os.getuid() == 0 else grp.getgrgid(os.getgid()).gr_name,
            login=login,
            mail_uid=mail_user.pw_uid, mail_gid=mail_user.pw_gid))
        self.process = subprocess.Popen(["dovecot", "-F", "-c", str(conf)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self._wait_ready()

    def _wait_ready(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                break
            try:
                with socket.create_connection((self.host, self.port), timeout=1) as s:
                    if s.recv(100).startswith(b"+OK"):
                        return
            except OSError:
                time.sleep(0.1)
        self.stop()
        raise RuntimeError("Dovecot did not start: %s" % self.log())

    def reset_maildir(self):
        """The two messages anew, under new names, whatever an earlier test deleted."""
        for old in (self.maildir / "cur").iterdir():
            old.unlink()
        self.generation += 1
        for n, message in enumerate(MAILDIR_MESSAGES, start=1):
            name = "%d%02d.zeltest:2,S" % (self.generation, n)
            (self.maildir / "cur" / name).write_bytes(message)
        for path in [self.root / "mail"] + list((self.root / "mail").rglob("*")):
            os.chown(path, *self.mail_ids)

    def log(self):
        log = self.root / "dovecot.log"
        return log.read_text(errors="replace") if log.exists() else ""

    def messages_left(self):
        cur = self.root / "mail" / POP3_USER / "Maildir" / "cur"
        return len(list(cur.iterdir()))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def start_dovecot(host, port):
    if shutil.which("dovecot") is None:
        pytest.skip("dovecot-pop3d is not installed")
    return Dovecot(host, port)


@pytest.fixture(scope="module")
def dovecot_server():
    host = loopback_address()
    server = start_dovecot(host, free_port(host))
    try:
        yield server
    finally:
        server.stop()


@pytest.fixture
def dovecot(dovecot_server):
    """The module's Dovecot with its two messages in place."""
    dovecot_server.reset_maildir()
    return dovecot_server


# ---------------------------------------------------------------------------------- scripted


class ScriptedServer:
    """A TCP server that plays a script against the one client that connects.

    Steps: ("send", bytes); ("line",) reads one line and records it; ("data",) reads up to the
    line "." and records the whole; ("slow data", bytes per second) does the same at that pace;
    ("sleep", seconds); ("close",) closes the connection; ("drain",) reads until the client
    closes.
    """

    def __init__(self, script, host=None, port=None):
        self.host = host or loopback_address()
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((self.host, port or 0))
        self.port = self.listener.getsockname()[1]
        self.listener.listen(1)
        self.listener.settimeout(20)
        self.script = script
        self.received = []
        self.error = None
        self.finished = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        try:
            conn, _ = self.listener.accept()
        except OSError as e:
            self.error = e
            self.finished.set()
            return
        conn.settimeout(20)
        buffer = b""

        def read_until(marker, pace=None):
            nonlocal buffer
            started = time.monotonic()
            taken = 0
            while marker not in buffer:
                chunk = conn.recv(65536)
                if not chunk:
                    raise EOFError(buffer)
                buffer += chunk
                taken += len(chunk)
                if pace:
                    time.sleep(max(0.0, started + taken / pace - time.monotonic()))
            end = buffer.index(marker) + len(marker)
            got, buffer = buffer[:end], buffer[end:]
            return got

        try:
            for step in self.script:
                kind = step[0]
                if kind == "send":
                    conn.sendall(step[1])
                elif kind == "line":
                    self.received.append(read_until(b"\n"))
                elif kind == "data":
                    self.received.append(read_until(b"\r\n.\r\n"))
                elif kind == "slow data":
                    self.received.append(read_until(b"\r\n.\r\n", pace=step[1]))
                elif kind == "sleep":
                    time.sleep(step[1])
                elif kind == "close":
                    break
                elif kind == "drain":
                    while conn.recv(65536):
                        pass
        except (OSError, EOFError) as e:
            self.error = e
        finally:
            conn.close()
            self.listener.close()
            self.finished.set()

    def commands(self):
        return [r for r in self.received]


@pytest.fixture
def scripted():
    servers = []

    def make(script, **kwargs):
        server = ScriptedServer(script, **kwargs)
        servers.append(server)
        return server

    yield make
    for server in servers:
        server.finished.wait(5)
