"""Tables checked against an independent dBASE implementation (Debian's python3-dbf): tables
that python3-dbf writes read right through the engine, and tables the engine writes read right
in python3-dbf. python3-dbf reads a blank number as None, which the engine reads as 0."""
import datetime
import decimal
import os
import subprocess

import dbf
import pytest

from dbftool import run_dbftool


def dump(path):
    fields, records = [], []
    for line in run_dbftool("dump", str(path)).split(b"\n"):
        parts = line.split(b"\t")
        if parts[0] == b"FIELD":
            fields.append((parts[1].decode(), parts[2].decode(), int(parts[3]), int(parts[4])))
        elif parts[0] == b"RECORD":
            records.append((int(parts[1]), parts[2] == b"1", [unescape(p) for p in parts[3:]]))
    return fields, records


def unescape(value):
    out, i = bytearray(), 0
    while i < len(value):
        if value[i:i + 2] == b"\\x":
            out.append(int(value[i + 2:i + 4], 16))
            i += 4
        else:
            out.append(value[i])
            i += 1
    return bytes(out)


def test_tables_written_by_python_dbf_read_right(tmp_path):
    path = tmp_path / "items.dbf"
    table = dbf.Table(str(path), "ITEM C(8); QTY N(5,0); PRICE N(8,2); SOLD D; FLAG L", codepage="cp850")
    table.open(dbf.READ_WRITE)
    table.append(("ABC", 12, decimal.Decimal("3.50"), datetime.date(2024, 1, 31), True))
    table.append(("XY", -7, decimal.Decimal("-12.25"), None, False))
    table.append({"item": "EMPTY"})
    table.append(("M\u00dcLLER", 99999, decimal.Decimal("12345.67"), datetime.date(1999, 12, 31), None))
    dbf.delete(table[1])
    table.close()

    fields, records = dump(path)
    assert fields == [("ITEM", "C", 8, 0), ("QTY", "N", 5, 0), ("PRICE", "N", 8, 2), ("SOLD", "D", 8, 0),
                      ("FLAG", "L", 1, 0)]
    assert [r[0] for r in records] == [1, 2, 3, 4]
    assert [r[1] for r in records] == [False, True, False, False]
    assert records[0][2][:4] == [b"ABC", b"12", b"3.5", b"20240131"]
    assert records[1][2][:4] == [b"XY", b"-7", b"-12.25", b""]
    assert records[2][2][:4] == [b"EMPTY", b"0", b"0", b""]
    assert records[3][2][:4] == [b"M\x9aLLER", b"99999", b"12345.67", b"19991231"]
    assert records[0][2][4] == b"T" and records[1][2][4] == b"F"


def test_tables_written_by_the_engine_read_right_in_python_dbf(tmp_path):
    path = tmp_path / "work.dbf"
    rows = [
        "abc\t12\t3.5\t20240131",
        "Stra\\xe1e\t-7\t-12.255\t",
        "\t\t\t",
        "ZZZZZZZZZZZZ\t99999\t-0.001\t19991231",
    ]
    run_dbftool("create", str(path), "NUMMER:C:10:0,MENGE:N:5:0,GPREIS:N:8:2,WANN:D:8:0",
                stdin=("\n".join(rows) + "\n").encode())
    table = dbf.Table(str(path), codepage="cp850")
    table.open(dbf.READ_ONLY)
    try:
        assert len(table) == 4
        assert [f.upper() for f in table.field_names] == ["NUMMER", "MENGE", "GPREIS", "WANN"]
        values = [(r.nummer.rstrip(), r.menge, r.gpreis, r.wann) for r in table]
        deleted = [dbf.is_deleted(r) for r in table]
    finally:
        table.close()
    assert deleted == [False] * 4
    assert values[0] == ("abc", 12, 3.5, datetime.date(2024, 1, 31))
    assert values[1][0] == "Stra\u00dfe"
    assert values[1][1:3] == (-7, -12.26)
    assert values[1][3] is None
    assert values[2][0] == "" and values[2][1] is None and values[2][2] is None
    assert values[3] == ("ZZZZZZZZZZ", 99999, 0.0, datetime.date(1999, 12, 31))

    raw = path.read_bytes()
    assert raw[0] == 0x03 and int.from_bytes(raw[4:8], "little") == 4
    assert raw[-1] == 0x1A


def test_a_generated_data_root_reads_in_python_dbf(tmp_path):
    zeldemo = os.path.join(os.environ.get("ZEL_BINARY_DIR", "build"), "tools", "zeldemo")
    if not os.path.exists(zeldemo):
        pytest.skip("zeldemo not built")
    subprocess.run([zeldemo, "--root", str(tmp_path), "--documents", "40", "--seed", "7"], check=True, timeout=60)
    files = {p.name.upper(): p for p in (tmp_path / "DATEN").iterdir()}
    counts = {}
    for name in ("AS1000.DBF", "AP1000.DBF", "LL1000.DBF", "LA1000.DBF"):
        table = dbf.Table(str(files[name]), codepage="cp850")
        table.open(dbf.READ_ONLY)
        counts[name] = len(table)
        names = [f.upper() for f in table.field_names]
        table.close()
        _, records = dump(files[name])
        assert len(records) == counts[name]
        if name == "AP1000.DBF":
            for field in ("AP04", "AP06", "AP07", "AP08", "AP09", "AP10", "AP12", "AP13", "AP18", "AP21"):
                assert field in names
    assert counts["AS1000.DBF"] == 40 and counts["AP1000.DBF"] == 160
    indexes = sorted(p.name.upper() for p in (tmp_path / "INDEX").iterdir())
    assert indexes == ["AP1001.NTX", "LA1001.NTX", "LA1004.NTX", "LL1001.NTX"]
