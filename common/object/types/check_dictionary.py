#!/usr/bin/env python3
"""Checks the field dictionary on its own: each type's field lines against its typed own-field
count and the expected totals, unique field names and message ids within every type (inherited
fields included), bases that stand earlier, defaults that parse for their value code, and
agreement with the test server's own type table (message ids, codecs, codes, flags and, where
the table gives them, defaults).
Prints every disagreement and exits 1 when there is one."""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import dictionary  # noqa: E402

EXPECTED_TYPES = 64
EXPECTED_FIELDS = 863
U32 = 0xFFFFFFFF


def parse_number(text, limit=U32):
    if text == "-1":
        return limit
    value = int(text, 0)
    if not 0 <= value <= limit:
        raise ValueError("out of range")
    return value


def parse_ipv4(text):
    parts = text.split(".")
    if len(parts) != 4 or not all(p.isdigit() and int(p) < 256 for p in parts):
        raise ValueError("not a dotted address")
    return parts


def parse_c_text(text):
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise ValueError("not a quoted text")
    body = text[1:-1]
    i = 0
    while i < len(body):
        if body[i] == "\\":
            if i + 1 >= len(body) or body[i + 1] not in 'nrt"\\0':
                raise ValueError("bad escape")
            i += 2
        elif body[i] == '"':
            raise ValueError("unescaped quote")
        else:
            i += 1
    return body


def parse_default(field):
    """Raises ValueError when the default text is not a value of the field's code."""
    d, code = field.default, field.code
    if code == 1000:
        if d not in ("true", "false"):
            raise ValueError("a bool default is true or false")
    elif code in (1001, 1009, 1010):
        parse_number(d)
    elif code == 1011:
        if d != "the current time":
            parse_number(d)
    elif code == 1003:
        parse_number(d, (1 << 64) - 1)
    elif code == 1004:
        if d != "empty":
            parse_c_text(d)
    elif code == 1005:
        if d not in ("empty", "font A", "font B", "font C"):
            raise ValueError("a byte default is empty or a font")
    elif code in (1006, 1015):
        if d != "empty":
            if not d.startswith("list: "):
                raise ValueError("a list default is empty or list: ...")
            for item in d[len("list: "):].split(", "):
                if code == 1015 and "." in item:
                    parse_ipv4(item)
                else:
                    parse_number(item)
    elif code in (1007, 1008):
        if d != "empty":
            raise ValueError("only empty lists")
    elif code == 1012:
        if d != "no value":
            raise ValueError("a field without value has no value")
    elif code == 1013:
        parse_ipv4(d)
    elif code == 1014:
        first, sep, last = d.partition(" to ")
        if not sep:
            raise ValueError("a range is 'a to b'")
        parse_ipv4(first)
        parse_ipv4(last)
    elif code == 1018:
        if d != "all zero":
            raise ValueError("an IPv6 default is all zero")
    else:
        raise ValueError("no default form for code %d" % code)


# Which codec may carry which value codes.
CODEC_CODES = {
    "bool": {1000},
    "u32": {1001, 1009, 1010, 1011, 1013},
    "u64": {1003},
    "string": {1004},
    "IPv4": {1013},
    "IPv6": {1018},
    "raw": {1005},
    "u32 list": {1006},
    "IPv4 list": {1006, 1015},
    "string list": {1008},
    "none": {1012, 1014},
}


def check(types, peer_table):
    errors = []
    by_name = {}
    element_checks = []
    total = 0
    for t in types:
        where = "type %r (line %d)" % (t.name, t.line)
        if len(t.fields) != t.count:
            errors.append("%s: %d field lines, %d own fields typed" % (where, len(t.fields), t.count))
        total += len(t.fields)
        if t.name in by_name:
            errors.append("%s: registered twice" % where)
        stripped = t.name.replace(" ", "")
        if any(o.name.replace(" ", "") == stripped for o in by_name.values()):
            errors.append("%s: stripped name registered twice" % where)
        if t.base is None:
            inherited = []
        elif t.base not in by_name:
            errors.append("%s: base %r does not stand earlier" % (where, t.base))
            inherited = []
        else:
            inherited = by_name[t.base].all_fields
        t.all_fields = inherited + t.fields
        names, ids = {}, {}
        for f in t.all_fields:
            if f.name in names:
                errors.append("%s: field %r twice (lines %d, %d)" % (where, f.name, names[f.name], f.line))
            names[f.name] = f.line
            if f.fid is not None:
                if f.fid in ids:
                    errors.append("%s: message id %#x twice (lines %d, %d)" % (where, f.fid, ids[f.fid], f.line))
                ids[f.fid] = f.line
        for f in t.fields:
            if f.code not in CODEC_CODES[f.codec]:
                errors.append("line %d: codec %s cannot carry code %d" % (f.line, f.codec, f.code))
            try:
                parse_default(f)
            except ValueError as e:
                errors.append("line %d: default %r of %r: %s" % (f.line, f.default, f.name, e))
        for key, value in t.rules.items():
            if key == "element":
                if value not in by_name and value != t.name:
                    element_checks.append((t, value))
                continue
            if key in ("ordered", "own"):
                continue
            field = value.lstrip("!").split("=")[0].replace("unless:", "")
            if key == "editable" and value == "never":
                continue
            if field not in names:
                errors.append("%s: rule %s names no field %r" % (where, key, field))
        by_name[t.name] = t
    for t, element in element_checks:
        if element not in by_name:
            errors.append("type %r: element type %r is not registered" % (t.name, element))
    if len(types) != EXPECTED_TYPES:
        errors.append("%d types, %d expected" % (len(types), EXPECTED_TYPES))
    if total != EXPECTED_FIELDS:
        errors.append("%d fields, %d expected" % (total, EXPECTED_FIELDS))
    errors.extend(compare_with_peer(by_name, peer_table))
    return errors


def compare_with_peer(by_name, peer_table):
    """The test server's table lists the types it serves, each with its own fields."""
    errors = []
    served = {entry[0] for entry in peer_table}
    unserved = [name for name in by_name if name not in served]
    if unserved:
        # Types the server never names (the router-system rows) need no entry of the test server.
        print("not in the test server's table, not compared: %s" % ", ".join(unserved))
    for name, type_id, base, fields in peer_table:
        t = by_name.get(name)
        if t is None:
            errors.append("test server type %r is not in the dictionary" % name)
            continue
        mine_id = None if t.type_id == U32 else t.type_id
        if name and mine_id != type_id:
            errors.append("type %r: type id %s here, %s in the test server" % (name, mine_id, type_id))
        if len(fields) != len(t.fields):
            errors.append("type %r: %d fields here, %d in the test server" % (name, len(t.fields), len(fields)))
        for mine, peer in zip(t.fields, fields):
            # The served types' rows end with the default the server fills an object with.
            pname, pfid, pcodec, pcode, pflags = peer[:5]
            if mine.name != pname:
                errors.append("line %d: field %r here, %r in the test server" % (mine.line, mine.name, pname))
                continue
            if mine.fid != pfid:
                errors.append("line %d: %r message id %s here, %s in the test server" % (
                    mine.line, mine.name, mine.fid, pfid))
            if mine.codec != (pcodec or "none"):
                errors.append("line %d: %r codec %s here, %s in the test server" % (
                    mine.line, mine.name, mine.codec, pcodec))
            if mine.code != pcode:
                errors.append("line %d: %r code %d here, %d in the test server" % (mine.line, mine.name, mine.code, pcode))
            if mine.flags != pflags:
                errors.append("line %d: %r flags %#x here, %#x in the test server" % (
                    mine.line, mine.name, mine.flags, pflags))
            if len(peer) > 5 and mine.default != peer[5]:
                errors.append("line %d: %r default %s here, %s in the test server" % (
                    mine.line, mine.name, mine.default, peer[5]))
    return errors


def main(argv):
    path = argv[1] if len(argv) > 1 else os.path.join(HERE, "FieldDictionary.txt")
    peer_dir = argv[2] if len(argv) > 2 else os.path.join(HERE, "../../../tools/testpeer")
    sys.path.insert(0, os.path.abspath(peer_dir))
    from testpeer.types_table import TYPE_TABLE
    from testpeer.types_router import ROUTER_TYPE_TABLE
    try:
        types = dictionary.read(path)
    except dictionary.DictionaryError as e:
        print("%s: %s" % (path, e))
        return 1
    errors = check(types, list(TYPE_TABLE) + list(ROUTER_TYPE_TABLE))
    for e in errors:
        print("%s: %s" % (path, e))
    if not errors:
        print("%s: %d types, %d fields agree" % (path, len(types), sum(len(t.fields) for t in types)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
