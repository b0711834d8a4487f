#!/usr/bin/env python3
"""Outside checks of the sampler's terminal page, reading only what the program prints.

headless: each byte file of the terminal tests is fed to the page (--feed) and, as the reference,
shown in an 80x24 tmux pane read back with capture-pane; the page's rows and cursor must equal
tmux's.
x11: under a private Xvfb, Up typed with xdotool (XTEST) must send ESC [ A, and after the page
was fed ESC [ ? 1 h (cursor keys in application mode) ESC O A.

usage: terminal_check.py GUISAMPLER DATADIR WORKDIR headless|x11
"""
import os
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shortpath"))
from samplercheck import Sampler, fail, missing_tools, run_headless, start_xvfb, stop_xvfb, x11_env  # noqa: E402
from privatetmux import PrivateTmux  # noqa: E402


def page_screen(sampler, work, feed):
    lines = run_headless(sampler, "terminal", ["--png", os.path.join(work, "terminal.png"), "--feed", feed])
    rows, cursor = {}, None
    for line in lines:
        if line.startswith("screen "):
            parts = line.split(" ", 2)
            rows[int(parts[1])] = parts[2] if len(parts) > 2 else ""
        elif line.startswith("cursor "):
            cursor = tuple(int(v) for v in line.split()[1:3])
    if sorted(rows) != list(range(24)) or cursor is None:
        fail("%s: the page did not print 24 rows and the cursor:\n%s" % (feed, "\n".join(lines)))
    return [rows[r] for r in range(24)], cursor


def tmux_screen(feed):
    with PrivateTmux("zt-", "set -g status off\n") as tmux:
        pane = "stty -opost -echo; cat %s; %s wait-for -S shown; sleep 60" % (shlex.quote(feed),
                                                                              shlex.join(tmux.argv()))
        tmux.new_session("-x", "80", "-y", "24", pane)
        tmux.run("wait-for", "shown")
        text = tmux.run("capture-pane", "-p").stdout
        where = tmux.run("display", "-p", "#{cursor_y} #{cursor_x}").stdout.split()
        rows = [line.rstrip(" ") for line in text.split("\n")][:24]
        rows += [""] * (24 - len(rows))
        return rows, (int(where[0]), int(where[1]))


def headless(sampler, data, work):
    if missing_tools("tmux"):
        return
    files = sorted(os.path.join(data, f) for f in os.listdir(data) if f.endswith(".vt"))
    if len(files) < 6:
        fail("only %d byte files in %s" % (len(files), data))
    for feed in files:
        rows, cursor = page_screen(sampler, work, feed)
        want_rows, want_cursor = tmux_screen(feed)
        for r in range(24):
            if rows[r] != want_rows[r]:
                fail("%s row %d: %r, tmux %r" % (os.path.basename(feed), r, rows[r], want_rows[r]))
        # tmux puts a cursor waiting to wrap one past the last column; the page keeps it on it.
        if cursor != (want_cursor[0], min(want_cursor[1], 79)):
            fail("%s cursor %r, tmux %r" % (os.path.basename(feed), cursor, want_cursor))
    print("headless: %d byte files equal tmux's panes" % len(files))


def up_sends(sampler, work, env, feed, wanted):
    args = ["--display", "x11", "--trace", "--views", os.path.join(work, "terminal.viw")]
    if feed:
        args += ["--feed", feed]
    run = Sampler(sampler, "terminal", env, args)
    try:
        run.wait_for("window zorv sampler")
        window = run.frame()
        run.xdotool("windowfocus", "--sync", window)
        run.xdotool("key", "Up")
        line = run.wait_match(r"send .*").group(0)
        if line != "send " + wanted:
            fail("Up sent %r, wanted %r (fed %s)" % (line, "send " + wanted, feed or "nothing"))
    finally:
        run.close()


def x11(sampler, work):
    if missing_tools("Xvfb", "xdotool"):
        return
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    env = x11_env(display)
    try:
        up_sends(sampler, work, env, None, "1b5b41")
        application = os.path.join(work, "application-keys.vt")
        with open(application, "wb") as f:
            f.write(b"\x1b[?1h")
        up_sends(sampler, work, env, application, "1b4f41")
        print("x11: Up sent 1b5b41, and 1b4f41 after ESC [ ? 1 h")
    finally:
        stop_xvfb(server)


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in ("headless", "x11"):
        print(__doc__)
        sys.exit(2)
    sampler, data, work, mode = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    if mode == "headless":
        headless(sampler, data, work)
    else:
        x11(sampler, work)


if __name__ == "__main__":
    main()
