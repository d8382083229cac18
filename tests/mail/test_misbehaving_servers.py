"""The clients against a scripted server that does what real servers rarely do. Every case ends
in false, with the trace showing where, and within the (short) limits."""
import pytest

from conftest import SHORT_TIMEOUT_MS

GREETING = [("send", b"220 scripted ready\r\n"), ("line",)]
EHLO_OK = [("send", b"250-scripted\r\n250 AUTH PLAIN LOGIN\r\n")]
ENVELOPE = GREETING + EHLO_OK + [("line",), ("send", b"250 sender ok\r\n")]


def smtp(probe, server, *steps, login_type=3):
    return probe.run("smtp", "--host", server.host, "--port", server.port, "--type", login_type,
                     "--timeout-ms", SHORT_TIMEOUT_MS, "--debug",
                     "--from", "", "a@b.example", "--to", "", "c@d.example",
                     "--to", "", "e@f.example", "--subject", "s", *steps, timeout=10)


def sent_commands(server):
    return [line for line in server.received if not line.startswith(b"Date:")]


def test_greeting_that_never_comes(probe, scripted):
    server = scripted([("sleep", 3 * SHORT_TIMEOUT_MS / 1000), ("close",)])
    result = smtp(probe, server, "connect")
    assert result.result("connect") == 0
    assert probe.trace_events() == [b"SEND CONNECT " + server.host.encode()]
    assert server.received == []


@pytest.mark.parametrize("reply,expect_return", [
    (b"250 he", b"250 he"),                       # cut off mid-line by the end of the connection
    (b"250-first\r\n550 refused\r\n", b"250-first"),  # 5xx inside a multi-line reply
    (b"250-first\r\n", b"250-first"),             # the last line never comes
    (b"421 busy\r\n", b"421 busy"),               # a temporary refusal is a refusal
    (b"250-" + b"x" * 1200 + b"\r\n", b"250-" + b"x" * 996),  # a line over 1,000 bytes
    (b"250-x\r\n" * 101 + b"250 x\r\n", b"250-x"),  # a reply of more than 100 lines
    (b"\r\n", b""),                               # an empty line is no reply
])
def test_broken_answer_to_ehlo(probe, scripted, reply, expect_return):
    server = scripted(GREETING + [("send", reply), ("close",)])
    result = smtp(probe, server, "connect")
    assert result.result("connect") == 0
    assert result.returns() == [expect_return]
    events = probe.trace_events()
    assert events[2] == b"SEND EHLO " + server.host.encode()
    assert events[3:] == ([b"<-" + expect_return] if expect_return else [])


def test_temporary_refusal_of_a_recipient_stops_the_send(probe, scripted):
    server = scripted(ENVELOPE + [("line",), ("send", b"450 4.2.0 mailbox busy\r\n"),
                                  ("line",), ("send", b"221 bye\r\n"), ("close",)])
    result = smtp(probe, server, "connect", "send", "close")
    assert result.result("send") == 0
    assert result.returns()[1] == b"450 4.2.0 mailbox busy"
    assert sent_commands(server)[1:] == [b"MAIL FROM:<a@b.example>\r\n",
                                         b"RCPT TO:<c@d.example>\r\n", b"QUIT\r\n"]
    events = probe.trace_events()
    assert events[-4:] == [b"SEND RCPT TO:<c@d.example>", b"<-450 4.2.0 mailbox busy",
                           b"SEND QUIT", b"<-221 bye"]


def test_temporary_refusal_at_the_end_of_data(probe, scripted):
    server = scripted(ENVELOPE + [("line",), ("send", b"250 ok\r\n"), ("line",),
                                  ("send", b"250 ok\r\n"), ("line",), ("send", b"354 go on\r\n"),
                                  ("data",), ("send", b"451 4.3.0 try again later\r\n"),
                                  ("line",), ("send", b"221 bye\r\n"), ("close",)])
    result = smtp(probe, server, "connect", "send", "close")
    assert result.result("send") == 0
    assert result.returns()[1] == b"451 4.3.0 try again later"
    assert server.received[-1] == b"QUIT\r\n"
    assert server.received[-2].endswith(b"\r\n.\r\n")


def test_connection_closed_after_data(probe, scripted):
    server = scripted(ENVELOPE + [("line",), ("send", b"250 ok\r\n"), ("line",),
                                  ("send", b"250 ok\r\n"), ("line",), ("send", b"354 go on\r\n"),
                                  ("data",), ("close",)])
    result = smtp(probe, server, "connect", "send", "close")
    assert result.result("send") == 0
    assert result.result("close") == 1
    assert probe.trace_events()[-3:] == [b"SEND DATA", b"<-354 go on", b"SEND QUIT"]


def test_refused_data_composes_nothing(probe, scripted):
    (probe.folder / "zel.zip").write_bytes(b"PK")
    server = scripted(ENVELOPE + [("line",), ("send", b"250 ok\r\n"), ("line",),
                                  ("send", b"250 ok\r\n"), ("line",),
                                  ("send", b"554 no data for you\r\n"), ("drain",)])
    result = probe.run("smtp", "--host", server.host, "--port", server.port, "--type", 3,
                       "--timeout-ms", SHORT_TIMEOUT_MS, "--from", "", "a@b.example",
                       "--to", "", "c@d.example", "--subject", "s",
                       "--attach", probe.folder / "zel.zip", "connect", "send", timeout=10)
    assert result.result("send") == 0
    assert not any(p.name.lower() == "__tmp.$$$" for p in probe.folder.iterdir())


def test_auth_login_refused_at_once_sends_no_credentials(probe, scripted):
    server = scripted(GREETING + EHLO_OK + [("line",), ("send", b"504 not here\r\n"), ("drain",)])
    result = probe.run("smtp", "--host", server.host, "--port", server.port, "--type", 2,
                       "--user", "u", "--code", "p", "--timeout-ms", SHORT_TIMEOUT_MS,
                       "connect", "login", timeout=10)
    assert result.result("login") == 0
    server.finished.wait(5)
    assert server.received[1:] == [b"AUTH LOGIN \r\n"]


# ------------------------------------------------------------------------------------- POP3


def pop3(probe, server, *ops):
    return probe.run("pop3", "--host", server.host, "--port", server.port, "--debug",
                     "--timeout-ms", SHORT_TIMEOUT_MS, *ops, timeout=10)


@pytest.mark.parametrize("script", [
    [("send", b"-ERR go away\r\n")],
    [("close",)],                                  # closes without a word
    [("sleep", 3 * SHORT_TIMEOUT_MS / 1000)],      # says nothing at all
    [("send", b"+OK " + b"x" * 2000 + b"\r\n")],   # a status line without bound
])
def test_pop3_greeting_failures(probe, scripted, script):
    server = scripted(script + [("close",)])
    assert pop3(probe, server, "connect").result("connect") == 0


def test_pop3_refused_user_sends_no_password(probe, scripted):
    server = scripted([("send", b"+OK hi\r\n"), ("line",), ("send", b"-ERR who?\r\n"),
                       ("line",), ("send", b"+OK bye\r\n"), ("close",)])
    result = pop3(probe, server, "connect", "login", "u", "geheim", "close")
    assert result.result("login") == 0
    assert result.result("close") == 1
    assert server.received == [b"USER u\r\n", b"QUIT\r\n"]
    assert probe.trace_events()[1:] == [b"<-+OK hi", b"SEND USER u", b"<--ERR who?",
                                        b"SEND QUIT", b"<-+OK bye"]


def test_pop3_reading_ends_with_the_connection(probe, scripted):
    server = scripted([("send", b"+OK hi\r\n"), ("line",),
                       ("send", b"+OK message follows\r\nSubject: x\r\n\r\nbody\r\npart"),
                       ("close",)])
    result = pop3(probe, server, "connect", "text", "1")
    assert result.result("text") == b"Subject: x\r\n\r\nbody\r\npart\r\n"


def test_pop3_refused_command_returns_at_once_with_nothing(probe, scripted):
    server = scripted([("send", b"+OK hi\r\n"), ("line",), ("send", b"-ERR no such message\r\n"),
                       ("line",), ("send", b"+OK 1 2\r\n1 120\r\n.\r\n"), ("drain",)])
    result = pop3(probe, server, "connect", "text", "9", "list")
    assert result.result("text") == b""
    assert result.result("list") == [[b"1", b"120"]]


def test_pop3_silent_server_ends_at_the_limit(probe, scripted):
    server = scripted([("send", b"+OK hi\r\n"), ("line",), ("sleep", 3 * SHORT_TIMEOUT_MS / 1000)])
    result = pop3(probe, server, "connect", "login", "u", "p")
    assert result.result("login") == 0


def test_pop3_list_lines_and_subjects(probe, scripted):
    server = scripted([("send", b"+OK hi\r\n"), ("line",), ("send", b"+OK\r\n1  120 \r\n2\r\n.\r\n"),
                       ("line",), ("send", b"+OK\r\nFrom: x\r\n\r\n.\r\n"),
                       ("line",), ("send", b"+OK\r\nSubject:Kurz\r\nX: y\r\n.\r\n"), ("drain",)])
    result = pop3(probe, server, "connect", "list-subjects")
    # A line without a blank has no number text; the subject keeps what follows the colon.
    assert result.result("list-subjects") == [[b"1", b"120", b""], [b"", b"2", b"Kurz"]]
    server.finished.wait(5)
    assert server.received[1:] == [b"TOP 1 0\r\n", b"TOP  0\r\n"]
