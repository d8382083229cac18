"""The whole run with the mail: export the demo data, answer JA, and the real SMTP server
(aiosmtpd on port 25 of a loopback address) receives the archive; then the same with the server
down. Runs that need a given day and hour run under faketime, whose clock starts at the given
moment and goes on from there."""

import contextlib
import email
import email.policy
import os
import shutil
import time

import pytest
from aiosmtpd.controller import Controller

from zelinstall import Installation
from zelterm import Terminal

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="binding port 25 needs root")


class Inbox:
    def __init__(self):
        self.envelopes = []

    async def handle_DATA(self, server, session, envelope):
        self.envelopes.append(envelope)
        return "250 accepted"


@contextlib.contextmanager
def smtp_server(host):
    """aiosmtpd on port 25 of `host`; yields the inbox of the messages it takes."""
    inbox = Inbox()
    server = Controller(inbox, hostname=host, port=25)
    server.start()
    try:
        yield inbox
    finally:
        server.stop()


def mail_settings(host):
    return {"SMTP": host, "USER": "", "CODE": "", "FROM": "zel@muster.example",
            "MAIL": "intake@research.example", "COPY": "", "TEST": "", "TYPE": "3"}


@contextlib.contextmanager
def mail_installation(host):
    """An installation with demo data whose mail goes to `host` without a login."""
    with Installation() as inst:
        inst.generate_data()
        inst.write_settings("Muster Handel GmbH", mail_settings(host))
        yield inst


def attachments_of(envelope):
    msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
    return [(a.get_filename(), a.get_content()) for a in msg.iter_attachments()]


def faked(moment, program):
    """The program's command line with its clock starting at `moment` (local time)."""
    return [shutil.which("faketime") or "faketime", "-f", "@" + moment, program]


def today_archive():
    return time.strftime("%Y%m%d") + ".zip"


def export_and_answer_ja(inst, term, message):
    term.wait_for_text("Datum :")
    term.key("enter")
    term.key("enter")
    term.wait_for_text("Daten als Email an ZEL senden?", timeout=60)
    term.type("j")
    term.wait_for_text(message, timeout=60)
    term.key("enter")
    assert term.wait_exit() == 0
    assert term.restored()


def test_the_export_goes_by_mail():
    host = "127.0.1.7"
    with smtp_server(host) as inbox, mail_installation(host) as inst:
        with Terminal([inst.program], cwd=inst.folder, timeout=30) as term:
            export_and_answer_ja(inst, term, "Email an ZEL wurden gesendet!")
        assert len(inbox.envelopes) == 1
        envelope = inbox.envelopes[0]
        assert envelope.rcpt_tos == ["intake@research.example"]
        msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
        attachments = list(msg.iter_attachments())
        assert [a.get_filename() for a in attachments] == [today_archive()]
        assert attachments[0].get_content() == inst.read(today_archive())
        events = inst.log_events()
        assert events[0] == "START"
        assert events[1].startswith("EXPORT ")
        assert events[2:] == ["MAIL TO intake@research.example", "EMAIL OK", "ENDE"]
        assert ("DATUM=" + time.strftime("%d.%m.%y") + "\r\n").encode() in inst.read("zel.ini")


def test_without_the_archive_the_three_text_files_arrive_as_written():
    host = "127.0.1.8"
    with smtp_server(host) as inbox, mail_installation(host) as inst:
        with Terminal([inst.program], cwd=inst.folder, timeout=30) as term:
            term.wait_for_text("Datum :")
            term.key("enter")
            term.key("enter")
            term.wait_for_text("Daten als Email an ZEL senden?", timeout=60)
            os.remove(inst.path(today_archive()))
            term.type("j")
            term.wait_for_text("Email an ZEL wurden gesendet!", timeout=60)
            term.key("enter")
            assert term.wait_exit() == 0
        (envelope,) = inbox.envelopes
        msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
        parts = [p for p in msg.walk() if p.get_filename()]
        names = ["zel_info.txt", "zel_wg.txt", "zel_um.txt"]
        assert [p.get_filename() for p in parts] == names
        assert not inst.read("zel_info.txt").endswith(b"\r\n")
        for part, name in zip(parts, names):
            assert part.get_payload(decode=True) == inst.read(name), name


def test_the_archive_written_before_midnight_goes_by_mail_after_it():
    host = "127.0.1.10"
    with smtp_server(host) as inbox, mail_installation(host) as inst:
        started = time.monotonic()
        with Terminal(faked("2030-07-31 23:59:55", inst.program), cwd=inst.folder,
                      timeout=30) as term:
            term.wait_for_text("Datum :")
            term.type("010100311259")
            term.wait_for_text("Daten als Email an ZEL senden?", timeout=60)
            assert time.monotonic() - started < 4, "the export took too long to end before midnight"
            # The user answers after midnight.
            time.sleep(max(0.0, 6 - (time.monotonic() - started)))
            term.type("j")
            term.wait_for_text("Email an ZEL wurden gesendet!", timeout=60)
            term.key("enter")
            assert term.wait_exit() == 0
        assert not os.path.exists(inst.path("20300801.zip"))
        assert len(inbox.envelopes) == 1
        assert attachments_of(inbox.envelopes[0]) == [("20300731.zip", inst.read("20300731.zip"))]
        log = inst.read("zel.log").decode("cp850").split("\r\n")
        assert log[1].startswith("31.07.30 23:59:5") and log[1].endswith("EXPORT 01.01.00 - 31.12.59")
        assert log[-3].startswith("01.08.30 00:00:") and log[-3].endswith("EMAIL OK")


def test_an_archive_this_run_could_not_write_leaves_the_three_files_to_the_mail():
    host = "127.0.1.11"
    with smtp_server(host) as inbox, mail_installation(host) as inst:
        # An archive of the day from an earlier export, and a folder in the way of the
        # temporary name under which the archive writer builds the new one.
        with open(inst.path("20300715.zip"), "wb") as f:
            f.write(b"an earlier export")
        os.mkdir(inst.path("20300715.zip.$$$"))
        with Terminal(faked("2030-07-15 12:00:00", inst.program), cwd=inst.folder,
                      timeout=30) as term:
            term.wait_for_text("Datum :")
            term.type("010100311259")
            term.wait_for_text("Daten als Email an ZEL senden?", timeout=60)
            term.type("j")
            term.wait_for_text("Email an ZEL wurden gesendet!", timeout=60)
            term.key("enter")
            assert term.wait_exit() == 0
        assert inst.read("20300715.zip") == b"an earlier export"
        assert [name for name, _ in attachments_of(inbox.envelopes[0])] == [
            "zel_info.txt", "zel_wg.txt", "zel_um.txt"]
        assert inst.log_events()[2:] == ["MAIL TO intake@research.example", "EMAIL OK", "ENDE"]


def test_with_the_server_down_the_export_stays_and_the_error_is_logged():
    with mail_installation("127.0.1.9") as inst:
        with Terminal([inst.program], cwd=inst.folder, timeout=30) as term:
            export_and_answer_ja(inst, term, "ZEL Daten wurden exportiert!")
        events = inst.log_events()
        assert events[2:] == ["SMTP CONNECT ERROR", "EMAIL ERROR", "ENDE"]
        assert os.path.exists(inst.path(today_archive()))
