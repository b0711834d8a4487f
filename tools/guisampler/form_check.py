#!/usr/bin/env python3
"""Outside check of the sampler's form page under a private Xvfb, run twice on one views file.

First run: xdotool moves the frame to (200, 150); a second's hover over the "tip" row's control
shows a tooltip window (xwininfo sees it viewable) and a key takes it away; Ctrl+F4 closes the
frame, which saves the views file. The file is private (0600) and an independent reader (written
from the views file's description) parses it whole. Second run: the frame opens where it was
moved, and closing it again leaves the first file as ".bak".

usage: form_check.py GUISAMPLER VIEWS_READER WORKDIR
"""
import os
import re
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import BOUND  # noqa: E402
from samplercheck import Sampler, corner, fail, missing_tools, start_xvfb, stop_xvfb, viewable, x11_env  # noqa: E402


def run_once(sampler, views, env, first):
    run = Sampler(sampler, "form", env, ["--display", "x11", "--views", views])
    try:
        run.wait_for("window zorv sampler")
        frame = run.frame()
        wid = hex(int(frame))
        time.sleep(0.5)
        if first:
            run.xdotool("windowmove", "--sync", frame, "200", "150")
            time.sleep(0.5)
            x, y = corner(env, wid)
            if (x, y) != (200, 150):
                fail("the frame is at %r after the move" % ((x, y),))
            before = viewable(env)
            # The tip row's control: 60 pixels high from y 64 of the form, which fills the client
            # area that the X window shows.
            run.xdotool("mousemove", x + 230, y + 119)
            deadline = time.monotonic() + BOUND
            tooltip = set()
            while not tooltip and time.monotonic() < deadline:
                time.sleep(0.3)
                tooltip = viewable(env) - before
            if not tooltip:
                fail("no tooltip after hovering")
            run.xdotool("key", "a")
            time.sleep(0.5)
            if viewable(env) & tooltip:
                fail("the tooltip stays after a key")
            print("x11: the tooltip showed after hovering and went on a key")
        else:
            x, y = corner(env, wid)
            if (x, y) != (200, 150):
                fail("the second run opens at %r, not where the first was moved" % ((x, y),))
            print("x11: the second run opened where the first was moved")
        run.xdotool("windowfocus", "--sync", frame)
        run.xdotool("key", "ctrl+F4")
        run.wait_for("syscommand SC_CLOSE")
        run.finish()
    finally:
        run.close()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, reader, work = sys.argv[1:]
    if missing_tools("Xvfb", "xdotool", "xwininfo"):
        return
    os.makedirs(work, exist_ok=True)
    views = os.path.join(work, "form.viw")
    for leftover in (views, views + ".bak", views + ".bad", views + ".new"):
        if os.path.exists(leftover):
            os.remove(leftover)
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    env = x11_env(display)
    try:
        run_once(sampler, views, env, True)
        mode = stat.S_IMODE(os.stat(views).st_mode)
        if mode != 0o600:
            fail("the views file has mode %o" % mode)
        read = subprocess.run([sys.executable, reader, views], capture_output=True, text=True, timeout=20)
        if read.returncode != 0 or not re.search(r"^window-placement 44 44 ", read.stdout, re.M):
            fail("the reader says: %s" % read.stdout)
        print("views: 0600, read back whole: " + read.stdout.strip().replace("\n", "; "))
        run_once(sampler, views, env, False)
        if not os.path.exists(views + ".bak"):
            fail("no .bak after the second run")
        print("views: the first file kept as .bak")
    finally:
        stop_xvfb(server)


if __name__ == "__main__":
    main()
