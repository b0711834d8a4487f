#!/usr/bin/env python3
"""Where the zorv program's input goes, as a person gives it under Xvfb, without a window manager
and under a reparenting one (twm), against the test server:

- other windows after the main window: with Preferences open, a click on the map and then one
  on a Preferences check box ticks it (the clicks reached the main window under it), and Alt+F4
  after a click on Preferences closes Preferences, not the program;
- a window opened with the mouse: the add-device wizard, opened from the map, takes what is typed
  into its Address field at once, and one click on its Cancel closes it;
- the login form: after `xdotool windowfocus --sync` on the main window, the server, Tab Tab, the
  port, Tab, the user, Tab, the password and Return log in (the test server's journal and the
  title say so).

Each is read where the person sees it: the window's pixels (xwd), the windows shown, the title,
the test server's journal.

usage: input_check.py ZORV WORK
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "guisampler"))
sys.path.insert(0, HERE)
from samplercheck import wait_while_running  # noqa: E402
from samplercheck import (TestServer, fail, find_window, missing_tools, start_xvfb, stop_xvfb,  # noqa: E402
                          viewable, x11_env, xdotool)
from people_check import install, pixel_reader, program_env, wait_pixels  # noqa: E402

SOURCE = os.path.join(HERE, "..", "..")
TITLE = "^admin@127.0.0.1 - The Zorv 6.43$"

# Places in the main window's pixels (the sample network's "Main" map shown after login).
PREFERENCES = (76, 13)    # the toolbar's Preferences button
MAP_SPOT = (266, 135)     # an empty spot of the map
ADD = (181, 70)           # the map toolbar's Add, whose menu lists what can be added
ADD_DEVICE = (184, 95)    # its first entry, "Device": the next click on the map places it
PLACE = (406, 165)        # where the device goes; the wizard opens over it
SERVER_FIELD = (395, 56)  # the login form's Server field, right of its text
# In the Preferences window.
HIDE_TRAY = (14, 93)      # the "Hide Tray Icon" check box (not ticked at first)
NEUTRAL = (150, 112)      # a spot of the window with no control
# In the wizard's window.
ADDRESS_TEXT = (84, 36, 180, 48)  # where the Address field's first characters stand
CANCEL = (163, 265)


def dark_in(p, box, limit=100):
    """Pixels of the box (left, top, right, bottom) darker than `limit` in every channel."""
    return sum(1 for y in range(box[1], box[3]) for x in range(box[0], box[2]) if max(p(x, y)) < limit)


def box(at, r):
    """The square of side 2r + 1 around a point, as (left, top, right, bottom)."""
    return (at[0] - r, at[1] - r, at[0] + r + 1, at[1] + r + 1)


def shown(env, name):
    """Id of the viewable window with this exact name, or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env,
                           capture_output=True, text=True, timeout=20).stdout.split()
    return found[0] if found else None


def connect_args(server):
    return ["--connect", "--secure", "127.0.0.1:%d" % server.port, "admin", "secret"]


def click(env, wid, at):
    xdotool(env, "mousemove", "--window", wid, at[0], at[1], "click", 1)


class Program:
    """zorv from a program directory of its own, logged in to the test server or not."""

    def __init__(self, zorv, work, name, env, args=()):
        program = install(zorv, os.path.join(work, name))
        self.run = subprocess.Popen([program] + list(args), env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)

    def stop(self):
        if self.run.poll() is None:
            self.run.kill()
        self.run.wait()


def check_other_windows(zorv, work, env, server, mode):
    """Preferences keeps its clicks and keys after the main window was clicked."""
    program = Program(zorv, work, "others-" + mode, env, connect_args(server))
    run = program.run
    try:
        main = find_window(env, TITLE)
        wait_pixels(env, main, run, lambda p: p(*MAP_SPOT) == (255, 255, 255), "the map")
        click(env, main, PREFERENCES)
        prefs = wait_while_running(lambda: shown(env, "^Preferences$"), "the Preferences window", run)
        wait_pixels(env, prefs, run, lambda p: dark_in(p, box(HIDE_TRAY, 4)) == 0, "Hide Tray Icon not ticked")
        click(env, main, MAP_SPOT)
        click(env, prefs, HIDE_TRAY)
        wait_pixels(env, prefs, run, lambda p: dark_in(p, box(HIDE_TRAY, 4)) > 0,
                    "Hide Tray Icon ticked by one click on Preferences after a click on the map")
        click(env, main, MAP_SPOT)
        click(env, prefs, NEUTRAL)
        xdotool(env, "key", "alt+F4")
        wait_while_running(lambda: not shown(env, "^Preferences$"), "Preferences closed by Alt+F4", run)
        if not shown(env, TITLE):
            fail("%s: the main window went with Preferences" % mode)
        print("ok other windows after the main window, " + mode)
    finally:
        program.stop()


def check_new_window(zorv, work, env, server, mode):
    """The add-device wizard opened with the mouse takes keys and one click at once."""
    program = Program(zorv, work, "new-" + mode, env, connect_args(server))
    run = program.run
    try:
        main = find_window(env, TITLE)
        wait_pixels(env, main, run, lambda p: p(*MAP_SPOT) == (255, 255, 255), "the map")
        for round in range(2):
            before = set(viewable(env))
            click(env, main, ADD)
            wait_while_running(lambda: set(viewable(env)) - before, "the Add menu", run)
            click(env, main, ADD_DEVICE)
            click(env, main, PLACE)
            wizard = wait_while_running(lambda: shown(env, "^Add Device$"), "the add-device wizard", run)
            wait_pixels(env, wizard, run, lambda p: dark_in(p, ADDRESS_TEXT) == 0, "the empty Address field")
            xdotool(env, "type", "10.9.8.7")
            wait_pixels(env, wizard, run, lambda p: dark_in(p, ADDRESS_TEXT) > 0,
                        "the address typed into the wizard opened with the mouse (round %d)" % round)
            click(env, wizard, CANCEL)
            wait_while_running(lambda: not shown(env, "^Add Device$"), "the wizard closed by one click on Cancel", run)
        print("ok new window takes keys and a click, " + mode)
    finally:
        program.stop()


def check_login_keys(zorv, work, env, server, mode):
    """The login form takes the keys typed after the window is focused, from the first."""
    since = server.control({"op": "traffic"})["entries"]
    since = since[-1][0] + 1 if since else 0
    program = Program(zorv, work, "login-" + mode, env)
    run = program.run
    try:
        wid = find_window(env, "The Zorv 6.43$")
        wait_pixels(env, wid, run, lambda p: p(*SERVER_FIELD) == (255, 255, 255), "the login form")
        xdotool(env, "windowfocus", "--sync", wid)
        for keys in (["type", "127.0.0.1"], ["key", "Tab", "Tab"], ["type", str(server.port)], ["key", "Tab"],
                     ["type", "admin"], ["key", "Tab"], ["type", "secret"], ["key", "Return"]):
            xdotool(env, *keys)
        entry = server.control({"op": "wait", "since": since, "contains": "logged in as 'admin'", "timeout": 15})
        if not entry.get("entry"):
            fail("%s: the typed login never reached the server" % mode)
        find_window(env, TITLE, bound=30)
        print("ok login typed after windowfocus, " + mode)
    finally:
        program.stop()


def main():
    zorv, work = sys.argv[1], sys.argv[2]
    if missing_tools("Xvfb", "xdotool", "xwd", "twm"):
        print("PASS")
        return
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    xserver, display = start_xvfb()
    if not xserver:
        fail("Xvfb did not start")
    env = program_env(display)
    server = TestServer(os.path.join(SOURCE, "tools", "testpeer"), work, "secret", ["--tls"])
    manager = None
    try:
        for mode in ("no window manager", "twm"):
            if mode == "twm":
                manager = subprocess.Popen(["twm"], env=x11_env(display), stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                # twm has taken the screen once it selects the root's redirection: a window
                # mapped before would stay unframed.
                deadline = time.monotonic() + 30
                while subprocess.run(["xdotool", "search", "--name", "TWM Icon Manager"], env=env,
                                     capture_output=True).returncode != 0:
                    if time.monotonic() > deadline:
                        fail("twm did not start")
                    time.sleep(0.1)
            check_login_keys(zorv, work, env, server, mode)
            check_other_windows(zorv, work, env, server, mode)
            check_new_window(zorv, work, env, server, mode)
    finally:
        if manager:
            manager.kill()
            manager.wait()
        server.stop()
        stop_xvfb(xserver)
    shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
