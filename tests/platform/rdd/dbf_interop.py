"""Reads and writes DBF tables with Debian's independent DBF modules, for the interop tests.

  read PATH          print the records (dbfread) as JSON: text as hex of its bytes
  readtext PATH      print the records (dbfread) as JSON, text decoded by the table's own
                     code-page mark and written as UTF-8 hex
  write PATH TYPE    write the fixed sample table with python-dbf (TYPE db3 or fp, optionally
                     followed by -CODEPAGE, e.g. db3-cp437; cp1252 otherwise)
"""
import datetime
import json
import sys


def encode(value):
    if isinstance(value, bytes):
        return {"hex": value.hex()}
    if isinstance(value, str):
        return {"hex": value.encode("latin-1").hex()}
    if isinstance(value, (datetime.date, datetime.datetime)):
        return {"date": value.strftime("%Y%m%d")}
    if isinstance(value, bool) or value is None:
        return value
    if isinstance(value, (int, float)):
        return {"num": float(value)}
    return {"other": repr(value)}


def read(path):
    import dbfread
    table = dbfread.DBF(path, encoding="latin-1", char_decode_errors="strict", load=True)
    rows = [[encode(v) for v in rec.values()] for rec in table.records]
    print(json.dumps({"fields": [f.name for f in table.fields], "rows": rows}))


def readtext(path):
    import dbfread
    table = dbfread.DBF(path, char_decode_errors="strict", load=True)
    rows = [[{"utf8": v.encode("utf-8").hex()} if isinstance(v, str) else encode(v)
             for v in rec.values()] for rec in table.records]
    print(json.dumps({"fields": [f.name for f in table.fields], "rows": rows}))


SAMPLE = [
    ("Alpha", 1.25, datetime.date(2005, 3, 3), True, "first memo"),
    ("B\u00e4r", -42.5, datetime.date(1999, 12, 31), False, "second\r\nline \u00fc"),
    ("", 0.0, None, None, ""),
]


def write(path, kind):
    import dbf
    kind, _, codepage = kind.partition("-")
    table = dbf.Table(path, "NAME C(10); AMOUNT N(8,2); DAY D; OK L; NOTE M",
                      dbf_type=kind, codepage=codepage or "cp1252")
    table.open(mode=dbf.READ_WRITE)
    for row in SAMPLE:
        table.append(tuple(row))
    table.close()


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2])
    elif sys.argv[1] == "readtext":
        readtext(sys.argv[2])
    else:
        write(sys.argv[2], sys.argv[3])
