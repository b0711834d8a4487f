#!/usr/bin/env python3
"""An independent reader and writer of the clipboard document for the XML tests.

  xml_reference.py parse FILE    parses FILE with xml.etree; prints "root <name> <version>",
                                 then per object "object <type>" and per field
                                 "field <name> <hex of the unescaped bytes>" (or "bad <name>"
                                 when its escapes are invalid)
  xml_reference.py write IN OUT  reads lines "object <type>" / "field <name> <hex>" from IN and
                                 writes them as a document with xml.etree to OUT: its own
                                 escaping, its own layout (no CR LF, attributes, a comment)
"""

import sys
import xml.etree.ElementTree as ET


def unescape(text):
    out = bytearray()
    i = 0
    raw = text.encode("ascii")
    while i < len(raw):
        c = raw[i]
        if c != 0x5C:
            out.append(c)
            i += 1
            continue
        if raw[i + 1:i + 2] == b"\\":
            out.append(0x5C)
            i += 2
            continue
        digits = raw[i + 1:i + 3]
        if len(digits) != 2 or any(d not in b"0123456789abcdefABCDEF" for d in digits):
            return None
        out.append(int(digits, 16))
        i += 3
    return bytes(out)


def escape(value):
    out = []
    for b in value:
        if b == 0x5C:
            out.append("\\\\")
        elif b < 0x20 or b > 0x7E:
            out.append("\\%02x" % b)
        else:
            out.append(chr(b))
    return "".join(out)


def parse(path):
    root = ET.parse(path).getroot()
    print("root %s %s" % (root.tag, root.get("version")))
    for obj in root:
        print("object %s" % obj.tag)
        for field in obj:
            value = unescape(field.text or "")
            if value is None:
                print("bad %s" % field.tag)
            else:
                print("field %s %s" % (field.tag, value.hex()))


def write(spec, path):
    root = ET.Element("zorv", {"version": "6.43", "written-by": "python"})
    root.text = "\n"
    root.append(ET.Comment(" a document written by the reference "))
    obj = None
    with open(spec) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "object":
                obj = ET.SubElement(root, parts[1], {"note": "attributes are ignored"})
                obj.text = "\n    "
                obj.tail = "\n"
            elif parts[0] == "field":
                field = ET.SubElement(obj, parts[1])
                field.text = escape(bytes.fromhex(parts[2] if len(parts) > 2 else ""))
                field.tail = "\n    "
    ET.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    if sys.argv[1] == "parse":
        parse(sys.argv[2])
    elif sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command")
