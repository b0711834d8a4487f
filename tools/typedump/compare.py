#!/usr/bin/env python3
"""Runs typedump and compares the registry it prints with the field dictionary: the same types in
the same order with the same ids, bases and fields, and every default equal in value (numbers
compared as numbers, "the current time" as any time). Exits 1 on the first list of differences."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../common/object/types"))
import dictionary  # noqa: E402


def value(code, text):
    if text in ("empty", "no value", "all zero", "true", "false") or text.startswith('"') or text.startswith("font"):
        return text
    if code in (1006, 1015) and text.startswith("list: "):
        return [value(1001, i) if "." not in i else i for i in text[6:].split(", ")]
    if code in (1013, 1014):
        return text
    return 0xFFFFFFFF if text == "-1" else int(text, 0)


def main(argv):
    out = subprocess.run([argv[1]], check=True, capture_output=True, text=True).stdout.split("\n")
    types = dictionary.read(argv[2])
    errors = []
    lines = [l for l in out if l]
    i = 0
    for t in types:
        head = lines[i].split("\t") if i < len(lines) else []
        i += 1
        want = [str(t.number), t.name or "-", "-1" if t.type_id == 0xFFFFFFFF else str(t.type_id),
                "-" if t.base is None else (t.base or "root"), str(t.count)]
        if head != want:
            errors.append("type %s: typedump says %s" % (want, head))
        for f in t.fields:
            cells = lines[i].split("\t")[1:] if i < len(lines) else []
            i += 1
            if len(cells) != 5:
                errors.append("%s.%s: typedump line %r" % (t.name, f.name, cells))
                continue
            name, fid, code, flags, default = cells
            if name != f.name or int(fid, 16) != (f.fid or 0) or int(code) != f.code or int(flags, 16) != f.flags:
                errors.append("%s.%s: typedump says %s" % (t.name, f.name, cells))
            if f.default == "the current time":
                continue
            if value(f.code, default) != value(f.code, f.default):
                errors.append("%s.%s: default %r, dictionary %r" % (t.name, f.name, default, f.default))
    if i != len(lines):
        errors.append("typedump printed %d lines more" % (len(lines) - i))
    for e in errors:
        print(e)
    print("%d types compared, %d differences" % (len(types), len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
