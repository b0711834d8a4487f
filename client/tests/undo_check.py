#!/usr/bin/env python3
"""An undo that takes back a field of an open window, as a person meets it under Xvfb, driven with
xdotool against the test server: in the device "gw"'s window, text typed into "Custom Field 2" and
applied, then the contents panel's Undo ("Undo: Change Device gw") pressed. The open window shows
the field empty again (read from its pixels), its Ok sends nothing of the field (the server's
journal and traffic), and the server holds the field empty.

usage: undo_check.py ZORV WORK
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "guisampler"))
from people_check import install, pixel_reader, program_env, wait_pixels  # noqa: E402
from samplercheck import (BOUND, TestServer, corner, fail, find_window, run_under_xvfb,  # noqa: E402
                          wait_focused, wait_while_running, xdotool)

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GW = 1100

# Places in the main window of the sample network's login panel, in its pixels.
CONTENTS_DEVICE = (55, 123)   # "Device" in the contents panel's tree
GW_ROW = (160, 181)           # "gw", the fourth row of the device list sorted by name
UNDO = (97, 52)               # the contents panel's Undo
# Places in the device window.
CUSTOM_FIELD_2 = (340, 298)   # inside the field's box
CUSTOM_FIELD_2_BOX = (134, 291, 548, 306)  # the box's inside (left, top, right, bottom)
CUSTOM_FIELD_2_CARET = (132, 291, 136, 306)  # where the caret of the empty field blinks
CUSTOM_FIELD_2_LABEL = (30, 292, 125, 305)   # the label, blue while the field holds unsaved typing
APPLY = (609, 68)
OK = (609, 16)


def text_columns(pixels, box):
    """Columns of the box that hold a dark pixel: a word spans many, the caret one or two."""
    left, top, right, bottom = box
    return sum(1 for x in range(left, right) if any(sum(pixels(x, y)) < 300 for y in range(top, bottom)))


def marked_changed(pixels, box):
    """Pixels of the box in the blue of a changed field's label."""
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if pixels(x, y)[2] > 150 and pixels(x, y)[0] < 100)


def field(peer, name):
    return peer.control({"op": "get", "id": GW})["object"]["fields"].get(name)


def check_undo_in_open_window(zorv, work, display):
    env = program_env(display)
    peer = TestServer(os.path.join(SOURCE, "tools", "testpeer"), work)
    program = install(zorv, os.path.join(work, "undo"))
    run = subprocess.Popen([program, "--connect", "127.0.0.1:%d" % peer.port, "admin", "secret"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        main = find_window(env, "^admin@127.0.0.1 - The Zorv 6.43$")
        wait_pixels(env, main, run, lambda p: p(*UNDO) is not None, "the main window")
        if field(peer, "customField2") != "":
            fail("the server's gw does not start with Custom Field 2 empty")
        xdotool(env, "mousemove", "--window", main, *CONTENTS_DEVICE, "click", 1)
        wait_pixels(env, main, run, lambda p: text_columns(p, (144, 176, 240, 186)) > 5, "the device list")
        xdotool(env, "mousemove", "--window", main, *GW_ROW, "click", "--repeat", 2, "--delay", 80, 1)
        window = find_window(env, "^gw - Device$")
        # Beside the main window, so that neither hides the other (no window manager here).
        xdotool(env, "windowmove", "--sync", window, 700, 0)
        wait_pixels(env, window, run, lambda p: text_columns(p, (134, 36, 548, 48)) > 5, "the device window's name")
        xdotool(env, "mousemove", "--window", window, *CUSTOM_FIELD_2, "click", 1)
        # Typed once the click has given the window the focus and the field its caret: typed
        # before, the keys went to the main window (through `type --window`, as another
        # client's events, which the program drops).
        wait_focused(env, window, run, "the device window focused by the click")
        wait_pixels(env, window, run, lambda p: text_columns(p, CUSTOM_FIELD_2_CARET) > 0,
                    "the caret in Custom Field 2")
        xdotool(env, "type", "edited")
        wait_pixels(env, window, run, lambda p: text_columns(p, CUSTOM_FIELD_2_BOX) > 20, "the typed text")
        wait_pixels(env, window, run, lambda p: marked_changed(p, CUSTOM_FIELD_2_LABEL) > 20,
                    "Custom Field 2 marked changed")
        applied = peer.control({"op": "edits", "since": 0})["next"]
        xdotool(env, "mousemove", "--window", window, *APPLY, "click", 1)
        wait_while_running(lambda: field(peer, "customField2") == "edited", "the applied field on the server", run)
        # Undo takes back the last action the client has heard of: the server's notice of the new
        # one has gone out, and the client has taken it, before Undo is pressed, or the press
        # would undo the one before. The notice comes ahead of Apply's reply, after which the
        # label no longer shows the field changed.
        peer.control({"op": "wait", "contains": "Change Device gw", "direction": "out", "since": applied,
                      "timeout": BOUND})
        wait_pixels(env, window, run, lambda p: marked_changed(p, CUSTOM_FIELD_2_LABEL) == 0,
                    "Apply's reply taken (Custom Field 2 no longer marked changed)")

        # The device window clear of the Undo button, where it was moved to (the program may
        # have kept it on the screen since).
        undo_x = corner(env, main)[0] + UNDO[0]
        wait_while_running(lambda: corner(env, window)[0] > undo_x, "the device window off the Undo button", run)
        xdotool(env, "mousemove", "--window", main, *UNDO, "click", 1)
        wait_while_running(lambda: field(peer, "customField2") == "", "the undo on the server", run)
        # The window follows the server's notice: the field shows empty (a caret at most).
        wait_pixels(env, window, run, lambda p: text_columns(p, CUSTOM_FIELD_2_BOX) <= 3,
                    "Custom Field 2 empty in the open window after the undo")
        since = peer.control({"op": "edits", "since": 0})["next"]

        xdotool(env, "mousemove", "--window", window, *OK, "click", 1)
        wait_while_running(lambda: subprocess.run(["xdotool", "search", "--name", "^gw - Device$"], env=env,
                                        capture_output=True).stdout.strip() == b"", "the window closed by Ok", run)
        # Anything Ok sent has reached the server once a request sent after it is answered.
        peer.control({"op": "get", "id": GW})
        edits = peer.control({"op": "edits", "since": since})["edits"]
        sent = [e[3] for e in peer.control({"op": "traffic", "since": since})["entries"] if e[2] == "in"]
        if any("customField2" in text for text in sent):
            fail("Ok sent Custom Field 2 again: %s" % [t for t in sent if "customField2" in t])
        if any(e["cmd"] == "SETOBJ" and e["id"] == GW for e in edits):
            fail("Ok sent a change of gw: %s" % edits)
        if field(peer, "customField2") != "":
            fail("the server holds Custom Field 2 as %r" % field(peer, "customField2"))
        print("ok undo in an open window")
    finally:
        if run.poll() is None:
            run.kill()
        run.wait()
        peer.stop()


def main():
    zorv, work = sys.argv[1], sys.argv[2]
    run_under_xvfb(work, ("Xvfb", "xdotool", "xwd"), lambda display: check_undo_in_open_window(zorv, work, display))


if __name__ == "__main__":
    main()
