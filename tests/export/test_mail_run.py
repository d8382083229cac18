"""The whole run with the mail: export the demo data, answer JA, and the real SMTP server
(aiosmtpd on port 25 of a loopback address) receives the archive; then the same with the server
down."""

import email
import email.policy
import os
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
    inbox = Inbox()
    server = Controller(inbox, hostname=host, port=25)
    server.start()
    try:
        with Installation() as inst:
            inst.generate_data()
            inst.write_settings("Muster Handel GmbH", {
                "SMTP": host, "USER": "", "CODE": "", "FROM": "zel@muster.example",
                "MAIL": "intake@research.example", "COPY": "", "TEST": "", "TYPE": "3"})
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
    finally:
        server.stop()


def test_with_the_server_down_the_export_stays_and_the_error_is_logged():
    with Installation() as inst:
        inst.generate_data()
        inst.write_settings("Muster Handel GmbH", {
            "SMTP": "127.0.1.9", "FROM": "zel@muster.example", "MAIL": "intake@research.example",
            "TYPE": "3"})
        with Terminal([inst.program], cwd=inst.folder, timeout=30) as term:
            export_and_answer_ja(inst, term, "ZEL Daten wurden exportiert!")
        events = inst.log_events()
        assert events[2:] == ["SMTP CONNECT ERROR", "EMAIL ERROR", "ENDE"]
        assert os.path.exists(inst.path(today_archive()))
