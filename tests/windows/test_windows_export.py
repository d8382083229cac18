"""The export of zel.exe under Wine against that of the POSIX build on the same generated data
root and period: the three files and the archive byte for byte the same (the archive by entry
names, order, method and contents), the log and the settings file as expected; the mail
answered "JA" to aiosmtpd, and the Outlook road's "EMAIL ERROR"."""

import datetime
import email
import email.policy
import os
import random
import shutil
import tempfile
import zipfile

import pytest

import winbuild
from zelinstall import Installation, ZEL, ZELDEMO
from zelterm import Terminal

pytestmark = pytest.mark.skipif(not (os.path.exists(ZELDEMO) and os.path.exists(ZEL)),
                                reason="POSIX program or data generator not built")

VON, BIS = "01.01.00", "31.12.59"
EXPORT_FILES = ("zel_um.txt", "zel_wg.txt", "zel_info.txt")


@pytest.fixture(scope="module")
def data_root():
    """One generated data root for both programs."""
    with Installation(settings=False) as maker:
        root = maker.generate_data()
        keep = tempfile.mkdtemp(prefix="zel-wawi-")
        shutil.copytree(root, os.path.join(keep, "wawi"))
    yield os.path.join(keep, "wawi")
    shutil.rmtree(keep, ignore_errors=True)


def export(argv, folder, env, answer):
    """Runs one export over the whole period; `answer` is the key for the mail question.
    Returns the screen's text after the answer and the exit code."""
    with Terminal(argv, cwd=folder, env=env, timeout=120) as term:
        term.wait_for_text("Datum :", row=10)
        term.type(VON.replace(".", ""))
        term.type(BIS.replace(".", ""))
        term.wait_for_text("Daten als Email an ZEL senden?")
        term.type(answer)
        term.wait_until(lambda: "ZEL Daten wurden exportiert!" in term.screen_text() or
                        "Email an ZEL wurden gesendet!" in term.screen_text() or
                        "ERROR! Outlook not avialable." in term.screen_text(),
                        what="the mail's outcome")
        if "ERROR! Outlook not avialable." in term.screen_text():
            term.key("enter")
            term.wait_for_text("ZEL Daten wurden exportiert!")
        screen = term.screen_text()
        term.key("enter")
        return screen, term.wait_exit()


def archive_entries(path):
    with zipfile.ZipFile(path) as z:
        assert z.testzip() is None
        return [(i.filename, i.compress_type, z.read(i)) for i in z.infolist()]


def test_export_answered_nein_is_that_of_the_posix_build(build, wine, data_root):
    today = datetime.date.today()
    archive = today.strftime("%Y%m%d.zip")
    with Installation(data_root=data_root) as posix, \
            winbuild.WindowsInstallation(build, data_root=data_root) as windows:
        _, code = export([posix.program], posix.folder, None, "N")
        assert code == 0
        screen, code = export(windows.argv(), windows.folder, wine.env(), "N")
        assert code == 0
        assert "ZEL Daten wurden exportiert!" in screen
        for name in EXPORT_FILES:
            assert windows.read(name) == posix.read(name), name
        assert archive_entries(windows.path(archive)) == archive_entries(posix.path(archive))
        assert [e[0] for e in archive_entries(windows.path(archive))] == \
            ["ZEL_WG.TXT", "ZEL_UM.TXT", "ZEL_INFO.TXT"]
        assert windows.log_events() == ["START", "EXPORT %s - %s" % (VON, BIS), "ENDE"]
        assert ("DATUM=%s\r\n" % today.strftime("%d.%m.%y")).encode() in windows.read("zel.ini")
        names = set(os.listdir(windows.folder))
        assert "zel_um.dbf" not in names and "zel_um.ntx" not in names


@pytest.mark.skipif(os.geteuid() != 0, reason="binding port 25 needs root")
def test_export_answered_ja_mails_the_archive(build, wine, data_root):
    from aiosmtpd.controller import Controller

    class Received:
        messages = []

        async def handle_DATA(self, server, session, envelope):
            self.messages.append(envelope.content)
            return "250 OK"

    host = "127.%d.%d.%d" % (random.randint(1, 254), random.randint(0, 254), random.randint(2, 254))
    received = Received()
    controller = Controller(received, hostname=host, port=25)
    controller.start()
    archive = datetime.date.today().strftime("%Y%m%d.zip")
    try:
        with winbuild.WindowsInstallation(build, data_root=data_root, email={
                "SMTP": host, "TYPE": "3", "FROM": "zel@muster.example",
                "MAIL": "intake@research.example"}) as windows:
            screen, code = export(windows.argv(), windows.folder, wine.env(), "J")
            assert code == 0
            assert "Email an ZEL wurden gesendet!" in screen
            assert windows.log_events() == ["START", "EXPORT %s - %s" % (VON, BIS),
                                            "MAIL TO intake@research.example", "EMAIL OK", "ENDE"]
            assert len(received.messages) == 1
            message = email.message_from_bytes(received.messages[0], policy=email.policy.default)
            attachments = list(message.iter_attachments())
            assert [p.get_filename() for p in attachments] == [archive]
            assert attachments[0].get_payload(decode=True) == windows.read(archive)
    finally:
        controller.stop()


def test_outlook_road_alerts_and_logs_email_error(build, wine, data_root):
    with winbuild.WindowsInstallation(build, data_root=data_root, email={
            "TYPE": "4", "MAIL": "intake@research.example"}) as windows:
        screen, code = export(windows.argv(), windows.folder, wine.env(), "J")
        assert code == 0
        assert "ZEL Daten wurden exportiert!" in screen
        assert windows.log_events() == ["START", "EXPORT %s - %s" % (VON, BIS), "EMAIL ERROR",
                                        "ENDE"]


def test_a_linked_settings_file_is_rewritten_where_the_link_leads(build, wine, data_root):
    today = datetime.date.today()
    with winbuild.WindowsInstallation(build, data_root=data_root) as windows:
        os.mkdir(windows.path("shared"))
        os.rename(windows.path("zel.ini"), windows.path(os.path.join("shared", "zel.ini")))
        os.symlink(os.path.join("shared", "zel.ini"), windows.path("zel.ini"))
        _, code = export(windows.argv(), windows.folder, wine.env(), "N")
        assert code == 0
        assert os.readlink(windows.path("zel.ini")) == os.path.join("shared", "zel.ini")
        assert ("DATUM=%s\r\n" % today.strftime("%d.%m.%y")).encode() in windows.read("zel.ini")
        assert not [name for folder in (windows.folder, windows.path("shared"))
                    for name in os.listdir(folder) if name.endswith(".~in")]
