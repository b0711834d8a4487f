#!/usr/bin/env python3
"""Reads an exported CSV file with Python's own csv module, as a spreadsheet import would.

Prints the rows as one JSON list of lists of strings (UTF-8, not ASCII-escaped). Exits 2 when a
line feed in the file is not preceded by a carriage return (every line end must be CR LF) or the
file does not end with CR LF, and 1 when the csv module refuses the file.
usage: read_csv.py FILE
"""
import csv
import json
import sys


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    for i, b in enumerate(data):
        if b == 0x0A and (i == 0 or data[i - 1] != 0x0D):
            print("bare line feed at byte %d" % i)
            return 2
    if not data.endswith(b"\r\n"):
        print("no CR LF at the end")
        return 2
    try:
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f, strict=True))
    except (csv.Error, UnicodeDecodeError) as e:
        print("csv error: %s" % e)
        return 1
    sys.stdout.write(json.dumps(rows, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
