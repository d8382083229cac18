"""The SMTP client against aiosmtpd: greetings, logins, the envelope and the message as a
receiver parses it back."""
import base64
import email
import email.policy
import os
import re

import pytest

from conftest import SMTP_PASSWORD, SMTP_USER

# The company name in code page 850: "Müller & Söhne, Inh. Jörg Brü" with its umlauts.
COMPANY = "M\x81ller & S\x94hne, Inh. J\x94rg Br\x81".encode("latin-1")
BODY = (b"Sehr geehrte Damen und Herren,\r\n"
        b".\r\n"
        b".eine Zeile mit Punkt\r\n"
        b"\r\n"
        b"Mit freundlichen Gruessen\r\n")
# A text file with trailing blanks, code-page-850 letters, an "=" that looks like an escape and a
# line that begins with a period.
TEXT_FILE = (b"ARTNR;MENGE   \r\n"
             b"K\x84se=41;12\t\r\n"
             b".start\r\n"
             + b"x" * 150 + b"\r\n"
             b"Ende ohne Zeilenende ")


def send_mail(probe, server, *extra, steps=("connect", "login", "send", "close"), login_type=1,
              user=SMTP_USER, code=SMTP_PASSWORD, body=BODY, subject=b"Zel-Marktinformationen"):
    body_file = probe.folder / "body.txt"
    body_file.write_bytes(body)
    args = ["--host", server.hostname, "--port", server.port, "--type", login_type]
    if user is not None:
        args += ["--user", user]
    if code is not None:
        args += ["--code", code]
    if subject is not None:
        args += ["--subject", subject]
    args += ["--data-file", body_file] + list(extra) + list(steps)
    # The whole dialogue runs far below one reply wait of ten seconds.
    return probe.run("smtp", *args, timeout=8)


def parse(envelope):
    return email.message_from_bytes(envelope.original_content, policy=email.policy.default)


def test_export_mail_with_archive_and_text_file(probe, smtp_server):
    archive = os.urandom(5000) + b"\r\n.\r\n"
    (probe.folder / "20240505.zip").write_bytes(archive)
    (probe.folder / "zel_um.txt").write_bytes(TEXT_FILE)
    result = send_mail(
        probe, smtp_server,
        "--from", COMPANY, "Daten@Firma.Example ",
        "--to", "ZEL", " Eingang@ZEL.example",
        "--bc", "Kopie", "kopie@firma.example",
        "--attach", probe.folder / "20240505.zip",
        "--attach", probe.folder / "zel_um.txt")
    assert [s for s in result.steps if s[0] != "return"] == [
        ("connect", 1), ("login", 1), ("send", 1), ("close", 1)]
    assert smtp_server.auth_state.attempts == [("PLAIN", True)]
    (envelope,) = smtp_server.handler_state.envelopes
    assert envelope.mail_from == "daten@firma.example"
    assert envelope.rcpt_tos == ["eingang@zel.example", "kopie@firma.example"]

    message = parse(envelope)
    assert message["From"].addresses[0].display_name == "Mueller & Soehne, Inh. Joerg Brue"
    assert message["From"].addresses[0].addr_spec == "daten@firma.example"
    assert message["Reply-To"].addresses[0].display_name == "Mueller & Soehne, Inh. Joerg Brue"
    assert str(message["To"]) == "eingang@zel.example"
    assert "kopie@firma.example" not in envelope.original_content.decode("latin-1")
    assert message["Subject"] == "Zel-Marktinformationen"
    assert re.fullmatch(r"<\d{14}@[0-9a-f]{8}>", message["Message-ID"])
    assert message["Date"].datetime is not None
    assert message["X-Mailer"].startswith("VUNOMAIL v1.1 <")

    assert message.get_content_type() == "multipart/mixed"
    text, zipped, textfile = message.iter_parts()
    assert text.get_content_type() == "text/plain"
    assert text.get_content_charset() == "us-ascii"
    assert text.get_payload(decode=True) == BODY + b"\r\n"
    assert zipped.get_content_type() == "application/x-zip-compressed"
    assert zipped.get_filename() == "20240505.zip"
    assert zipped.get_payload(decode=True) == archive
    assert textfile.get_content_type() == "text/plain"
    assert textfile.get_filename() == "zel_um.txt"
    assert textfile["Content-Disposition"].startswith("inline")
    assert textfile["Content-Transfer-Encoding"] == "quoted-printable"
    assert textfile.get_payload(decode=True) == TEXT_FILE


# Text files as the export writes them (ZEL_INFO.TXT has no line end after its last line) and
# the odd cases around the end of a file.
TEXT_ENDINGS = {
    "zel_info.txt": b"Firma: Muster\r\nZeitraum: 01.08.04 - 31.08.04\r\nArtikel: 3",
    "zel_wg.txt": b"100 Obst\r\n200 Gemuese\r\n",
    "blank.txt": b"endet mit Blank ",
    "leer.txt": b"",
    "nur_zeilenende.txt": b"\r\n",
    "gleich.txt": b"x=",
}


@pytest.mark.parametrize("order", [
    ["zel_info.txt", "zel_wg.txt", "blank.txt", "leer.txt", "nur_zeilenende.txt", "gleich.txt"],
    ["gleich.txt", "nur_zeilenende.txt", "leer.txt", "blank.txt", "zel_wg.txt", "zel_info.txt"],
])
def test_each_text_attachment_decodes_to_its_file(probe, smtp_server, order):
    args = []
    for name in order:
        (probe.folder / name).write_bytes(TEXT_ENDINGS[name])
        args += ["--attach", probe.folder / name]
    send_mail(probe, smtp_server, "--from", "", "a@b.example", "--to", "", "c@d.example", *args)
    message = parse(smtp_server.handler_state.envelopes[0])
    parts = [p for p in message.walk() if p.get_filename()]
    assert [p.get_filename() for p in parts] == order
    for part in parts:
        assert part.defects == []
        assert part.get_payload(decode=True) == TEXT_ENDINGS[part.get_filename()]


def test_message_without_attachments_is_one_text_part(probe, smtp_server):
    send_mail(probe, smtp_server, "--from", b"", "a@b.example", "--to", "", "c@d.example",
              "--to", "", "e@f.example", "--to", "", "g@h.example")
    (envelope,) = smtp_server.handler_state.envelopes
    raw = envelope.original_content
    assert b"To: <c@d.example>,\r\n\t<e@f.example>,\r\n\t<g@h.example>\r\n" in raw
    assert b"From: <a@b.example>\r\nReply-To: <a@b.example>\r\n" in raw
    message = parse(envelope)
    assert not message.is_multipart()
    assert message["Content-Transfer-Encoding"] == "7bit"
    assert message.get_payload(decode=True) == BODY + b"\r\n"
    assert envelope.rcpt_tos == ["c@d.example", "e@f.example", "g@h.example"]


def test_umlauts_in_body_and_subject_arrive_as_utf8(probe, smtp_server):
    body = b"Gr\x81\xe1e aus K\x94ln, caf\x82 \r\n"
    send_mail(probe, smtp_server, "--from", b"Caf\x82 Zentral", "x@y.example",
              "--to", "", "z@y.example", body=body, subject=b"Daten f\x81r M\x84rz")
    message = parse(smtp_server.handler_state.envelopes[0])
    assert message["Subject"] == "Daten f\u00fcr M\u00e4rz"
    assert message["From"].addresses[0].display_name == "Caf\u00e9 Zentral"
    assert message.get_content_charset() == "utf-8"
    assert message.get_content() == body.decode("cp850") + "\r\n"


@pytest.mark.parametrize("company", [
    b"Caf\x82 Zentral",
    # Long enough for two encoded words on a folded line.
    b"Caf\x82 Zentral am Marktplatz, Gro\xe1handel f\x81r Feinkost und Getr\x84nke",
])
def test_encoded_sender_name_stands_apart_from_the_address(probe, smtp_server, company):
    send_mail(probe, smtp_server, "--from", company, "x@y.example", "--to", "", "z@y.example")
    envelope = smtp_server.handler_state.envelopes[0]
    assert re.search(rb"\r\nFrom: =\?utf-8\?B\?[^<]*\?= <x@y\.example>\r\n",
                     envelope.original_content)
    assert re.search(rb"\r\nReply-To: =\?utf-8\?B\?[^<]*\?= <x@y\.example>\r\n",
                     envelope.original_content)
    message = parse(envelope)
    shown = company.decode("cp850").replace("\u00df", "ss").replace("\u00fc", "ue").replace(
        "\u00e4", "ae")
    for field in ("From", "Reply-To"):
        assert message[field].defects == ()
        # Python's address parser keeps a blank between two encoded words that RFC 2047 drops.
        assert " ".join(message[field].addresses[0].display_name.split()) == shown
        assert message[field].addresses[0].addr_spec == "x@y.example"


def test_helo_for_login_type_zero_without_account(probe, smtp_server):
    result = send_mail(probe, smtp_server, "--from", "", "a@b.example", "--to", "", "c@d.example",
                       login_type=0, user=None, code=None)
    assert result.result("connect") == 1 and result.result("send") == 1
    assert smtp_server.handler_state.helos == [("HELO", smtp_server.hostname)]
    assert smtp_server.auth_state.attempts == []


@pytest.mark.parametrize("login_type,mechanism", [(1, "PLAIN"), (2, "LOGIN")])
def test_login_accepts_the_account_and_refuses_others(probe, smtp_server, login_type, mechanism):
    good = send_mail(probe, smtp_server, login_type=login_type, steps=("connect", "login", "close"))
    assert good.result("login") == 1
    assert good.returns()[1].startswith(b"235")
    bad = send_mail(probe, smtp_server, login_type=login_type, code="wrong",
                    steps=("connect", "login", "close"))
    assert bad.result("login") == 0
    assert bad.returns()[1].startswith(b"535")
    assert smtp_server.auth_state.attempts == [(mechanism, True), (mechanism, False)]
    assert smtp_server.handler_state.helos[0][0] == "EHLO"


def test_help_login_type_and_unknown_type(probe, smtp_server):
    assert send_mail(probe, smtp_server, login_type=3,
                     steps=("connect", "login", "close")).result("login") == 1
    other = send_mail(probe, smtp_server, login_type=7, steps=("connect", "login", "close"))
    assert other.result("connect") == 1 and other.result("login") == 0


def test_send_without_recipient_or_subject_sends_nothing(probe, smtp_server):
    no_rcpt = send_mail(probe, smtp_server, "--from", "", "a@b.example", login_type=3)
    assert no_rcpt.result("send") == 0
    no_subject = send_mail(probe, smtp_server, "--from", "", "a@b.example",
                           "--to", "", "c@d.example", login_type=3, subject=None)
    assert no_subject.result("send") == 0
    assert smtp_server.handler_state.envelopes == []


@pytest.mark.parametrize("login_type", [1, 2])
def test_trace_masks_credentials(probe, smtp_server, login_type):
    send_mail(probe, smtp_server, "--debug", "--from", "", "a@b.example", "--to", "", "c@d.example",
              "--bc", "", "e@f.example", login_type=login_type)
    events = probe.trace_events()
    host = smtp_server.hostname.encode()
    assert events[0] == b"SEND CONNECT " + host
    assert events[1].startswith(b"<-220")
    assert events[2] == b"SEND EHLO " + host
    assert events[3].startswith(b"<-250-")
    if login_type == 1:
        assert events[4:6] == [b"SEND AUTH PLAIN ********", events[5]]
        assert events[5].startswith(b"<-235")
        rest = events[6:]
    else:
        assert events[4] == b"SEND AUTH LOGIN "
        assert events[5].startswith(b"<-334")
        assert events[6] == b"SEND " + base64.b64encode(SMTP_USER.encode())
        assert events[8] == b"SEND ********"
        assert events[9].startswith(b"<-235")
        rest = events[10:]
    commands = [e for e in rest if e.startswith(b"SEND")]
    assert commands == [b"SEND MAIL FROM:<a@b.example>", b"SEND RCPT TO:<c@d.example>",
                        b"SEND RCPT BCC:<e@f.example>", b"SEND DATA", b"SEND QUIT"]
    log = probe.trace()
    secret = SMTP_PASSWORD.encode()
    plain = base64.b64encode(b"\0" + SMTP_USER.encode() + b"\0" + secret)
    for forbidden in (secret, base64.b64encode(secret), plain):
        assert forbidden not in log
