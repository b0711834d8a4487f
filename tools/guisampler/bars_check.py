#!/usr/bin/env python3
"""Outside check of the sampler's bars page under a private Xvfb, reading only what it prints.

First run: a click typed with xdotool on the toolbar's "Ok" (where the page says it is) prints
"toolbar 1", Enter clicks the item that has the keyboard focus ("Text", 10), and Ctrl+F4 closes
the frame. Second run (--ask): the question "Question" opens over the frame, Enter on it prints
"answer 1", and a click on the frame's "Ok" works again.

usage: bars_check.py GUISAMPLER WORKDIR
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import Sampler, fail, find_window, missing_tools, start_xvfb, stop_xvfb, x11_env  # noqa: E402


def bars(sampler, work, env, extra=()):
    views = os.path.join(work, "bars.viw")
    return Sampler(sampler, "bars", env, ["--display", "x11", "--views", views] + list(extra))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sampler, work = sys.argv[1:]
    if missing_tools("Xvfb", "xdotool"):
        return
    os.makedirs(work, exist_ok=True)
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    env = x11_env(display)
    run = bars(sampler, work, env)
    try:
        run.wait_for("window zorv sampler")
        ok = run.wait_match(r"item Ok (-?\d+) (-?\d+) (-?\d+) (-?\d+)")
        left, top, right, bottom = (int(v) for v in ok.groups())
        frame = run.frame()
        time.sleep(0.5)
        run.xdotool("mousemove", "--window", frame, str((left + right) // 2), str((top + bottom) // 2))
        run.xdotool("click", "1")
        run.wait_for("toolbar 1")
        run.xdotool("windowfocus", "--sync", frame)
        # The frame gave the toolbar the focus, on its first item: Enter clicks that item.
        run.xdotool("key", "Return")
        run.wait_for("toolbar 10")
        print("x11: a click pressed Ok, Enter the focused item")
        run.xdotool("key", "ctrl+F4")
        run.wait_for("syscommand SC_CLOSE")
        run.finish()
        run.close()

        run = bars(sampler, work, env, ["--ask"])
        run.wait_for("window zorv sampler")
        ok = run.wait_match(r"item Ok (-?\d+) (-?\d+) (-?\d+) (-?\d+)")
        left, top, right, bottom = (int(v) for v in ok.groups())
        frame = run.frame()
        question = find_window(env, "^Question$")
        time.sleep(0.5)
        run.xdotool("windowfocus", "--sync", question)
        run.xdotool("key", "Return")
        run.wait_for("answer 1")
        time.sleep(0.3)
        run.xdotool("mousemove", "--window", frame, str((left + right) // 2), str((top + bottom) // 2))
        run.xdotool("click", "1")
        run.wait_for("toolbar 1")
        print("x11: Enter answered the question with 1 and the frame's Ok works again")
        run.xdotool("windowfocus", "--sync", frame)
        run.xdotool("key", "ctrl+F4")
        run.wait_for("syscommand SC_CLOSE")
        run.finish()
    finally:
        run.close()
        stop_xvfb(server)


if __name__ == "__main__":
    main()
