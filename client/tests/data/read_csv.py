#!/usr/bin/env python3
"""Reads an exported CSV file with Python's own csv module, as a spreadsheet import would.

Prints the rows as one JSON list of lists of strings (UTF-8, not ASCII-escaped). Exits 2 when a
line feed in the file is not preceded by a carriage return (every line end must be CR LF) or the
file does not end with CR LF, and 1 when the csv module refuses the file.

With --formula-cells it prints instead, as a JSON list, every cell that starts a formula ("=", "+",
"-" or "@") when the file is read with a comma, a semicolon or a tab as separator, minding the
double quotes and ignoring them, as spreadsheets set to other separators read it. A cell of plain
numbers (a sign, digits, a decimal point, an exponent), alone or run together by another reader's
separators, is a number to a spreadsheet and not counted.
usage: read_csv.py FILE [--formula-cells]
"""
import csv
import json
import re
import sys

NUMBER = r"[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?"
NUMBERS = re.compile(NUMBER + r"(?:[,;\t]" + NUMBER + r")*")


def formula_cells(path):
    with open(path, newline="", encoding="utf-8") as f:
        text = f.read()
    found = []
    for delimiter in (",", ";", "\t"):
        for quoting in (csv.QUOTE_MINIMAL, csv.QUOTE_NONE):
            for row in csv.reader(text.splitlines(), delimiter=delimiter, quoting=quoting):
                for cell in row:
                    # A cell a reader took without its quotes may keep the opening one.
                    bare = cell[1:] if quoting == csv.QUOTE_NONE and cell.startswith('"') else cell
                    if bare[:1] in ("=", "+", "-", "@") and not NUMBERS.fullmatch(bare):
                        found.append(cell)
    sys.stdout.write(json.dumps(found, ensure_ascii=False))
    return 0


def main():
    path = sys.argv[1]
    if sys.argv[2:] == ["--formula-cells"]:
        return formula_cells(path)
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
