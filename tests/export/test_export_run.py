"""The whole export in a real pseudo-terminal: period form, pass with its progress line, the
export files and the archive, the mail question, the log and the settings file."""

import datetime
import os
import re
import shutil
import subprocess
import zipfile

import pyte
import pytest

from zelinstall import Installation, ZEL, ZELDEMO
from zelterm import Terminal

pytestmark = pytest.mark.skipif(not os.path.exists(ZELDEMO), reason="generator not built")

PROGRESS = re.compile(r"AUFTRAG +(\d+) +(\d+) VON +(\d+)")


def type_period(term, von, bis):
    """Types both dates over the form's fields (typing past a field's end moves on)."""
    term.wait_for_text("Datum :", row=10)
    term.type(von.replace(".", ""))
    term.type(bis.replace(".", ""))


def progress(term):
    m = PROGRESS.search(term.row(13))
    return tuple(int(g) for g in m.groups()) if m else None


def progress_lines(raw):
    """Every progress line that row 13 showed on the way, replaying what the program wrote
    (the message boxes later cover the row)."""
    screen = pyte.Screen(80, 25)
    stream = pyte.ByteStream(screen)
    seen = []
    for at in range(0, len(raw), 32):
        stream.feed(bytes(raw[at:at + 32]))
        m = PROGRESS.search(screen.display[13])
        if m and (not seen or seen[-1] != m.group(0)):
            seen.append(m.group(0))
    return seen


def test_an_export_answered_nein_leaves_files_archive_log_and_date():
    with Installation() as inst:
        root = inst.generate_data()
        inst.write_settings("Muster Handel GmbH", {})
        with Terminal([inst.program], cwd=inst.folder, timeout=60) as term:
            type_period(term, "01.01.00", "31.12.59")
            term.wait_for_text("Daten als Email an ZEL senden?")
            # The progress line counted through every header before the question came.
            lines = progress_lines(term.raw)
            assert lines, term.screen_text()
            zahl, last, count = (int(g) for g in PROGRESS.search(lines[-1]).groups())
            assert last == count and 0 < zahl <= count
            assert len(lines[-1]) == 36
            term.type("N")
            term.wait_for_text("ZEL Daten wurden exportiert!")
            term.key("enter")
            assert term.wait_exit() == 0
        today = datetime.date.today()
        names = set(os.listdir(inst.folder))
        assert {"zel_um.txt", "zel_info.txt", "zel_wg.txt", today.strftime("%Y%m%d.zip")} <= names
        assert "zel_um.dbf" not in names and "zel_um.ntx" not in names
        um = inst.read("zel_um.txt")
        assert len(um) > 0 and len(um) % 151 == 0
        assert all(line and len(line) == 149 for line in um.split(b"\r\n")[:-1])
        info = inst.read("zel_info.txt").decode("cp850").split("\r\n")
        assert info[0] == "FIRMA          MUSTER HANDEL GMBH"
        assert info[1] == "ZEITRAUM       01.01.00 - 31.12.59"
        assert info[4] == "ARTIKEL        %d" % (len(um) // 151)
        with zipfile.ZipFile(inst.path(today.strftime("%Y%m%d.zip"))) as z:
            assert z.namelist() == ["ZEL_WG.TXT", "ZEL_UM.TXT", "ZEL_INFO.TXT"]
            assert z.read("ZEL_UM.TXT") == um
            assert all(i.compress_type == zipfile.ZIP_DEFLATED for i in z.infolist())
        assert subprocess.run(["unzip", "-t", inst.path(today.strftime("%Y%m%d.zip"))],
                              capture_output=True).returncode == 0
        assert inst.log_events() == ["START", "EXPORT 01.01.00 - 31.12.59", "ENDE"]
        assert ("DATUM=%s\r\n" % today.strftime("%d.%m.%y")).encode() in inst.read("zel.ini")


@pytest.mark.parametrize("name,blocker", [
    ("zel_um.txt", "folder"), ("zel_wg.txt", "folder"), ("zel_info.txt", "full device")])
def test_a_text_file_that_cannot_be_written_means_nothing_exported(name, blocker):
    # A folder in the file's place cannot be created as a file, and a link to /dev/full takes no
    # bytes; both hold for root too.
    with Installation() as inst:
        inst.generate_data()
        inst.write_settings("Muster Handel GmbH", {"TYPE": "4"})
        if blocker == "folder":
            os.mkdir(inst.path(name))
        else:
            os.symlink("/dev/full", inst.path(name))
        with Terminal([inst.program], cwd=inst.folder, timeout=60) as term:
            type_period(term, "01.01.00", "31.12.59")
            term.wait_for_text("Achtung keine Daten exportiert!")
            term.key("enter")
            assert term.wait_exit() == 0
        assert b"Daten als Email" not in term.raw
        assert inst.log_events() == ["START", "ENDE"]
        assert b"DATUM=01.01.04\r\n" in inst.read("zel.ini")


def test_a_document_table_gone_before_the_pass_brings_the_form_again():
    with Installation() as inst:
        root = inst.generate_data()
        inst.write_settings("Muster Handel GmbH", {})
        daten = os.path.join(root, [n for n in os.listdir(root) if n.lower() == "daten"][0])
        table = [n for n in os.listdir(daten) if n.lower() == "as1000.dbf"][0]
        with Terminal([inst.program], cwd=inst.folder, timeout=60) as term:
            term.wait_for_text("Datum :", row=10)
            shutil.move(os.path.join(daten, table), inst.path("as1000.away"))
            term.key("enter")
            term.key("enter")
            term.wait_for_text("Daten nicht gefunden !")
            term.key("enter")
            term.wait_until(lambda: "Daten nicht gefunden !" not in term.screen_text(),
                            what="the alert to close")
            # The form again; with the table back the pass runs, over an empty period.
            shutil.move(inst.path("as1000.away"), os.path.join(daten, table))
            type_period(term, "02.01.00", "01.01.00")
            term.wait_for_text("Achtung keine Daten exportiert!")
            zahl, last, count = (int(g) for g in PROGRESS.search(progress_lines(term.raw)[-1]).groups())
            assert zahl == 0 and last == count
            term.key("enter")
            assert term.wait_exit() == 0
        assert inst.log_events() == ["START", "ENDE"]
        assert b"DATUM=01.01.04\r\n" in inst.read("zel.ini")
        assert inst.read("zel_um.txt") == b""


def test_a_program_file_replaced_during_the_run_leaves_log_and_settings_in_place():
    # An update replaces the program file while the program is open: the old file is removed and
    # a new one takes its name. The run goes on logging to zel.log and reading zel.ini.
    with Installation() as inst:
        inst.generate_data()
        inst.write_settings("Muster Handel GmbH", {"TYPE": "4"})
        with Terminal([inst.program], cwd=inst.folder, timeout=60) as term:
            term.wait_for_text("Datum :", row=10)
            os.unlink(inst.program)
            shutil.copy(ZEL, inst.program)
            type_period(term, "01.01.00", "31.12.59")
            term.wait_for_text("Daten als Email an ZEL senden?")
            term.type("j")
            # Login type 4 read from the settings: the Outlook road, which this platform lacks.
            term.wait_for_text("ERROR! Outlook not avialable.")
            term.key("enter")
            term.wait_for_text("ZEL Daten wurden exportiert!")
            term.key("enter")
            assert term.wait_exit() == 0
        assert [n for n in os.listdir(inst.folder) if n.endswith(".log")] == ["zel.log"]
        assert inst.log_events() == ["START", "EXPORT 01.01.00 - 31.12.59", "EMAIL ERROR", "ENDE"]
        today = datetime.date.today()
        assert ("DATUM=%s\r\n" % today.strftime("%d.%m.%y")).encode() in inst.read("zel.ini")
