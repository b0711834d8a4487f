#!/usr/bin/env python3
"""Outside checks of the sampler's panes page, reading only what the program prints.

headless: the page prints each leaf's rectangle in its parent's pixels and gives t1 the focus.
x11: under a private Xvfb, keys typed with xdotool (XTEST) move the focus t1, t2, t3, t1 with Tab,
and Ctrl+F4 reaches the frame as SC_CLOSE, after which the program ends with status 0.

usage: panes_check.py GUISAMPLER WORKDIR headless|x11
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import BOUND  # noqa: E402
from samplercheck import Sampler, fail, missing_tools, run_headless, start_xvfb, stop_xvfb, x11_env  # noqa: E402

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


def headless(sampler, work):
    lines = run_headless(sampler, "panes", ["--png", os.path.join(work, "panes-headless.png")])
    rects = [line for line in lines if line.startswith("rect ")]
    if rects != RECTS:
        fail("rectangles:\n%s\nwanted:\n%s" % ("\n".join(rects), "\n".join(RECTS)))
    focus = [line for line in lines if line.startswith("focus ")]
    if not focus or focus[0] != "focus t1":
        fail("the first focus line is not t1: %r" % focus)
    print("headless: %d rectangles, %s" % (len(rects), focus[0]))


def x11(sampler, work):
    if missing_tools("Xvfb", "xdotool"):
        return
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    run = Sampler(sampler, "panes", x11_env(display),
                  ["--display", "x11", "--views", os.path.join(work, "panes.viw")])

    def wait_for(wanted, allowed=()):
        deadline = time.monotonic() + BOUND
        while True:
            line = run.next_line(deadline)
            if line is None:
                fail("no %r; seen so far: %r" % (wanted, run.seen))
            if line == wanted:
                return
            if line.startswith("focus ") and line not in allowed:
                fail("%r came before %r; seen: %r" % (line, wanted, run.seen))

    try:
        wait_for("window zorv sampler", allowed=("focus t1",))
        window = run.frame()
        run.xdotool("windowfocus", "--sync", window)
        if "focus t1" not in run.seen:
            wait_for("focus t1")
        # Activation may give t1 the focus once more before the first key arrives.
        run.xdotool("key", "Tab")
        wait_for("focus t2", allowed=("focus t1",))
        run.xdotool("key", "Tab")
        wait_for("focus t3")
        run.xdotool("key", "Tab")
        wait_for("focus t1")
        run.xdotool("key", "ctrl+F4")
        wait_for("syscommand SC_CLOSE")
        run.finish()
        print("x11: Tab cycled t1, t2, t3, t1; Ctrl+F4 reached the frame as SC_CLOSE")
    finally:
        run.close()
        stop_xvfb(server)


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("headless", "x11"):
        print(__doc__)
        sys.exit(2)
    sampler, work, mode = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    (headless if mode == "headless" else x11)(sampler, work)


if __name__ == "__main__":
    main()
