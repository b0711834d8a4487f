#!/usr/bin/env python3
"""Looking is no editing: the zorv program under Xvfb against the test server, driven with
xdotool, read from the window's pixels and the server's store:

- the contents' Undo is off while the server has nothing to undo (the Tango image greyed), and
  on once the server has an edit to undo;
- zoom steps of the wheel over the login panel's map and a click on a contents entry (the panel
  now shows that list) change the panel element on the server, each write a command with the
  command flag set (read from the server's edit journal), without becoming edits: the contents'
  Undo then undoes the user's last edit, a device renamed, and the panel keeps showing the list
  the user chose;
- the map's overview below the contents goes once the map's place shows the list.

usage: viewing_check.py ZORV WORK
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "guisampler"))
from people_check import (LIKE, TANGO, install, likeness, pixel_reader, program_env, read_rgba,  # noqa: E402
                          wait_pixels)
from samplercheck import TestServer, fail, find_window, run_under_xvfb, wait_while_running, xdotool  # noqa: E402

SOURCE = os.path.join(HERE, "..", "..")
TITLE = "^admin@127.0.0.1 - The Zorv 6.43$"
UNDO_BOX = (82, 38, 98, 54)  # where the contents' Undo image lies in the main window
MAP_POINT = (500, 300)       # over the login panel's map
DEVICE_ENTRY = (55, 123)     # "Device" in the contents
TITLE_MARKER = (152, 47)     # the login panel's title marker, black once the map is shown
OVERVIEW_SPOT = (120, 440)   # the overview's white ground below the contents, away from the map's lines
WHITE = (255, 255, 255)
TOP_ELEMENT, DEVICE_LIST, DEVICE = 1046, 15, 1100


def undo_shown(env, wid):
    """True when the Undo button shows the theme's undo image as it is (not greyed)."""
    read = pixel_reader(env, wid)
    shot = [[read(x, y) for x in range(0, 120)] for y in range(0, 70)]
    d = likeness(shot, read_rgba(os.path.join(TANGO, "actions/edit-undo.png")), UNDO_BOX)
    return d is not None and d <= LIKE


def element_writes(server, since):
    return [e for e in server.control({"op": "edits", "since": since})["edits"]
            if e["cmd"] == "SETOBJ" and e["id"] == TOP_ELEMENT]


def history_read(server):
    """True once the server has had a request to read the history list (path [103, 2])."""
    return any(e[2] == "in" and "SYS_TO=[103, 2];" in e[3] and "CMD_GETALL" in e[3]
               for e in server.control({"op": "traffic", "since": 0})["entries"])


def field(server, oid, name):
    found = server.control({"op": "get", "id": oid})["object"]
    return found.get("name") if name == "name" else found["fields"].get(name)


def check_viewing(zorv, work, display):
    env = program_env(display)
    server = TestServer(os.path.join(SOURCE, "tools", "testpeer"), work)
    program = install(zorv, os.path.join(work, "viewing"))
    run = subprocess.Popen([program, "--connect", "127.0.0.1:%d" % server.port, "admin", "secret"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wid = find_window(env, TITLE)
        wait_pixels(env, wid, run, lambda p: p(*TITLE_MARKER) == (0, 0, 0), "the login panel's map")
        # The button's state follows the history once it is read; a button wrongly on shows
        # within moments of the read, and nothing marks "it stays off", so it is watched a while.
        wait_while_running(lambda: history_read(server), "the history read", run)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            if undo_shown(env, wid):
                fail("Undo is offered while the server has nothing to undo")
            time.sleep(0.2)
        name = field(server, DEVICE, "name")
        server.control({"op": "set", "id": DEVICE, "fields": {"name": "renamed"}})
        wait_while_running(lambda: undo_shown(env, wid), "Undo offered for the rename", run)
        print("ok undo follows what the server can undo")

        since = server.control({"op": "edits", "since": 0})["next"]
        # Real input (XTEST): events sent to a window are no input for the program. The click
        # gives the map the focus, which the wheel goes to.
        xdotool(env, "mousemove", "--window", wid, *MAP_POINT, "click", 1, "click", 4, "click", 4, "click", 5)
        wait_while_running(lambda: element_writes(server, since), "the zoom kept in the panel element", run)
        wait_pixels(env, wid, run, lambda p: p(*OVERVIEW_SPOT) == WHITE, "the map's overview")
        xdotool(env, "mousemove", "--window", wid, *DEVICE_ENTRY, "click", 1)
        wait_while_running(lambda: field(server, TOP_ELEMENT, "objID") == DEVICE_LIST, "the device list kept in the element",
                 run)
        wait_pixels(env, wid, run, lambda p: p(*OVERVIEW_SPOT) != WHITE, "the overview gone with its map")
        xdotool(env, "mousemove", "--window", wid, UNDO_BOX[0] + 8, UNDO_BOX[1] + 8, "click", 1)
        wait_while_running(lambda: field(server, DEVICE, "name") == name, "the rename undone by Undo", run)
        if field(server, TOP_ELEMENT, "objID") != DEVICE_LIST:
            fail("Undo took back the list the panel shows")
        flags = [e["flag"] for e in element_writes(server, since)]
        if len(flags) < 2 or any(flag is not True for flag in flags):
            fail("the panel element's writes went out with command flags %r, not all set" % flags)
        print("ok viewing makes no edits, and the overview goes with its map")
    finally:
        if run.poll() is None:
            run.kill()
        run.wait()
        server.stop()


def main():
    zorv, work = sys.argv[1], sys.argv[2]
    if not os.path.isdir(TANGO):
        print("SKIP: no Tango icon theme")
        print("PASS")
        return
    run_under_xvfb(work, ("Xvfb", "xdotool", "xwininfo", "xwd"), lambda display: check_viewing(zorv, work, display))


if __name__ == "__main__":
    main()
