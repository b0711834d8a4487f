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
    # The names are one block of text, each ended by a zero byte and each given once, and a row
    # holds its name's offset in it: the table then needs no relocation when the program is
    # loaded. As pointers, its rows were half of the data the loader had to relocate at every
    # start, on pages each start copied.
    offsets = {}
    pieces = []
    size = 0
    for oui in sorted(names):
        name = names[oui]
        if name not in offsets:
            offsets[name] = size
            pieces.append(c_literal(name + '\0'))
            size += len(name.encode('utf-8')) + 1
    lines = ['// Generated from %s by GenerateOuiTable.py; do not edit.' % source.split('/')[-1],
             '#include <cstdint>', '', '#include "common/convert/NameTables.h"', '', 'namespace {',
             'char const names[] =']
    lines += ['    %s' % p for p in pieces]
    lines[-1] += ';'
    lines += ['struct Row {', '  uint32_t id;', '  uint32_t name;', '};', 'Row const rows[] = {']
    for oui in sorted(names):
        lines.append('    {0x%06X, %d},' % (oui, offsets[names[oui]]))
    lines += ['};', '}  // namespace', '',
              '// Made on first use and kept for the whole run: the names point into the block.',
              'NameEntry const* manufacturerTable() {',
              '  static NameEntry const* const table = [] {',
              '    unsigned const n = sizeof rows / sizeof *rows;',
              '    NameEntry* t = new NameEntry[n + 1];',
              '    for (unsigned i = 0; i < n; ++i)',
              '      t[i] = NameEntry{rows[i].id, names + rows[i].name};',
              '    t[n] = NameEntry{0, nullptr};',
              '    return t;',
              '  }();',
              '  return table;',
              '}',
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
