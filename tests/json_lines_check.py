"""Holds linkstat's JSON Lines to its CSV table of the same logs: argv[1] the CSV, argv[2] the
JSON Lines. Each line must parse alone (as UTF-8), with the header's columns as its keys in
order; an empty field is null, a number column a JSON number with the CSV's digits, a text the
CSV's text without its spreadsheet quote (UTF-8 as it stands, other bytes as Latin-1)."""
import csv
import json
import sys

TEXT_COLUMNS = {"log", "end", "call", "first", "last", "status", "date", "date_source"}


def number(text):
    return ("number", text)


def as_text(raw):
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


with open(sys.argv[1], newline="", encoding="latin-1") as table:
    rows = list(csv.reader(table))
header = rows[0]
with open(sys.argv[2], "rb") as lines:
    objects = lines.read().split(b"\n")
assert objects[-1] == b"", "the last line has no line end"
objects = objects[:-1]
assert len(objects) == len(rows) - 1, (len(objects), len(rows) - 1)
for raw, row in zip(objects, rows[1:]):
    obj = json.loads(raw.decode("utf-8"), parse_int=number, parse_float=number)
    assert list(obj) == header, list(obj)
    for key, field in zip(header, row):
        value = obj[key]
        if field == "":
            assert value is None, (key, value)
            continue
        text = as_text(field.encode("latin-1"))
        if key in TEXT_COLUMNS:
            if key in ("log", "call") and text[:1] == "'" and text[1:2] in ("=", "+", "-", "@", "\t", "\r"):
                text = text[1:]
            assert value == text, (key, value, text)
        else:
            assert value == ("number", field), (key, value, field)
print("json lines: %d rows as the table's" % len(objects))
