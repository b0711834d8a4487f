#!/usr/bin/env python3
"""Outside check of the sampler's chartwin page: a chart window over a day of one sample a
minute from 1,700,000,000, reading only what the page prints.

Headless: with --interval 0 the pane shows everything (automatic range, following); with
--interval 3600 it follows the newest hour. Under a private Xvfb, with --interval 3600: a click
on the pane (where the page says it is) gives it the focus, a wheel notch up typed with xdotool
scrolls a quarter hour back and stops following, a notch down returns to the end and follows
again, and Ctrl+F4 closes the frame.

usage: chartwin_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import Sampler, TestServer, fail, missing_tools, run_headless, start_xvfb, stop_xvfb, x11_env  # noqa: E402

END = 1700000000 + 24 * 3600


def traced(lines):
    return [l for l in lines if l.startswith("interval ")]


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    server = TestServer(peer_dir, work)
    try:
        os.environ.update(ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret")
        address = "127.0.0.1:%d" % server.port
        for interval, wanted in (("0", "interval 0 follow 1 range auto"),
                                 ("3600", "interval 3600 follow 1 range %d %d" % (END - 3600, END))):
            lines = run_headless(sampler, "chartwin", ["--png", os.path.join(work, "chartwin.png"), "--trace",
                                                       "--server", address, "--interval", interval])
            if traced(lines) != [wanted]:
                fail("--interval %s: traced %r, wanted %r" % (interval, traced(lines), wanted))
            rects = [l.split()[1] for l in lines if l.startswith("rect ")]
            if rects != ["pane", "slider", "interval"]:
                fail("rects %r" % rects)
        print("headless: everything shown automatically; an hour follows the newest sample")
        if missing_tools("Xvfb", "xdotool"):
            return
        xvfb, display = start_xvfb()
        if not xvfb:
            fail("Xvfb did not start")
        env = x11_env(display)
        run = Sampler(sampler, "chartwin", env, ["--display", "x11", "--trace", "--server", address,
                                                  "--interval", "3600"])
        try:
            run.wait_for("interval 3600 follow 1 range %d %d" % (END - 3600, END))
            left, top, right, bottom = run.rects["pane"]
            frame = run.frame()
            time.sleep(0.5)
            run.xdotool("mousemove", "--window", frame, str((left + right) // 2), str((top + bottom) // 2))
            run.xdotool("click", "1")
            run.xdotool("click", "4")
            run.wait_for("interval 3600 follow 0 range %d %d" % (END - 4500, END - 900))
            print("x11: a wheel notch up scrolled a quarter hour back and stopped following")
            run.xdotool("click", "5")
            run.wait_for("interval 3600 follow 1 range %d %d" % (END - 3600, END))
            print("x11: a notch down reached the end and follows again")
            run.xdotool("windowfocus", "--sync", frame)
            run.xdotool("key", "ctrl+F4")
            run.finish()
        finally:
            run.close()
            stop_xvfb(xvfb)
    finally:
        server.stop()


if __name__ == "__main__":
    main()
