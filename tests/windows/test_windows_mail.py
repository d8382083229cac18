"""The export mail of the Windows build under Wine (zelmail.exe, the dispatch outside the
program): the SMTP road through Windows Sockets to aiosmtpd on a loopback address and port 25,
and the Outlook road, which ends in its alert since Wine has no Outlook."""

import datetime
import email
import email.policy
import os
import random
import shutil
import subprocess
import tempfile

import pytest

import winbuild
from zelterm import Terminal

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="binding port 25 needs root")


class Received:
    def __init__(self):
        self.messages = []

    async def handle_DATA(self, server, session, envelope):
        self.messages.append((envelope.mail_from, list(envelope.rcpt_tos), envelope.content))
        return "250 OK"


class MailFolder:
    """A program folder with settings and a dated archive, as the export leaves it."""

    def __init__(self, settings):
        self.folder = tempfile.mkdtemp(prefix="zel-winmail-")
        self.program = os.path.join(self.folder, "zel.exe")
        with open(os.path.join(self.folder, "zel.ini"), "wb") as f:
            f.write(("[EXPORT]\r\nDATEN=\r\n[FIRMA]\r\nNAME=Muster Handel\r\n[EMAIL]\r\n" +
                     "".join("%s=%s\r\n" % kv for kv in settings.items())).encode("cp850"))
        self.archive = datetime.date.today().strftime("%Y%m%d.zip")
        self.archive_bytes = b"PK\x05\x06" + bytes(18) + os.urandom(300)
        with open(os.path.join(self.folder, self.archive), "wb") as f:
            f.write(self.archive_bytes)

    def argv(self, build):
        return ["timeout", "--foreground", "120", "wine",
                os.path.join(build, "tools", "zelmail.exe"), "--program",
                winbuild.windows_path(self.program), "--period", "01.08.04", "31.08.04"]

    def log(self):
        path = os.path.join(self.folder, "zel.log")
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            return [line[18:] for line in f.read().decode("cp850").split("\r\n") if line]

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def test_smtp_road_sends_the_archive_through_windows_sockets(build, wine):
    from aiosmtpd.controller import Controller
    host = "127.%d.%d.%d" % (random.randint(1, 254), random.randint(0, 254), random.randint(2, 254))
    received = Received()
    controller = Controller(received, hostname=host, port=25)
    controller.start()
    mail = MailFolder({"SMTP": host, "TYPE": "3", "FROM": "zel@muster.example",
                       "MAIL": "intake@research.example", "TEST": "test"})
    try:
        run = subprocess.run(mail.argv(build), cwd=mail.folder, env=wine.env(),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=150)
        assert run.stdout.strip().endswith(b"SENT"), run.stdout
        assert run.returncode == 0
        assert len(received.messages) == 1
        sender, recipients, content = received.messages[0]
        assert sender == "zel@muster.example"
        assert recipients == ["intake@research.example"]
        message = email.message_from_bytes(content, policy=email.policy.default)
        assert message["Subject"] == "Zel-Marktinformationen"
        attachments = [p for p in message.iter_attachments()]
        assert [p.get_filename() for p in attachments] == [mail.archive]
        assert attachments[0].get_payload(decode=True) == mail.archive_bytes
        body = message.get_body(preferencelist=("plain",)).get_content()
        assert "den Zeitraum 01.08.04 bis 31.08.04." in body
        events = mail.log()
        assert "MAIL TO intake@research.example" in events
        # The trace of the protocol went into the same log beside the program.
        assert any(e.startswith("SEND ") for e in events)
        assert not os.path.exists(os.path.join(mail.folder, "__tmp.$$$"))
    finally:
        controller.stop()
        mail.close()


def test_outlook_road_shows_its_alert_and_fails(build, wine):
    mail = MailFolder({"TYPE": "4", "MAIL": "intake@research.example"})
    try:
        # The alert goes to the console (the terminal); the tool's answer to a file.
        answer = os.path.join(mail.folder, "answer.txt")
        command = " ".join("'%s'" % a for a in mail.argv(build)) + " >'%s'" % answer
        with Terminal(["sh", "-c", command], cwd=mail.folder, env=wine.env(), timeout=90) as term:
            term.wait_for_text("ERROR! Outlook not avialable.")
            r, c = term.find("ERROR! Outlook not avialable.")
            assert term.cell(r, c).bg == "red"
            term.key("enter")
            assert term.wait_exit() == 1
        with open(answer, "rb") as f:
            assert f.read().strip() == b"FAILED"
        assert mail.log() == []
    finally:
        mail.close()
