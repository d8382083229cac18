"""A large message to a server that takes it slowly, under the short limits: every byte goes
out, however long the whole takes, and the reply to the end of the data is waited for while the
server is still at the message."""
import email
import email.policy
import os

from conftest import SHORT_TIMEOUT_MS


def test_large_archive_to_a_server_that_reads_slowly(probe, scripted):
    archive = os.urandom(3 * 1024 * 1024)
    (probe.folder / "20240505.zip").write_bytes(archive)
    server = scripted([
        ("send", b"220 slow ready\r\n"), ("line",), ("send", b"250 slow\r\n"),
        ("line",), ("send", b"250 sender ok\r\n"),
        ("line",), ("send", b"250 recipient ok\r\n"),
        ("line",), ("send", b"354 go on\r\n"),
        # About two seconds for the 4 MB of base64, each limit of the client several times over.
        ("slow data", 2 * 1024 * 1024),
        # Still busy with the message well past the client's limit for other replies.
        ("sleep", 3 * SHORT_TIMEOUT_MS / 1000),
        ("send", b"250 queued\r\n"),
        ("line",), ("send", b"221 bye\r\n"), ("close",)])
    result = probe.run("smtp", "--host", server.host, "--port", server.port, "--type", 3,
                       "--timeout-ms", SHORT_TIMEOUT_MS, "--debug",
                       "--from", "", "a@b.example", "--to", "", "c@d.example", "--subject", "s",
                       "--attach", probe.folder / "20240505.zip", "connect", "send", "close",
                       timeout=60)
    assert result.result("send") == 1
    assert result.returns()[1] == b"250 queued"
    server.finished.wait(10)
    assert server.error is None
    assert server.received[-1] == b"QUIT\r\n"
    data = server.received[-2]
    assert data.endswith(b"\r\n.\r\n")
    message = email.message_from_bytes(data[:-3].replace(b"\r\n..", b"\r\n."),
                                       policy=email.policy.default)
    (part,) = message.iter_attachments()
    assert part.get_filename() == "20240505.zip"
    assert part.get_payload(decode=True) == archive
    assert probe.trace_events()[-3:] == [b"<-250 queued", b"SEND QUIT", b"<-221 bye"]
