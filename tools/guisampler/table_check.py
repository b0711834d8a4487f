#!/usr/bin/env python3
"""Outside check of the sampler's table page under a private Xvfb, reading only what it prints.

xdotool clicks the "Name" header (the order turns descending: "sort 0 0"), then the first row,
which must be dev-199 ("selection 1199"), then Shift+clicks the third row ("selection 1199 1198
1197"). A right click on the second row and the first item of its menu ("Show", chosen with
Down and Return) print "command Show 1198". Ctrl+F4 closes the frame; the exit lines repeat the
selection and the order.

usage: table_check.py GUISAMPLER WORKDIR
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import Sampler, fail, missing_tools, start_xvfb, stop_xvfb, x11_env  # noqa: E402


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
    run = Sampler(sampler, "table", x11_env(display),
                  ["--display", "x11", "--trace", "--views", os.path.join(work, "table.viw")])
    xdotool = run.xdotool

    def wait_for(wanted, earlier=False):
        if earlier:
            for line in run.seen:
                if re.fullmatch(wanted, line):
                    return line
        return run.wait_match(wanted).group(0)

    try:
        wait_for("window zorv sampler")
        client = wait_for(r"client table -?\d+ -?\d+ -?\d+ -?\d+", earlier=True).split()
        left, top = int(client[2]), int(client[3])
        window = run.frame()
        xdotool("windowfocus", "--sync", window)
        time.sleep(0.3)

        def click(x, y, button="1"):
            xdotool("mousemove", "--window", window, str(left + x), str(top + y))
            time.sleep(0.1)
            xdotool("click", button)
            # Apart from the next click, so that no two make a double click.
            time.sleep(0.7)

        click(60, 8)
        wait_for("sort 0 0")
        click(60, 17 + 7)
        wait_for("selection 1199")
        xdotool("keydown", "shift")
        click(60, 17 + 2 * 15 + 7)
        xdotool("keyup", "shift")
        wait_for("selection 1199 1198 1197")
        print("x11: the name header put dev-199 first; a click and a Shift+click selected 1199 1198 1197")
        # The context menu on the second row; its first item is "Show".
        click(60, 17 + 15 + 7, button="3")
        xdotool("key", "Down")
        xdotool("key", "Return")
        wait_for("command Show 1198")
        print("x11: Show from the second row's menu printed its id")
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "ctrl+F4")
        wait_for("selected 1199 1198 1197")
        wait_for("sort 0 0")
        run.finish()
    finally:
        run.close()
        stop_xvfb(server)


if __name__ == "__main__":
    main()
