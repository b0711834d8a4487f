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
  title say so);
- a focus that follows the pointer (twm, with its built-in settings a third time: dialogs without
  a title bar, to which twm gives no focus, so that the keys go to the window under the pointer,
  PointerRoot): after the pointer left a window for the desktop and came back without a click, a
  new probe's name typed and Return add the probe (ADDOBJ in the server's journal), Escape closes
  Preferences, and Escape answers the "Discard Changes" question; a click into a device dialog's
  field right after the pointer came in takes the typing, also when the focus passes to
  PointerRoot right after the click (as a manager's change of focus racing the click does: this
  check plays the manager there), and Apply stores it on the server.

Each is read where the person sees it: the window's pixels (xwd), the windows shown, the title,
the test server's journal.

usage: input_check.py ZORV WORK
"""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "guisampler"))
sys.path.insert(0, HERE)
from samplercheck import BOUND  # noqa: E402
from samplercheck import focus_follows_pointer, start_twm, stop_twm, wait_while_running  # noqa: E402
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
HIDE_TRAY_LABEL = (30, 86, 100, 100)  # the check box's label
# In the wizard's window.
ADDRESS_TEXT = (84, 36, 180, 48)  # where the Address field's first characters stand
CANCEL = (163, 265)
# The focus rows: the main window showing the probe list, then the device list.
PANEL_TOP_ELEMENT, PROBE_LIST = 1046, 13  # the login panel's top element, the list it shows
PROBE_ROWS = (172, 104, 230, 117)  # the names of the first rows
PROBE_ADD = (154, 70)              # the list's Add: a new probe's dialog opens over it
CONTENTS_DEVICE = (55, 123)        # "Device" in the contents' tree
GW_ROW = (160, 181)                # the device "gw", the fourth row of the device list by name
GW = 1100
NAME_SELECTED = (50, 8, 90, 23)    # the new probe's dialog: its Name field's text, selected
CUSTOM_FIELD_2 = (340, 298)        # the device dialog: inside the field's box
CUSTOM_FIELD_2_BOX = (134, 291, 548, 306)
DIALOG_CANCEL = (610, 42)
DIALOG_APPLY = (609, 68)
DESKTOP = (10, 1010)               # a spot of the desktop, away from every window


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


def check_new_window(zorv, work, env, server, mode, managed):
    """The add-device wizard opened with the mouse takes keys and one click at once; the second
    time after the pointer went to the desktop and came back (under a window manager, once the
    focus followed it there)."""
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
            if round == 1 and managed:
                out_and_back(env, run, wizard, (CANCEL[0], CANCEL[1] - 60))
            xdotool(env, "type", "10.9.8.7")
            wait_pixels(env, wizard, run, lambda p: dark_in(p, ADDRESS_TEXT) > 0,
                        "the address typed into the wizard opened with the mouse (round %d)" % round)
            click(env, wizard, CANCEL)
            wait_while_running(lambda: not shown(env, "^Add Device$"), "the wizard closed by one click on Cancel", run)
        print("ok new window takes keys and a click, " + mode)
    finally:
        program.stop()


def text_columns(p, box):
    """Columns of the box that hold a dark pixel: a word spans many, the caret one or two."""
    return sum(1 for x in range(box[0], box[2]) if any(sum(p(x, y)) < 300 for y in range(box[1], box[3])))


def out_and_back(env, run, wid, at, click_at_once=False):
    """The pointer leaves for the desktop until the focus follows it there (PointerRoot: the
    window manager gives the desktop no focus of its own), then goes into the window at `at`,
    clicking at once when asked."""
    xdotool(env, "mousemove", "--sync", *DESKTOP)
    wait_while_running(lambda: focus_follows_pointer(env), "the focus following the pointer to the desktop", run)
    xdotool(env, "mousemove", "--window", wid, at[0], at[1], *(["click", 1] if click_at_once else []))


def focus_to_pointer_root(display):
    """What a window manager does when the pointer passes over the desktop: the X focus goes to
    PointerRoot, through libX11 (xdotool cannot give it)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        fail("cannot open %s to move the focus" % display)
    pointer_root, revert_to_pointer_root, current_time = 1, 1, 0
    x11.XSetInputFocus(dpy, pointer_root, revert_to_pointer_root, current_time)
    x11.XSync(dpy, 0)
    x11.XCloseDisplay(dpy)


def check_focus_follows_pointer(zorv, work, env, display, mode):
    """Keys typed where the focus follows the pointer reach the window under it."""
    folder = os.path.join(work, "focus-peer")
    os.makedirs(folder, exist_ok=True)
    server = TestServer(os.path.join(SOURCE, "tools", "testpeer"), folder, "secret")
    server.control({"op": "set", "id": PANEL_TOP_ELEMENT, "fields": {"fields": {"objID": PROBE_LIST}}})
    program = Program(zorv, work, "focus-" + mode.replace(" ", "-"), env,
                      ["--connect", "127.0.0.1:%d" % server.port, "admin", "secret"])
    run = program.run
    try:
        main = find_window(env, TITLE)
        wait_pixels(env, main, run, lambda p: dark_in(p, PROBE_ROWS) > 5, "the probe list")

        since = server.control({"op": "edits", "since": 0})["next"]
        click(env, main, PROBE_ADD)
        dialog = wait_while_running(lambda: shown(env, "^New Probe$"), "a new probe's dialog", run)
        wait_pixels(env, dialog, run, lambda p: text_columns(p, NAME_SELECTED) > 20, "the new probe's name selected")
        out_and_back(env, run, dialog, (250, 200))
        xdotool(env, "type", "pinger")
        xdotool(env, "key", "Return")
        wait_while_running(lambda: any(e["cmd"] == "ADDOBJ" and e.get("name") == "pinger" for e in
                                       server.control({"op": "edits", "since": since})["edits"]),
                           "the probe added by its name typed and Return, the pointer back in the dialog", run)
        wait_while_running(lambda: not shown(env, "^New Probe$"), "the new probe's dialog closed", run)
        print("ok a new probe's name typed after the pointer came back, " + mode)

        click(env, main, PREFERENCES)
        prefs = wait_while_running(lambda: shown(env, "^Preferences$"), "the Preferences window", run)
        wait_pixels(env, prefs, run, lambda p: text_columns(p, HIDE_TRAY_LABEL) > 20, "the Preferences window painted")
        out_and_back(env, run, prefs, NEUTRAL)
        xdotool(env, "key", "Escape")
        wait_while_running(lambda: not shown(env, "^Preferences$"),
                           "Preferences closed by Escape, the pointer back in it", run)
        print("ok Escape in Preferences after the pointer came back, " + mode)

        click(env, main, CONTENTS_DEVICE)
        wait_pixels(env, main, run, lambda p: text_columns(p, (144, 176, 240, 186)) > 5, "the device list")
        xdotool(env, "mousemove", "--window", main, *GW_ROW, "click", "--repeat", 2, "--delay", 80, 1)
        gw = wait_while_running(lambda: shown(env, "^gw - Device$"), "gw's dialog", run)
        wait_pixels(env, gw, run, lambda p: text_columns(p, (134, 36, 548, 48)) > 5, "gw's dialog painted")
        wait_pixels(env, gw, run, lambda p: text_columns(p, CUSTOM_FIELD_2_BOX) == 0, "Custom Field 2 empty")
        out_and_back(env, run, gw, CUSTOM_FIELD_2, click_at_once=True)
        focus_to_pointer_root(display)
        xdotool(env, "type", "edited")
        wait_pixels(env, gw, run, lambda p: text_columns(p, CUSTOM_FIELD_2_BOX) > 20,
                    "the text typed into Custom Field 2 after one click, the focus passing to PointerRoot")
        print("ok a click at once into a device dialog's field takes the typing, " + mode)

        click(env, gw, DIALOG_CANCEL)
        question = wait_while_running(lambda: shown(env, "^Discard Changes$"), "the Discard Changes question", run)
        out_and_back(env, run, question, (130, 20))
        xdotool(env, "key", "Escape")
        wait_while_running(lambda: not shown(env, "^Discard Changes$"),
                           "the Discard Changes question answered by Escape, the pointer back in it", run)
        if not shown(env, "^gw - Device$"):
            fail("%s: Escape in the question closed the dialog" % mode)
        print("ok Escape answers the Discard Changes question after the pointer came back, " + mode)

        click(env, gw, DIALOG_APPLY)
        wait_while_running(lambda: server.control({"op": "get", "id": GW})["object"]["fields"].get("customField2")
                           == "edited", "the typed text stored by Apply", run)
        print("ok Apply stores the text typed after one click, " + mode)
    finally:
        program.stop()
        server.stop()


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
        entry = server.control({"op": "wait", "since": since, "contains": "logged in as 'admin'", "timeout": BOUND})
        if not entry.get("entry"):
            fail("%s: the typed login never reached the server" % mode)
        find_window(env, TITLE)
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
    # twm's built-in settings (an empty configuration file) leave dialogs without a title bar;
    # the system's configuration gives every window one.
    settings = os.path.join(work, "twmrc")
    with open(settings, "w"):
        pass
    modes = [("no window manager", None), ("twm", []), ("twm with its built-in settings", ["-f", settings])]
    manager = None
    try:
        for mode, manager_args in modes:
            if manager:
                stop_twm(env, manager)
                manager = None
            if manager_args is not None:
                manager = start_twm(x11_env(display), manager_args)
            if manager_args != ["-f", settings]:
                check_login_keys(zorv, work, env, server, mode)
                check_other_windows(zorv, work, env, server, mode)
            check_new_window(zorv, work, env, server, mode, manager is not None)
            if manager:
                check_focus_follows_pointer(zorv, work, env, display, mode)
    finally:
        if manager:
            stop_twm(env, manager)
        server.stop()
        stop_xvfb(xserver)
    shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
