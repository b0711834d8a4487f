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
import select
import shutil
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panes_check import Lines, fail, start_xvfb  # noqa: E402


def viewable(env):
    """Ids of the viewable top-level windows."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True,
                          timeout=20).stdout
    ids = re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.M)
    shown = set()
    for wid in ids:
        info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True, timeout=20)
        if "IsViewable" in info.stdout:
            shown.add(wid)
    return shown


def corner(env, wid):
    info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True, timeout=20).stdout
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    return x, y


def run_once(sampler, views, env, first):
    program = subprocess.Popen([sampler, "--page", "form", "--display", "x11", "--views", views],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    out = Lines(program.stdout)
    seen = []

    def wait_for(wanted):
        deadline = time.monotonic() + 15
        while True:
            line = out.next(deadline)
            if line is None:
                fail("no %r; seen: %r" % (wanted, seen))
            seen.append(line)
            if line == wanted:
                return

    def xdotool(*args):
        subprocess.run(["xdotool"] + list(args), env=env, check=True, timeout=20, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    try:
        wait_for("window zorv sampler")
        found = subprocess.run(["xdotool", "search", "--sync", "--name", "zorv sampler"], env=env,
                               capture_output=True, text=True, timeout=20).stdout.split()
        if not found:
            fail("xdotool does not find the frame")
        wid = hex(int(found[0]))
        time.sleep(0.5)
        if first:
            xdotool("windowmove", "--sync", found[0], "200", "150")
            time.sleep(0.5)
            x, y = corner(env, wid)
            if (x, y) != (200, 150):
                fail("the frame is at %r after the move" % ((x, y),))
            before = viewable(env)
            # The tip row's control: 60 pixels high from y 64 of the form, which fills the client
            # area that the X window shows.
            xdotool("mousemove", str(x + 230), str(y + 119))
            deadline = time.monotonic() + 10
            tooltip = set()
            while not tooltip and time.monotonic() < deadline:
                time.sleep(0.3)
                tooltip = viewable(env) - before
            if not tooltip:
                fail("no tooltip after hovering")
            xdotool("key", "a")
            time.sleep(0.5)
            if viewable(env) & tooltip:
                fail("the tooltip stays after a key")
            print("x11: the tooltip showed after hovering and went on a key")
        else:
            x, y = corner(env, wid)
            if (x, y) != (200, 150):
                fail("the second run opens at %r, not where the first was moved" % ((x, y),))
            print("x11: the second run opened where the first was moved")
        xdotool("windowfocus", "--sync", found[0])
        xdotool("key", "ctrl+F4")
        wait_for("syscommand SC_CLOSE")
        status = program.wait(timeout=15)
        if status != 0:
            fail("status %d: %s" % (status, program.stderr.read().decode()))
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, reader, work = sys.argv[1:]
    for tool in ("Xvfb", "xdotool", "xwininfo"):
        if not shutil.which(tool):
            print("SKIP: %s missing" % tool)
            return
    os.makedirs(work, exist_ok=True)
    views = os.path.join(work, "form.viw")
    for leftover in (views, views + ".bak", views + ".bad", views + ".new"):
        if os.path.exists(leftover):
            os.remove(leftover)
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    env = dict(os.environ, DISPLAY=display)
    env.pop("ZORV_DISPLAY", None)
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
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
