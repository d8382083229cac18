"""The program's start-up, main screen, alert and end of run in a real pseudo-terminal."""

import os
import subprocess

from zelinstall import Installation
from zelterm import Terminal


def test_without_settings_the_program_ends_at_once_and_silently():
    with Installation(settings=False) as inst:
        run = subprocess.run([inst.program], cwd=inst.folder, capture_output=True, timeout=20)
        assert run.returncode == 0
        assert run.stdout == b""
        assert not os.path.exists(inst.path("zel.log"))
        assert sorted(os.listdir(inst.folder)) == ["zel"]


def main_screen_checks(term):
    # Title and status bars with their joints, the shaded background and the work window.
    assert term.row(0)[0] == "╔" and term.row(0)[40] == "╦" and term.row(0)[79] == "╗"
    assert term.row(2)[40] == "╩" and term.row(22)[40] == "╦" and term.row(24)[40] == "╩"
    assert term.row(5)[3] == "░"
    assert "LOKALSTATION" in term.row(23) or "MICROSOFT NETZWERK" in term.row(23)
    assert term.row(23)[42:72] == "MUSTER HANDEL GMBH".ljust(30)
    assert term.cell(5, 3).bg == "blue"


def test_without_the_document_table_the_alert_ends_the_run():
    with Installation(data_root="/nonexistent/wawi") as inst:
        with Terminal([inst.program], cwd=inst.folder) as term:
            term.wait_for_text("Daten nicht gefunden...")
            main_screen_checks(term)
            assert "ZEL STATISTIK" in term.row(8)
            assert "Ok" in term.screen_text()
            term.key("enter")
            assert term.wait_exit() == 0
            assert term.restored()
        assert inst.log_events() == ["START", "ENDE"]
        # The settings file is left alone when nothing was exported.
        assert b"DATUM=01.01.04\r\n" in inst.read("zel.ini")


def test_the_alert_answers_a_click_on_its_button():
    with Installation(data_root="/nonexistent/wawi") as inst:
        with Terminal([inst.program], cwd=inst.folder) as term:
            term.wait_for_text("Daten nicht gefunden...")
            row, column = term.find(" Ok ")
            term.press(row, column + 1)
            assert term.wait_exit() == 0
            assert term.restored()


def test_a_left_over_work_table_is_deleted_at_the_end():
    with Installation(data_root="/nonexistent/wawi") as inst:
        for name in ("zel_um.dbf", "zel_um.ntx"):
            with open(inst.path(name), "wb") as f:
                f.write(b"old")
        with Terminal([inst.program], cwd=inst.folder) as term:
            term.wait_for_text("Daten nicht gefunden...")
            term.key("esc")
            assert term.wait_exit() == 0
        assert not os.path.exists(inst.path("zel_um.dbf"))
        assert not os.path.exists(inst.path("zel_um.ntx"))


def test_a_runtime_error_without_a_terminal_quits_with_the_error_report():
    with Installation() as inst:
        root = inst.generate_data()
        inst.write_settings("Muster Handel GmbH", {})
        index = os.path.join(root, "INDEX")
        os.remove(os.path.join(index, [n for n in os.listdir(index)
                                       if n.lower() == "ap1001.ntx"][0]))
        run = subprocess.run([inst.program], cwd=inst.folder, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=60)
        assert run.returncode == 1, run.stderr
        assert b"AP1001" in inst.read("error.log").upper()
        assert inst.log_events() == ["START"]
