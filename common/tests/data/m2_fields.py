#!/usr/bin/env python3
"""Decodes flat object messages with the test server's own M2 codec and checks that each holds
exactly the fields the field dictionary gives its type for the write mask (5): the same message
ids in the same value kinds, nothing more. Usage: m2_fields.py DICTIONARY PEER_DIR TYPE=FILE..."""

import os
import sys

CODEC_KIND = {"bool": 0x00, "u32": 0x08, "IPv4": 0x08, "u64": 0x10, "IPv6": 0x18, "string": 0x20,
              "raw": 0x30, "u32 list": 0x88, "IPv4 list": 0x88, "string list": 0xA0}


def main(argv):
    here = os.path.dirname(os.path.abspath(argv[1]))
    sys.path.insert(0, here)
    sys.path.insert(0, os.path.abspath(argv[2]))
    import dictionary
    from testpeer import m2
    types = {t.name: t for t in dictionary.read(argv[1])}
    errors = []
    for arg in argv[3:]:
        name, _, path = arg.partition("=")
        chain, t = [], types[name]
        while t is not None:
            chain.insert(0, t)
            t = types[t.base] if t.base is not None else None
        want = set()
        for t in chain:
            for f in t.fields:
                if f.flags & 5 and f.codec != "none":
                    want.add((CODEC_KIND[f.codec], f.fid))
        with open(path, "rb") as fh:
            msg = m2.Message.decode(fh.read())
        got = set(msg.fields.keys())
        for kind, fid in sorted(want - got):
            errors.append("%s: missing field 0x%06X of kind 0x%02X" % (name, fid, kind))
        for kind, fid in sorted(got - want):
            errors.append("%s: unexpected field 0x%06X of kind 0x%02X" % (name, fid, kind))
        print("%s: %d fields" % (name, len(got)))
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
