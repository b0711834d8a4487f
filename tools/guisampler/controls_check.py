#!/usr/bin/env python3
"""Outside check of the sampler's controls page under a private Xvfb.

A double click with xdotool on the cut label "label" puts the whole sentence on the clipboard,
read back by xclip; a click on the second radio button prints "radio2 click"; "Lookup Address"
from the context menu of the address edit (opened with the right button, chosen with Up and Return) turns "localhost" into 127.0.0.1, which the page prints
among its exit lines after Ctrl+F4 closes the frame.

usage: controls_check.py GUISAMPLER WORKDIR
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import BOUND  # noqa: E402
from samplercheck import Sampler, clipboard, corner, fail, missing_tools, start_xvfb, stop_xvfb, x11_env  # noqa: E402

SENTENCE = "The quick brown fox jumps over the lazy dog"


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sampler, work = sys.argv[1:]
    if missing_tools("Xvfb", "xdotool", "xwininfo", "xclip"):
        return
    os.makedirs(work, exist_ok=True)
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    env = x11_env(display)
    run = Sampler(sampler, "controls", env,
                  ["--display", "x11", "--trace", "--views", os.path.join(work, "controls.viw")])
    rects = run.rects

    def centre(name):
        left, top, right, bottom = rects[name]
        return x + (left + right) // 2, y + (top + bottom) // 2

    try:
        run.wait_for("window zorv sampler")
        for name in ("label", "address", "radio2"):
            if name not in rects:
                fail("no rectangle of %s; seen: %r" % (name, run.seen))
        frame = run.frame()
        run.xdotool("windowfocus", "--sync", frame)
        time.sleep(0.5)
        x, y = corner(env, hex(int(frame)))

        # The label's own left part: the double click copies the whole sentence, not the cut text.
        left, top, right, bottom = rects["label"]
        run.xdotool("mousemove", x + left + 20, y + (top + bottom) // 2)
        run.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        deadline = time.monotonic() + BOUND
        copied = None
        while time.monotonic() < deadline:
            copied = clipboard(env)
            if copied == SENTENCE:
                break
            time.sleep(0.3)
        if copied != SENTENCE:
            fail("the clipboard holds %r after the double click" % copied)
        print("x11: a double click on the cut label put the whole sentence on the clipboard")

        # The second radio button clicked from outside is heard by its click event.
        rx, ry = rects["radio2"][0] + 8, (rects["radio2"][1] + rects["radio2"][3]) // 2
        run.xdotool("mousemove", x + rx, y + ry)
        run.xdotool("click", "1")
        run.wait_for("radio2 click")
        print("x11: a click on the second radio button was heard")

        # The address edit's menu: its last item is "Lookup Address".
        ax, ay = centre("address")
        run.xdotool("mousemove", ax, ay)
        run.xdotool("click", "3")
        time.sleep(1.0)
        run.xdotool("key", "Up")
        run.xdotool("key", "Return")
        run.wait_for("address change")
        run.xdotool("windowfocus", "--sync", frame)
        run.xdotool("key", "ctrl+F4")
        run.wait_for("text address 127.0.0.1")
        run.finish()
        print("x11: Lookup Address turned localhost into 127.0.0.1")
    finally:
        run.close()
        stop_xvfb(server)


if __name__ == "__main__":
    main()
