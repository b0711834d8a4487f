#!/usr/bin/env python3
# Writes the manufacturer table (C++ source) from the IEEE MA-L registry text that Debian's
# ieee-data ships: one row per organisationally unique identifier, ascending, the first name
# given for an id kept, names cut to 89 characters on a character boundary.
import re
import sys

LIMIT = 89


def c_literal(text):
    out = []
    for b in text.encode('utf-8'):
        if b in (0x22, 0x5C) or b < 0x20 or b > 0x7E or b == 0x3F:
            out.append('\\%03o' % b)
        else:
            out.append(chr(b))
    return '"' + ''.join(out) + '"'


def main(source, target):
    names = {}
    row = re.compile(r'^[ \t]*([0-9A-Fa-f]{6})[ \t]+\(base 16\)(.*)$')
    with open(source, encoding='utf-8', errors='replace') as f:
        for line in f:
            m = row.match(line)
            if m:
                # Runs of ASCII blanks become one blank; other characters stay as they are.
                name = ' '.join(w for w in re.split(r'[ \t\r\n\f\v]+', m.group(2)) if w)[:LIMIT]
                names.setdefault(int(m.group(1), 16), name)
    if len(names) < 1000:
        sys.exit('%s: only %d rows; is it the IEEE OUI registry?' % (source, len(names)))
    lines = ['// Generated from %s by GenerateOuiTable.py; do not edit.' % source.split('/')[-1],
             '#include "common/convert/NameTables.h"', '', 'namespace {', 'NameEntry const rows[] = {']
    for oui in sorted(names):
        lines.append('    {0x%06X, %s},' % (oui, c_literal(names[oui])))
    lines += ['    {0, nullptr},', '};', '}  // namespace', '',
              'NameEntry const* manufacturerTable() {', '  return rows;', '}',
              'unsigned manufacturerTableSize() {', '  return %d;' % len(names), '}', '']
    text = '\n'.join(lines)
    try:
        with open(target, encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(target, 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
