#!/usr/bin/env python3
"""The sampler's menu sheet under a private Xvfb, driven with xdotool (XTEST) as a person would.

A right click on the sheet opens the menu ("menu open"); the sheet's 100 ms timer keeps printing
"tick" while the menu's own loop runs; Down five times, Right and Return choose "Deep"
("chosen 7"); a second menu is dismissed by a click on the root window, far from the program's
windows ("chosen 0"), which only a menu holding the pointer hears.

usage: menu_check.py PLATFORMSAMPLER
"""
import os
import select
import shutil
import subprocess
import sys
import time


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


class Lines:
    """Lines of a child's output, read with a deadline."""

    def __init__(self, stream):
        self.stream = stream
        self.buffer = b""

    def next(self, deadline):
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.stream], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.stream.fileno(), 4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 1)
        if ready:
            c = os.read(read_end, 1)
            if not c or c == b"\n":
                break
            number += c
    os.close(read_end)
    if not number:
        server.kill()
        return None, None
    return server, ":" + number.decode()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sampler = sys.argv[1]
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("SKIP: Xvfb or xdotool missing")
        return
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    env = dict(os.environ, DISPLAY=display)
    env.pop("ZORV_DISPLAY", None)
    program = subprocess.Popen([sampler, "--sheet", "menu", "--display", "x11"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env)
    out = Lines(program.stdout)
    seen = []

    def wait_for(wanted):
        """Waits for a line; answers the lines that came before it since the last wait."""
        deadline = time.monotonic() + 20
        before = []
        while True:
            line = out.next(deadline)
            if line is None:
                fail("no %r; seen so far: %r" % (wanted, seen[-40:]))
            seen.append(line)
            if line == wanted or (wanted.endswith(" ") and line.startswith(wanted)):
                return before, line
            before.append(line)

    def xdotool(*args):
        subprocess.run(["xdotool"] + list(args), env=env, check=True, timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def open_menu():
        xdotool("mousemove", "--sync", "120", "100", "click", "3")
        wait_for("menu open")
        # The sheet's timer runs inside the menu's loop.
        wait_for("tick")

    try:
        wait_for("window zorv sampler")
        open_menu()
        xdotool("key", "Down", "Down", "Down", "Down", "Down", "Right", "Return")
        _, chosen = wait_for("chosen ")
        if chosen != "chosen 7":
            fail("Down x5, Right, Return gave %r, not 'chosen 7'" % chosen)
        open_menu()
        xdotool("mousemove", "--sync", "1200", "1000", "click", "1")
        _, chosen = wait_for("chosen ")
        if chosen != "chosen 0":
            fail("a click on the root gave %r, not 'chosen 0'" % chosen)
        print("x11: chosen 7 by the keys, chosen 0 by a click on the root, ticks while the menu ran")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
