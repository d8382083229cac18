"""The POP3 client against Dovecot's POP3 server, and POP-before-SMTP with aiosmtpd beside it."""
import os

import pytest

from conftest import (MAILDIR_MESSAGES, POP3_PASSWORD, POP3_USER, free_port, loopback_address,
                      start_dovecot)


def pop3(probe, server, *ops, debug=False):
    args = ["--host", server.host, "--port", server.port]
    if debug:
        args.append("--debug")
    return probe.run("pop3", *(args + list(ops)), timeout=20)


def wire_form(message):
    """The message as RFC 1939 puts it on the wire: lines that begin with "." get one more."""
    return b"".join((b"." + line if line.startswith(b".") else line)
                    for line in message.splitlines(keepends=True))


def test_login_list_read_delete_close(probe, dovecot):
    result = pop3(probe, dovecot, "connect", "login", POP3_USER, POP3_PASSWORD, "list-subjects",
                  "header", "2", "text", "2", "dele", "1", "close")
    assert result.result("connect") == 1
    assert result.result("login") == 1
    assert result.result("list-subjects") == [
        [b"1", str(len(MAILDIR_MESSAGES[0])).encode(), b" Erste Nachricht"],
        [b"2", str(len(MAILDIR_MESSAGES[1])).encode(), b" Zweite"],
    ]
    header_end = MAILDIR_MESSAGES[1].index(b"\r\n\r\n") + 4
    assert result.result("header") == MAILDIR_MESSAGES[1][:header_end]
    # Empty lines stay; lines are kept as sent, so the stuffed periods remain.
    text = result.result("text")
    assert text == wire_form(MAILDIR_MESSAGES[1])
    assert b"\r\n\r\n..punkt\r\n...zwei\r\n" in text
    assert result.result("dele") == 1
    assert result.result("close") == 1
    assert dovecot.messages_left() == 1


def test_plain_list_has_number_and_size(probe, dovecot):
    result = pop3(probe, dovecot, "connect", "login", POP3_USER, POP3_PASSWORD, "list", "close")
    assert result.result("list") == [[b"1", str(len(MAILDIR_MESSAGES[0])).encode()],
                                     [b"2", str(len(MAILDIR_MESSAGES[1])).encode()]]
    assert dovecot.messages_left() == 2


def test_trace_of_a_login_masks_the_password(probe, dovecot):
    pop3(probe, dovecot, "connect", "login", POP3_USER, POP3_PASSWORD, "close", debug=True)
    events = probe.trace_events()
    assert [e[:6] for e in events] == [b"SEND C", b"<-+OK ", b"SEND U", b"<-+OK", b"SEND P",
                                       b"<-+OK ", b"SEND Q", b"<-+OK "]
    assert events[0] == b"SEND CONNECT " + dovecot.host.encode()
    assert events[2] == b"SEND USER " + POP3_USER.encode()
    assert events[4] == b"SEND PASS ********"
    assert events[6] == b"SEND QUIT"
    assert POP3_PASSWORD.encode() not in probe.trace()


def test_wrong_password_is_refused(probe, dovecot):
    # Last of the cases on the shared server: Dovecot slows later logins from an address that
    # has just failed one.
    result = pop3(probe, dovecot, "connect", "login", POP3_USER, "falsch", "close")
    assert result.result("connect") == 1
    assert result.result("login") == 0
    assert result.result("close") == 1


@pytest.fixture(scope="module")
def dovecot_on_110():
    if os.getuid() != 0:
        pytest.skip("POP-before-SMTP uses port 110, which only root may bind")
    server = start_dovecot(loopback_address(), 110)
    try:
        yield server
    finally:
        server.stop()


@pytest.fixture
def pop_before_smtp(dovecot_on_110):
    """Dovecot on port 110 and aiosmtpd on another port of the same loopback address."""
    from aiosmtpd.controller import Controller

    from conftest import RecordingHandler

    host = dovecot_on_110.host
    handler = RecordingHandler()
    smtp = Controller(handler, hostname=host, port=free_port(host))
    smtp.start()
    smtp.handler_state = handler
    try:
        yield dovecot_on_110, smtp
    finally:
        smtp.stop()


@pytest.mark.parametrize("password,pop3_login", [(POP3_PASSWORD, b"<-+OK Logged in."),
                                                 ("falsch", b"<--ERR")])
def test_pop_before_smtp_order(probe, pop_before_smtp, password, pop3_login):
    dovecot, smtp = pop_before_smtp
    result = probe.run("smtp", "--host", smtp.hostname, "--port", smtp.port, "--type", "0",
                       "--user", POP3_USER, "--code", password, "--debug",
                       "--from", "", "a@b.example", "--to", "", "c@d.example", "--subject", "s",
                       "connect", "login", "send", "close", timeout=20)
    # The POP3 outcome shows only in the trace; the SMTP side goes on either way.
    assert result.result("connect") == 1 and result.result("send") == 1
    events = probe.trace_events()
    host = smtp.hostname.encode()
    assert events[0] == b"SEND CONNECT " + host
    assert events[1].startswith(b"<-+OK")
    assert events[2] == b"SEND USER " + POP3_USER.encode()
    assert events[4] == b"SEND PASS ********"
    assert events[5].startswith(pop3_login)
    assert events[6] == b"SEND QUIT"
    assert events[8] == b"SEND CONNECT " + host
    assert events[10] == b"SEND HELO " + host
    assert smtp.handler_state.helos == [("HELO", smtp.hostname)]
    assert password.encode() not in probe.trace()
