#!/usr/bin/env python3
"""The package menu as a person sees it: `pkgtool menu` runs on a pty inside tmux (80x25), keys
are typed with send-keys, and the screens read back with capture-pane are compared with screens
built here from the menu's layout rules (three columns 26 apart from row 7, the dependency block
from row 21, the cursor entry in reverse video)."""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shortpath"))
from privatetmux import PrivateTmux  # noqa: E402

PACKAGES = [  # name, depends, description
    ("system", ["libc"], "The base system: kernel, loader and the configuration store."),
    ("ppp", ["system"], "Point-to-point links over serial lines and tunnels."),
    ("dhcp", ["system"], "Address leases for the local networks."),
    ("libc", [], "The C library. " + "x" * 70 + " end"),
    ("vpn", ["ppp"], "Encrypted tunnels."),
    # Three lines: one more than the block's first rows hold, down to row 24.
    ("wifi", [], "Wireless interfaces: " + " ".join(["radio%02d" % i for i in range(24)]) + " end."),
    ("zeta", [], "The last one."),
]
HELP = ("Move around menu using 'p' and 'n' or arrow keys, select with 'spacebar'. Select all with 'a', "
        "minimum with 'm'. Press 'i' to install locally or 'q' to cancel and reboot.")


def wrap(text):
    """Lines as the menu wraps them: a line is printed before a word that would pass 77 columns."""
    lines, line = [], ""
    for word in text.replace("\n", " ").split(" "):
        if not word:
            continue
        if len(line) + len(word) > 77:
            lines.append(line)
            line = ""
        line += word + " "
    lines.append(line)
    return lines


def expected_screen(selected, cursor):
    rows = (len(PACKAGES) + 2) // 3
    screen = [""] * 25
    screen[0] = " " * 16 + "Welcome to Velkaris Router Software installation"
    for i, line in enumerate(wrap(HELP)):
        screen[2 + i] = line
    for i, (name, _, _) in enumerate(PACKAGES):
        row = i % rows + 7 - 1
        column = max((i // rows) * 26, 1) - 1  # column 0 of the escape means the first column
        text = " " + " [%s] %s " % ("X" if name in selected else " ", name)
        line = screen[row].ljust(column)
        screen[row] = line[:column] + text + line[column + len(text):]
    name, depends, description = PACKAGES[cursor]
    screen[20] = "%s (depends on %s):" % (name, ", ".join(depends) if depends else "nothing")
    for i, line in enumerate(wrap(description)):
        screen[21 + i] = line
    return [line.rstrip() for line in screen]


class Tmux(PrivateTmux):
    """The menu's tmux server, with screens read back and keys typed into its session "menu"."""

    def __init__(self):
        super().__init__("zm-")

    def capture(self, escapes=False):
        args = ["capture-pane", "-p", "-t", "menu"] + (["-e"] if escapes else [])
        return self.run(*args).stdout.split("\n")[:25]

    def wait_for(self, want, what):
        deadline = time.monotonic() + 20
        while True:
            got = [line.rstrip() for line in self.capture()]
            got += [""] * (25 - len(got))
            if got == want:
                return
            if time.monotonic() > deadline:
                print("screen differs (%s):" % what)
                for i, (g, w) in enumerate(zip(got, want)):
                    mark = "  " if g == w else "!="
                    print("%2d %s got  |%s|\n     want |%s|" % (i + 1, mark, g, w))
                sys.exit(1)
            time.sleep(0.05)

    def wait_for_text(self, text):
        deadline = time.monotonic() + 20
        while True:
            screen = "\n".join(self.capture())
            if text in screen:
                return screen
            if time.monotonic() > deadline:
                print("never saw %r in:\n%s" % (text, screen))
                sys.exit(1)
            time.sleep(0.05)

    def keys(self, *keys):
        self.run("send-keys", "-t", "menu", *keys)


def check_reverse(tmux, row, text):
    line = tmux.capture(escapes=True)[row - 1]
    if "\033[7m" + text not in line:
        print("row %d lacks %r in reverse video: %r" % (row, text, line))
        sys.exit(1)


def start(tmux, pkgtool, medium):
    tmux.run("kill-session", "-t", "menu", check=False)
    # tmux hands the command to a shell: the build folder and the medium may hold blanks.
    command = "%s menu %s; echo EXIT=$?; sleep 600" % (shlex.quote(pkgtool), shlex.quote(medium))
    tmux.new_session("-s", "menu", "-x", "80", "-y", "25", command)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pkgtool", required=True)
    args = parser.parse_args()
    if not shutil.which("tmux"):
        print("tmux is missing (packages.txt lists it)")
        return 1
    work = tempfile.mkdtemp(prefix="zorv-menu-")
    tmux = Tmux()
    try:
        medium = os.path.join(work, "floppy")
        os.mkdir(medium)
        for i, (name, depends, description) in enumerate(PACKAGES):
            parts = ["hdr=%s:0x01006600:1700000000" % name, "2=" + description]
            if depends:
                parts.append("3=%" + ",".join(depends))
            subprocess.run([args.pkgtool, "build", os.path.join(medium, "p%d.ulm" % (7 - i))] + parts, check=True)
        with open(os.path.join(medium, "defpacks"), "w") as f:
            f.write("wifi zeta\n")  # the menu still starts with the minimum

        start(tmux, args.pkgtool, medium)
        tmux.wait_for(expected_screen({"system"}, 0), "start")
        check_reverse(tmux, 7, " [X] system ")
        tmux.keys("Right")  # 0 -> 3 (libc)
        tmux.wait_for(expected_screen({"system"}, 3), "right")
        check_reverse(tmux, 7, " [ ] libc ")
        # wifi's description reaches row 24; going back to libc, whose two lines end on row 23,
        # must leave nothing of it (the block used to clear rows 21 to 23 only).
        tmux.keys("Down", "Down")
        tmux.wait_for(expected_screen({"system"}, 5), "wifi")
        tmux.keys("Up", "Up")
        tmux.wait_for(expected_screen({"system"}, 3), "back from wifi")
        tmux.keys("Down", "Space")  # vpn, with ppp
        tmux.wait_for(expected_screen({"system", "ppp", "vpn"}, 4), "vpn selected")
        tmux.keys("-H", "1b", "5b", "5a")  # ESC [ Z: nothing happens
        tmux.keys("Left", "Space")  # ppp: deselected with vpn, which depends on it
        tmux.wait_for(expected_screen({"system"}, 1), "ppp deselected")
        tmux.keys("Space", "Right", "Space", "i")  # ppp again, then vpn
        screen = tmux.wait_for_text("EXIT=0")
        tail = [line.strip() for line in screen.split("\n") if line.strip()]
        want = ["system-1.0", "ppp-1.0", "vpn-1.0", "EXIT=0"]
        if tail[-4:] != want:
            print("selection printed: %r, want %r" % (tail[-4:], want))
            return 1

        start(tmux, args.pkgtool, medium)
        tmux.wait_for(expected_screen({"system"}, 0), "second start")
        tmux.keys("a", "Q")
        tmux.wait_for_text("EXIT=1")

        # pkgtool order: each file after the last one it depends on, else in front; an older
        # copy of a package leaves with a warning.
        newer = os.path.join(work, "ppp-2.ulm")
        subprocess.run([args.pkgtool, "build", newer, "hdr=ppp:0x02006600:1700000000", "3=%system"], check=True)
        files = [os.path.join(medium, "p%d.ulm" % (7 - PACKAGES.index(p))) for p in PACKAGES
                 if p[0] in ("vpn", "ppp", "system", "libc")]
        by_name = dict(zip(["system", "ppp", "libc", "vpn"], files))
        ordered = subprocess.run([args.pkgtool, "order", by_name["vpn"], by_name["ppp"], by_name["system"],
                                  by_name["libc"], newer], check=True, capture_output=True, text=True).stdout
        want = ("WARNING: omitting package ppp-1.0: newer package is already provided\n"
                "libc-1.0\nsystem-1.0\nppp-2.0\nvpn-1.0\n")
        if ordered != want:
            print("pkgtool order printed %r, want %r" % (ordered, want))
            return 1

        os.remove(os.path.join(medium, "p1.ulm"))
        with open(os.path.join(medium, "p1.ulm"), "wb") as f:
            f.write(b"garbage")
        start(tmux, args.pkgtool, medium)
        tmux.wait_for_text("FATAL ERROR: Bad package p1.ulm")
        print("menu screens as expected")
        return 0
    finally:
        tmux.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
