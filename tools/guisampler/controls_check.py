#!/usr/bin/env python3
"""Outside check of the sampler's controls page under a private Xvfb.

A double click with xdotool on the cut label "label" puts the whole sentence on the clipboard,
read back by xclip; a click on the second radio button prints "radio2 click"; "Lookup Address" from the context menu of the address edit (opened with the
right button, chosen with Up and Return) turns "localhost" into 127.0.0.1, which the page prints
among its exit lines after Ctrl+F4 closes the frame.

usage: controls_check.py GUISAMPLER WORKDIR
"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panes_check import Lines, fail, start_xvfb  # noqa: E402

SENTENCE = "The quick brown fox jumps over the lazy dog"


def corner(env, wid):
    info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True, timeout=20).stdout
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    return x, y


def clipboard(env):
    got = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True, timeout=20)
    return got.stdout.decode(errors="replace") if got.returncode == 0 else None


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sampler, work = sys.argv[1:]
    for tool in ("Xvfb", "xdotool", "xwininfo", "xclip"):
        if not shutil.which(tool):
            print("SKIP: %s missing" % tool)
            return
    os.makedirs(work, exist_ok=True)
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    env = dict(os.environ, DISPLAY=display)
    env.pop("ZORV_DISPLAY", None)
    program = subprocess.Popen([sampler, "--page", "controls", "--display", "x11", "--trace", "--views",
                                os.path.join(work, "controls.viw")], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env)
    out = Lines(program.stdout)
    seen = []
    rects = {}

    def wait_for(wanted, seconds=15):
        deadline = time.monotonic() + seconds
        while True:
            line = out.next(deadline)
            if line is None:
                fail("no %r; seen: %r" % (wanted, seen[-40:]))
            seen.append(line)
            m = re.match(r"rect (\S+) (-?\d+) (-?\d+) (-?\d+) (-?\d+)$", line)
            if m:
                rects[m.group(1)] = tuple(int(v) for v in m.groups()[1:])
            if line == wanted:
                return

    def xdotool(*args):
        subprocess.run(["xdotool"] + list(args), env=env, check=True, timeout=20, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def centre(name):
        left, top, right, bottom = rects[name]
        return x + (left + right) // 2, y + (top + bottom) // 2

    try:
        wait_for("window zorv sampler")
        for name in ("label", "address", "radio2"):
            if name not in rects:
                fail("no rectangle of %s; seen: %r" % (name, seen))
        found = subprocess.run(["xdotool", "search", "--sync", "--name", "zorv sampler"], env=env,
                               capture_output=True, text=True, timeout=20).stdout.split()
        if not found:
            fail("xdotool does not find the frame")
        wid = hex(int(found[0]))
        xdotool("windowfocus", "--sync", found[0])
        time.sleep(0.5)
        x, y = corner(env, wid)

        # The label's own left part: the double click copies the whole sentence, not the cut text.
        left, top, right, bottom = rects["label"]
        xdotool("mousemove", str(x + left + 20), str(y + (top + bottom) // 2))
        xdotool("click", "--repeat", "2", "--delay", "80", "1")
        deadline = time.monotonic() + 10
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
        xdotool("mousemove", str(x + rx), str(y + ry))
        xdotool("click", "1")
        wait_for("radio2 click")
        print("x11: a click on the second radio button was heard")

        # The address edit's menu: its last item is "Lookup Address".
        ax, ay = centre("address")
        xdotool("mousemove", str(ax), str(ay))
        xdotool("click", "3")
        time.sleep(1.0)
        xdotool("key", "Up")
        xdotool("key", "Return")
        wait_for("address change", seconds=20)
        xdotool("windowfocus", "--sync", found[0])
        xdotool("key", "ctrl+F4")
        wait_for("text address 127.0.0.1")
        status = program.wait(timeout=15)
        if status != 0:
            fail("status %d: %s" % (status, program.stderr.read().decode()))
        print("x11: Lookup Address turned localhost into 127.0.0.1")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
