#!/usr/bin/env python3
"""Outside check of the sampler's bars page under a private Xvfb, reading only what it prints.

First run: a click typed with xdotool on the toolbar's "Ok" (where the page says it is) prints
"toolbar 1", Enter clicks the item that has the keyboard focus ("Text", 10), and Ctrl+F4 closes
the frame. Second run (--ask): the question "Question" opens over the frame, Enter on it prints
"answer 1", and a click on the frame's "Ok" works again.

usage: bars_check.py GUISAMPLER WORKDIR
"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panes_check import Lines, fail, start_xvfb  # noqa: E402


class Run:
    def __init__(self, sampler, work, env, extra=()):
        self.env = env
        self.program = subprocess.Popen([sampler, "--page", "bars", "--display", "x11", "--views",
                                         os.path.join(work, "bars.viw")] + list(extra),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.out = Lines(self.program.stdout)
        self.seen = []

    def wait_for(self, pattern):
        deadline = time.monotonic() + 15
        while True:
            line = self.out.next(deadline)
            if line is None:
                fail("no %r; seen: %r" % (pattern, self.seen))
            self.seen.append(line)
            match = re.fullmatch(pattern, line)
            if match:
                return match

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.env, check=True, timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def frame(self):
        found = subprocess.run(["xdotool", "search", "--sync", "--name", "zorv sampler"], env=self.env,
                               capture_output=True, text=True, timeout=20).stdout.split()
        if not found:
            fail("xdotool does not find the frame")
        return found[0]

    def close(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sampler, work = sys.argv[1:]
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("SKIP: %s missing" % tool)
            return
    os.makedirs(work, exist_ok=True)
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    env = dict(os.environ, DISPLAY=display)
    env.pop("ZORV_DISPLAY", None)
    run = Run(sampler, work, env)
    try:
        run.wait_for("window zorv sampler")
        ok = run.wait_for(r"item Ok (-?\d+) (-?\d+) (-?\d+) (-?\d+)")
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
        status = run.program.wait(timeout=15)
        if status != 0:
            fail("status %d: %s" % (status, run.program.stderr.read().decode()))
        run.close()

        run = Run(sampler, work, env, ["--ask"])
        run.wait_for("window zorv sampler")
        ok = run.wait_for(r"item Ok (-?\d+) (-?\d+) (-?\d+) (-?\d+)")
        left, top, right, bottom = (int(v) for v in ok.groups())
        frame = run.frame()
        found = subprocess.run(["xdotool", "search", "--sync", "--name", "^Question$"], env=env,
                               capture_output=True, text=True, timeout=20).stdout.split()
        if not found:
            fail("no question window")
        time.sleep(0.5)
        run.xdotool("windowfocus", "--sync", found[0])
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
        status = run.program.wait(timeout=15)
        if status != 0:
            fail("status %d: %s" % (status, run.program.stderr.read().decode()))
    finally:
        run.close()
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
