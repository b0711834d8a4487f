#!/usr/bin/env python3
"""The sampler's menu sheet under a private Xvfb, driven with xdotool (XTEST) as a person would.

A right click on the sheet opens the menu ("menu open"); the sheet's 100 ms timer keeps printing
"tick" while the menu's own loop runs; Down five times, Right and Return choose "Deep"
("chosen 7"); a second menu is dismissed by a click on the root window, far from the program's
windows ("chosen 0"), which only a menu holding the pointer hears.

usage: menu_check.py PLATFORMSAMPLER
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "guisampler"))
from samplercheck import Sampler, fail, missing_tools, start_xvfb, stop_xvfb, x11_env  # noqa: E402


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sampler = sys.argv[1]
    if missing_tools("Xvfb", "xdotool"):
        return
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    run = Sampler(sampler, "menu", x11_env(display), ["--display", "x11"], option="--sheet")

    def wait_for(wanted):
        """Waits for a line equal to `wanted`, or starting with it when it ends with a space."""
        if wanted.endswith(" "):
            return run.wait_match(re.escape(wanted) + ".*").group(0)
        return run.wait_for(wanted)

    def open_menu():
        run.xdotool("mousemove", "--sync", "120", "100", "click", "3")
        wait_for("menu open")
        # The sheet's timer runs inside the menu's loop.
        wait_for("tick")

    try:
        wait_for("window zorv sampler")
        open_menu()
        run.xdotool("key", "Down", "Down", "Down", "Down", "Down", "Right", "Return")
        chosen = wait_for("chosen ")
        if chosen != "chosen 7":
            fail("Down x5, Right, Return gave %r, not 'chosen 7'" % chosen)
        open_menu()
        run.xdotool("mousemove", "--sync", "1200", "1000", "click", "1")
        chosen = wait_for("chosen ")
        if chosen != "chosen 0":
            fail("a click on the root gave %r, not 'chosen 0'" % chosen)
        print("x11: chosen 7 by the keys, chosen 0 by a click on the root, ticks while the menu ran")
    finally:
        run.close()
        stop_xvfb(server)


if __name__ == "__main__":
    main()
