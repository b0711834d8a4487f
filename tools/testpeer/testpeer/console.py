"""The console the terminal service runs under a pseudo-terminal: a few
fixed commands, never a shell.  argv: kind, address, user.

It prints "console <kind> <address>" and a prompt "> "; each line read is
answered "echo: <line>", "size" with "size <columns>x<rows>" of its
terminal, and "exit" (or the end of input) ends it.
"""

import os
import sys


def main(argv):
    kind = argv[1] if len(argv) > 1 else "0"
    address = argv[2] if len(argv) > 2 else ""
    out = sys.stdout
    out.write("console %s %s\n" % (kind, address))
    while True:
        out.write("> ")
        out.flush()
        line = sys.stdin.readline()
        if not line:
            return 0
        line = line.rstrip("\r\n")
        if line == "exit":
            return 0
        if line == "size":
            size = os.get_terminal_size(sys.stdin.fileno())
            out.write("size %dx%d\n" % (size.columns, size.lines))
        else:
            out.write("echo: %s\n" % line)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
