#!/usr/bin/env python3
"""Outside checks of the sampler's panes page, reading only what the program prints.

headless: the page prints each leaf's rectangle in its parent's pixels and gives t1 the focus.
x11: under a private Xvfb, keys typed with xdotool (XTEST) move the focus t1, t2, t3, t1 with Tab,
and Ctrl+F4 reaches the frame as SC_CLOSE, after which the program ends with status 0.

usage: panes_check.py GUISAMPLER WORKDIR headless|x11
"""
import os
import select
import shutil
import subprocess
import sys
import time

RECTS = [
    "rect a 0 10 46 20",
    "rect b 48 10 68 20",
    "rect c 70 10 100 20",
    "rect g0 0 0 100 26",
    "rect g1 106 0 206 26",
    "rect g2 0 32 100 58",
    "rect g3 106 32 206 58",
    "rect g4 0 64 100 90",
]


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def headless(sampler, work):
    png = os.path.join(work, "panes-headless.png")
    run = subprocess.run([sampler, "--page", "panes", "--png", png], capture_output=True, text=True,
                         timeout=60, env=dict(os.environ, ZORV_DISPLAY="headless"))
    if run.returncode != 0:
        fail("status %d: %s" % (run.returncode, run.stderr))
    lines = run.stdout.splitlines()
    rects = [line for line in lines if line.startswith("rect ")]
    if rects != RECTS:
        fail("rectangles:\n%s\nwanted:\n%s" % ("\n".join(rects), "\n".join(RECTS)))
    focus = [line for line in lines if line.startswith("focus ")]
    if not focus or focus[0] != "focus t1":
        fail("the first focus line is not t1: %r" % focus)
    print("headless: %d rectangles, %s" % (len(rects), focus[0]))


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


def x11(sampler, work):
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("SKIP: Xvfb or xdotool missing")
        return
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    env = dict(os.environ, DISPLAY=display)
    env.pop("ZORV_DISPLAY", None)
    program = subprocess.Popen([sampler, "--page", "panes", "--display", "x11", "--views",
                                os.path.join(work, "panes.viw")], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env)
    out = Lines(program.stdout)
    seen = []

    def wait_for(wanted, allowed=()):
        deadline = time.monotonic() + 15
        while True:
            line = out.next(deadline)
            if line is None:
                fail("no %r; seen so far: %r" % (wanted, seen))
            seen.append(line)
            if line == wanted:
                return
            if line.startswith("focus ") and line not in allowed:
                fail("%r came before %r; seen: %r" % (line, wanted, seen))

    def xdotool(*args):
        subprocess.run(["xdotool"] + list(args), env=env, check=True, timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    try:
        wait_for("window zorv sampler", allowed=("focus t1",))
        found = subprocess.run(["xdotool", "search", "--sync", "--name", "zorv sampler"], env=env,
                               capture_output=True, text=True, timeout=20)
        window = found.stdout.split()[0] if found.stdout.split() else None
        if not window:
            fail("xdotool does not find the frame")
        xdotool("windowfocus", "--sync", window)
        if "focus t1" not in seen:
            wait_for("focus t1")
        # Activation may give t1 the focus once more before the first key arrives.
        xdotool("key", "Tab")
        wait_for("focus t2", allowed=("focus t1",))
        xdotool("key", "Tab")
        wait_for("focus t3")
        xdotool("key", "Tab")
        wait_for("focus t1")
        xdotool("key", "ctrl+F4")
        wait_for("syscommand SC_CLOSE")
        status = program.wait(timeout=15)
        if status != 0:
            fail("status %d after closing: %s" % (status, program.stderr.read().decode()))
        print("x11: Tab cycled t1, t2, t3, t1; Ctrl+F4 reached the frame as SC_CLOSE")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        server.terminate()
        server.wait()


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("headless", "x11"):
        print(__doc__)
        sys.exit(2)
    sampler, work, mode = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    (headless if mode == "headless" else x11)(sampler, work)


if __name__ == "__main__":
    main()
