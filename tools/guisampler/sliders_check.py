#!/usr/bin/env python3
"""Outside checks of the sampler's sliders page, reading only what the program prints.

headless: against the test server (plain), the page prints where the two sliders and the split
pane's children and divider went: a 300-pixel pane at half gives the upper child 0-148, the
divider 148-151 and the lower child 151-300; at exit "split 50000".
x11: under a private Xvfb, xdotool drags the divider to the pane's bottom; the pane holds it at
95 percent, and the program prints "split 95000" when its frame is closed.
trace: under a private Xvfb against the test server (for the chart font), xdotool drags the "Time"
slider's lower marker 30 pixels to the right; the lines --trace prints follow it: the lower end
rises step by step to where the mouse let go, the upper end, the range and the step stay.
sound: a 0.2 s wave file written with Python's wave module, played by the real aplay on ALSA's
null device, ends with "sound done 1".

usage: sliders_check.py GUISAMPLER TESTPEER_DIR WORKDIR headless|x11|trace|sound
"""
import os
import re
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import BOUND  # noqa: E402
from samplercheck import (Sampler, TestServer, fail, missing_tools, run_headless, start_xvfb,  # noqa: E402
                          stop_xvfb, x11_env)


def rects_of(lines):
    """The last rectangle printed for each name (names may hold blanks)."""
    found = {}
    for line in lines:
        m = re.fullmatch(r"rect (.+) (-?\d+) (-?\d+) (-?\d+) (-?\d+)", line)
        if m:
            found[m.group(1)] = tuple(int(v) for v in m.groups()[1:])
    return found


def headless(sampler, peer_dir, work):
    server = TestServer(peer_dir, work)
    try:
        os.environ.update(ZORV_USER="admin", ZORV_PASSWORD="secret")
        lines = run_headless(sampler, "sliders", ["--png", os.path.join(work, "sliders.png"), "--server",
                                                  "127.0.0.1:%d" % server.port])
    finally:
        server.stop()
    rects = rects_of(lines)
    want = {"top": (0, 0, 200, 148), "divider": (0, 148, 200, 151), "bottom": (0, 151, 200, 300)}
    for name, rect in want.items():
        if rects.get(name) != rect:
            fail("%s at %r, wanted %r; printed: %r" % (name, rects.get(name), rect, lines))
    for name in ("Time", "Probe Interval"):
        r = rects.get(name)
        if not r or r[2] - r[0] < 100 or r[3] - r[1] < 20:
            fail("the %s slider is not shown in full: %r; printed: %r" % (name, r, lines))
    if "split 50000" not in lines:
        fail("no split 50000 at exit: %r" % lines)
    print("headless: %s" % ", ".join("%s %r" % (n, rects[n]) for n in sorted(rects)))


def x11(sampler, work):
    if missing_tools("Xvfb", "xdotool", "xwininfo"):
        return
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    run = Sampler(sampler, "sliders", x11_env(display), ["--display", "x11", "--views",
                                                         os.path.join(work, "sliders.viw")])
    try:
        run.wait_for("window zorv sampler")
        # The first placements come before the frame has its size: wait for the pane in place.
        deadline = time.monotonic() + BOUND
        while not (run.rects.get("divider") and run.rects.get("split") and run.rects["split"][0] >= 0):
            if run.next_line(deadline) is None:
                fail("the split pane was not placed; seen: %r" % run.seen)
        divider = run.rects["divider"]
        frame = run.frame()
        run.xdotool("windowfocus", "--sync", frame)
        time.sleep(0.5)
        # The divider in the frame's client pixels: the pane's place plus the divider's in the pane.
        pane = run.rects.get("split")
        if not pane:
            fail("no split rectangle; seen: %r" % run.seen)
        x = pane[0] + (divider[0] + divider[2]) // 2
        y = pane[1] + divider[1] + 1
        run.xdotool("mousemove", "--window", frame, x, y)
        run.xdotool("mousedown", 1)
        for step in range(1, 11):
            run.xdotool("mousemove", "--window", frame, x, y + step * 20)
        run.xdotool("mousemove", "--window", frame, x, pane[3] + 60)
        run.xdotool("mouseup", 1)
        run.wait_match(r"rect divider 0 2\d\d 200 2\d\d")
        run.xdotool("windowfocus", "--sync", frame)
        run.xdotool("key", "ctrl+F4")
        lines = run.finish()
        if "split 95000" not in run.seen + lines:
            fail("no split 95000 at exit; seen: %r" % (run.seen[-20:]))
        print("x11: the divider dragged to the bottom stopped at 95 percent")
    finally:
        run.close()
        stop_xvfb(server)


def trace(sampler, peer_dir, work):
    if missing_tools("Xvfb", "xdotool"):
        return
    server = TestServer(peer_dir, work)
    xvfb, display = start_xvfb()
    if not xvfb:
        server.stop()
        fail("Xvfb did not start")
    os.environ.update(ZORV_USER="admin", ZORV_PASSWORD="secret")
    run = Sampler(sampler, "sliders", x11_env(display), ["--display", "x11", "--trace", "--server",
                                                         "127.0.0.1:%d" % server.port, "--views",
                                                         os.path.join(work, "sliders-trace.viw")])
    try:
        run.wait_for("window zorv sampler")
        # The form is placed at the client area's corner once the frame has its size.
        deadline = time.monotonic() + BOUND
        while not (run.rects.get("Time") and run.rects["Time"][2] - run.rects["Time"][0] >= 100):
            if run.next_line(deadline) is None:
                fail("the Time slider was not placed; seen: %r" % run.seen)
        left, top, right, bottom = run.rects["Time"]
        # The slider is five and a half units high; its scale runs from one unit in from either
        # side, and the lower marker (at 20 of 0..100) hangs from the second unit down.
        unit = round((bottom - top) / 5.5)
        length = right - left - 2 * unit
        x = left + unit + 20 * length // 100
        y = top + unit + unit // 2
        frame = run.frame()
        run.xdotool("windowfocus", "--sync", frame)
        run.xdotool("mousemove", "--window", frame, x, y)
        run.xdotool("mousedown", 1)
        for step in range(1, 7):
            run.xdotool("mousemove", "--window", frame, x + step * 5, y)
        run.xdotool("mouseup", 1)
        # Each move prints the whole value: minimum, maximum, low, high, step.
        lows = []
        want = 20 + 30 * 100 / length
        while not lows or abs(lows[-1] - want) > 2:
            m = run.wait_match(r"value Time (\S+) (\S+) (\S+) (\S+) (\S+)")
            low_end, high_end = float(m.group(3)), float(m.group(4))
            if (m.group(1), m.group(2), m.group(5), high_end) != ("0", "100", "1", 40.0):
                fail("the drag changed more than the lower end: %r" % m.group(0))
            if low_end != int(low_end) or (lows and low_end < lows[-1]):
                fail("the lower end went %r after %r" % (low_end, lows))
            lows.append(low_end)
        run.xdotool("key", "ctrl+F4")
        run.finish()
        print("trace: the lower end of Time followed the mouse through %s" % ", ".join("%g" % v for v in lows))
    finally:
        run.close()
        stop_xvfb(xvfb)
        server.stop()


def sound(sampler, work):
    if missing_tools("aplay"):
        return
    path = os.path.join(work, "beep.wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"\x00\x10" * 1600)
    lines = run_headless(sampler, "sliders", ["--png", os.path.join(work, "sliders-sound.png"), "--sound", path,
                                              "--sound-device", "null"])
    if "sound done 1" not in lines:
        fail("no 'sound done 1': %r" % lines)
    print("sound: %s played to its end by aplay" % path)


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in ("headless", "x11", "trace", "sound"):
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work, mode = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    if mode == "headless":
        headless(sampler, peer_dir, work)
    elif mode == "x11":
        x11(sampler, work)
    elif mode == "trace":
        trace(sampler, peer_dir, work)
    else:
        sound(sampler, work)


if __name__ == "__main__":
    main()
