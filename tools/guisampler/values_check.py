#!/usr/bin/env python3
"""Outside check of the sampler's values page, reading only what it prints and draws.

headless: the page drawn to PNG prints its rectangles; the level bar (25 of 100, 200 pixels wide)
shows exactly 50 highlighted columns in the PNG, read with Python's zlib.

x11 (a private Xvfb, xdotool): a click on Monday 08:00 of the schedule prints "value schedule 0 100
0 0 0 0 0"; "Save..." opens the save dialog, "DATA.CSV" typed and Return print "result 1
DIR/DATA.CSV"; the name of an existing file asks first (a second window of the dialog's title, and
no result) and Return on the question's "Yes" prints "result 1 DIR/old.csv". Ctrl+F4 closes the
frame.

usage: values_check.py GUISAMPLER WORKDIR headless|x11
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import BOUND  # noqa: E402
from samplercheck import Sampler, fail, missing_tools, read_png, run_headless, start_xvfb, stop_xvfb, x11_env  # noqa: E402
from samplercheck import RECT  # noqa: E402

WIDGETS = ("level", "colour", "schedule", "list", "font", "save")


def rects_of(lines):
    rects = {}
    for line in lines:
        m = RECT.match(line)
        if m:
            rects[m.group(1)] = tuple(int(v) for v in m.groups()[1:])
    for name in WIDGETS:
        if name not in rects:
            fail("no rect line for %s in %r" % (name, lines))
    return rects


def headless(sampler, work):
    png = os.path.join(work, "values.png")
    lines = run_headless(sampler, "values", ["--png", png])
    rects = rects_of(lines)
    left, top, right, bottom = rects["level"]
    if (right - left, bottom - top) != (200, 12):
        fail("level bar is %dx%d, not 200x12" % (right - left, bottom - top))
    width, height, rows = read_png(png)
    row = rows[(top + bottom) // 2]
    # The highlight colour is the only saturated blue of the bar; its frame is grey.
    lit = [x for x in range(left, right) if row[x] == row[left + 10]]
    if len(lit) != 49 or lit[0] != left + 1 or lit[-1] != left + 49:
        fail("level bar fill covers %d columns from %s, not 49 from %d" % (len(lit), lit[:1], left + 1))
    if row[left + 60] == row[left + 10]:
        fail("the level bar is filled past its level")
    print("headless: rectangles printed; the level bar fills 50 of its 200 pixels (frame included)")


def x11(sampler, work):
    if missing_tools("Xvfb", "xdotool"):
        return
    folder = os.path.join(work, "files")
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    open(os.path.join(folder, "old.csv"), "w").close()
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    env = x11_env(display)
    run = Sampler(sampler, "values", env, ["--display", "x11", "--trace", "--folder", folder,
                                           "--views", os.path.join(work, "values.viw")])
    xdotool = run.xdotool
    try:
        run.wait_for("window zorv sampler")
        while any(name not in run.rects for name in WIDGETS):
            run.wait_match(r"rect .*")
        window = run.frame()
        xdotool("windowfocus", "--sync", window)
        time.sleep(0.3)

        def click_page(x, y):
            xdotool("mousemove", "--window", window, str(x), str(y))
            time.sleep(0.1)
            xdotool("click", "1")
            time.sleep(0.7)

        # The frame's client area starts at the window's origin in the X window the sampler made.
        left, top, right, bottom = run.rects["schedule"]
        cell_w, cell_h = (right - left) / 8.0, (bottom - top) / 25.0
        click_page(int(left + cell_w * 2 + cell_w / 2), int(top + cell_h * 9 + cell_h / 2))
        run.wait_for("value schedule 0 100 0 0 0 0 0")
        print("x11: a click on Monday 08:00 printed its mask")

        used = set()

        def visible_dialogs():
            return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Save CSV file"],
                                  env=env, capture_output=True, text=True, timeout=20).stdout.split()

        def open_dialog():
            """Clicks Save... and answers the new dialog's window (never one of an earlier dialog)."""
            l, t, r, b = run.rects["save"]
            click_page((l + r) // 2, (t + b) // 2)
            deadline = time.monotonic() + BOUND
            while time.monotonic() < deadline:
                fresh = [w for w in visible_dialogs() if w not in used]
                if fresh:
                    used.update(fresh)
                    return fresh
                time.sleep(0.2)
            return []

        dialogs = open_dialog()
        if not dialogs:
            fail("no save dialog appeared")
        xdotool("windowfocus", "--sync", dialogs[0])
        # The dialog's edit takes the keyboard once the focus has reached the toolkit.
        time.sleep(1.0)
        xdotool("type", "--delay", "50", "DATA.CSV")
        xdotool("key", "Return")
        run.wait_for("result 1 %s/DATA.CSV" % folder)
        print("x11: DATA.CSV typed into the save dialog kept its own extension")

        dialogs = open_dialog()
        if not dialogs:
            fail("no second save dialog appeared")
        shown = []
        # A loaded server may hand the keys to the dialog late: the typing is repeated over the
        # still selected name until the question shows (never after a result).
        for _ in range(3):
            xdotool("windowfocus", "--sync", dialogs[0])
            # The dialog's edit takes the keyboard once the focus has reached the toolkit.
            time.sleep(1.0)
            xdotool("type", "--delay", "50", "old")
            xdotool("key", "Return")
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and len(shown) < 2:
                shown = [w for w in visible_dialogs() if w not in used or w in dialogs]
                time.sleep(0.2)
            if len(shown) >= 2:
                break
            early = run.next_line(time.monotonic() + 0.5)
            if early is not None and early.startswith("result"):
                fail("answered without asking: %r" % early)
        if len(shown) < 2:
            fail("no question before replacing old.csv; seen: %r" % run.seen[-10:])
        line = run.next_line(time.monotonic() + 1)
        if line is not None and line.startswith("result"):
            fail("answered before asking: %r" % line)
        question = [w for w in shown if w not in dialogs]
        xdotool("windowfocus", "--sync", question[0] if question else shown[-1])
        time.sleep(0.3)
        xdotool("key", "Return")
        run.wait_for("result 1 %s/old.csv" % folder)
        print("x11: the name of an existing file asked first; Yes replaced it")
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "ctrl+F4")
        run.finish()
    finally:
        run.close()
        stop_xvfb(server)


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("headless", "x11"):
        print(__doc__)
        sys.exit(2)
    sampler, work, mode = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    if mode == "headless":
        headless(sampler, work)
    else:
        x11(sampler, work)


if __name__ == "__main__":
    main()
