#!/usr/bin/env python3
"""An independent reader of the views file, written from its description.

The file is one settings message in the compact flat form: per entry a one-byte name length, the
name, the value length in 7-bit groups (low group first, 0x80 meaning "more"), then the value; nothing
before or after. Prints one line per entry: "<name> <length>", and for "window-placement" the eleven
little-endian 32-bit fields (length, flags, show command, minimized x y, maximized x y, normal
left top right bottom). Exits 1 when the file does not parse as a whole.
usage: read_views.py FILE
"""
import struct
import sys


def entries(data):
    i = 0
    while i < len(data):
        n = data[i]
        i += 1
        if i + n > len(data):
            raise ValueError("name runs past the end")
        name = data[i:i + n].decode()
        i += n
        length, shift = 0, 0
        while True:
            if i >= len(data):
                raise ValueError("length runs past the end")
            b = data[i]
            i += 1
            length |= (b & 0x7F) << shift
            shift += 7
            if not b & 0x80:
                break
        if i + length > len(data):
            raise ValueError("value runs past the end")
        yield name, data[i:i + length]
        i += length


def main():
    data = open(sys.argv[1], "rb").read()
    try:
        for name, value in entries(data):
            line = "%s %d" % (name, len(value))
            if name == "window-placement" and len(value) == 44:
                line += " " + " ".join(str(v) for v in struct.unpack("<IIIiiiiiiii", value))
            print(line)
    except ValueError as e:
        print("unparsable: %s" % e)
        sys.exit(1)


if __name__ == "__main__":
    main()
