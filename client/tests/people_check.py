#!/usr/bin/env python3
"""The zorv program as a person meets it under Xvfb, driven with xdotool:

- the keyboard: any number of Tab and Shift+Tab presses, disconnected (the connect panel shown)
  and connected to the test server, leave the program running;
- the exit: closing the main window ends the program with no leak report, connected and on the
  login form (after a refused login, and after the try of the local server at start);
- the placement: under a reparenting window manager (twm) the window comes back where it was
  left, start after start, instead of moving by the manager's border and title each time;
- the title menu: after a list is chosen from a panel's title menu with the mouse, a click on one
  of the panel's rows selects it at once (the pointer never crossing the title again);
- the pictures: in `make demo`'s picture, the main toolbar's and the list's enabled buttons show
  the Tango icon theme's images for their commands, not stand-ins; the demo prints its lines in
  the README's order and passes the program's log on.

usage: people_check.py ZORV WORK
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "guisampler"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "zorvdemo"))
from samplercheck import (BOUND, TestServer, corner, fail, find_window, missing_tools, start_xvfb,  # noqa: E402
                          viewable, x11_env, xdotool)
from xwd2png import read_xwd  # noqa: E402
from samplercheck import is_framed, read_png, start_twm, stop_twm, wait_focused, wait_while_running  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def install(zorv, folder):
    """A program directory with a copy of zorv and its data folder."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "data"))
    target = os.path.join(folder, "zorv")
    shutil.copy2(zorv, target)
    # The picture helper: the program looks for it beside itself only.
    helper = os.path.join(os.path.dirname(zorv), "zorv-picture")
    if os.path.exists(helper):
        shutil.copy2(helper, os.path.join(folder, "zorv-picture"))
    return target


def program_env(display):
    env = x11_env(display)
    # The sanitizer build's leak report at exit is not the program's status.
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    return env


def start_peer():
    """The test server on a free port: (process, port)."""
    peer = subprocess.Popen([sys.executable, "-B", os.path.join(SOURCE, "tools", "testpeer"), "--port", "0",
                             "--password", "secret"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = peer.stdout.readline()
    found = re.search(r"127\.0\.0\.1:(\d+)", line)
    if not found:
        peer.kill()
        fail("the test server did not start: %r" % line)
    return peer, found.group(1)


def press(env, keys, times, run, name):
    """Presses the keys on the keyboard (XTEST) for the focused window: `key --window` sent them as
    another client's events unless the window held the focus already, and the program drops
    those."""
    for n in range(times):
        if run.poll() is not None:
            fail("%s: the program ended (status %d) after %d presses of %s" % (name, run.returncode, n, keys))
        subprocess.run(["xdotool", "key", keys], env=env, timeout=BOUND, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        time.sleep(0.02)


def check_keyboard(zorv, work, display):
    env = program_env(display)
    peer, port = start_peer()
    try:
        # Without views the program tries the local server once at start; nothing answers there
        # the way it asks, so the connect panel stays.
        cases = [("disconnected", [], "The Zorv 6.43$"),
                 ("connected", ["--connect", "127.0.0.1:" + port, "admin", "secret"],
                  "^admin@127.0.0.1 - The Zorv 6.43$")]
        for name, args, title in cases:
            program = install(zorv, os.path.join(work, "keys-" + name))
            run = subprocess.Popen([program] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wid = find_window(env, title)
                wait_focused(env, wid, run, "the main window focused (%s)" % name)
                press(env, "Tab", 3, run, name)
                press(env, "shift+Tab", 20, run, name)
                press(env, "Tab", 40, run, name)
                time.sleep(0.5)
                if run.poll() is not None:
                    fail("%s: the program ended (status %d) after Tab and Shift+Tab" % (name, run.returncode))
            finally:
                if run.poll() is None:
                    run.kill()
                run.wait()
            print("ok keyboard " + name)
    finally:
        peer.kill()
        peer.wait()


def check_exit_leaks(zorv, work, display):
    """Closing the main window ends the program without a leak report: connected, on the login
    form after a login the server refused (a wrong ZORV_PASSWORD), and on the login form after
    the try of the local server at start."""
    peer = TestServer(os.path.join(SOURCE, "tools", "testpeer"), work, "secret")
    connect = ["--connect", "127.0.0.1:%d" % peer.port, "admin"]
    cases = [("while connected", connect + ["secret"], {}, "^admin@127.0.0.1 - The Zorv 6.43$", None),
             ("after a refused login", connect, {"ZORV_PASSWORD": "wrong"}, "The Zorv 6.43$", "ERROR_NOTALLOWED"),
             ("from the login form", [], {}, "The Zorv 6.43$", None)]
    try:
        for name, args, extra, title, refusal in cases:
            env = x11_env(display)
            env.update(extra)
            env["ASAN_OPTIONS"] = "detect_leaks=1"
            since = peer.control({"op": "traffic"})["entries"]
            since = since[-1][0] + 1 if since else 0
            program = install(zorv, os.path.join(work, "leaks"))
            run = subprocess.Popen([program] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   text=True)
            try:
                wid = find_window(env, title)
                if refusal:
                    peer.control({"op": "wait", "since": since, "contains": refusal, "direction": "out",
                                  "timeout": BOUND})
                wait_focused(env, wid, run, "the main window focused (%s)" % name)
                xdotool(env, "key", "alt+F4")
                _, err = run.communicate(timeout=BOUND)
            finally:
                if run.poll() is None:
                    run.kill()
                    run.wait()
            if "LeakSanitizer" in err:
                fail("closing %s leaked:\n%s" % (name, err[-4000:]))
            if run.returncode != 0:
                fail("closing %s: the program ended with status %d:\n%s" % (name, run.returncode, err[-4000:]))
            print("ok exit %s leaves no leak" % name)
    finally:
        peer.stop()


def pixel_reader(env, wid):
    """The window's pixels as xwd dumps them: a function of (x, y) answering (r, g, b)."""
    dump = subprocess.run(["xwd", "-silent", "-id", str(wid)], env=env, capture_output=True, timeout=20).stdout
    _width, _height, rows = read_xwd(dump)
    return lambda x, y: tuple(rows[y][x * 3:x * 3 + 3])


def wait_pixels(env, wid, run, test, what, bound=BOUND):
    """Waits until the window's pixels pass `test`; fails naming `what` after `bound` seconds."""
    deadline = time.monotonic() + bound
    while True:
        if run.poll() is not None:
            fail("the program ended (status %d) waiting for %s" % (run.returncode, what))
        try:
            if test(pixel_reader(env, wid)):
                return
        except (ValueError, IndexError):
            pass  # a dump taken while the window changed size
        if time.monotonic() > deadline:
            fail("never seen: " + what)
        time.sleep(0.2)


# Places in the main window of the sample network's login panel (the "Main" map), in its pixels.
TITLE_MARKER = (152, 47)  # the list menu's marker at the left of the panel's title
DEVICE_ITEM = (192, 159)  # "Device", the sixth of the menu's lists below the marker
HEADER = (200, 93)        # the table's column headers (the map's canvas is white there)
ROW = (200, 140)          # the list's third row
ROW_END = (350, 140)      # further along the same row
WHITE = (255, 255, 255)


def check_title_menu(zorv, work, display):
    env = program_env(display)
    peer, port = start_peer()
    program = install(zorv, os.path.join(work, "title-menu"))
    run = subprocess.Popen([program, "--connect", "127.0.0.1:" + port, "admin", "secret"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wid = find_window(env, "^admin@127.0.0.1 - The Zorv 6.43$")
        wait_pixels(env, wid, run, lambda p: p(*TITLE_MARKER) == (0, 0, 0) and p(*HEADER) == WHITE,
                    "the login panel's map with its title")
        before = set(viewable(env))
        xdotool(env, "mousemove", "--window", wid, *TITLE_MARKER, "click", 1)
        deadline = time.monotonic() + BOUND
        while not set(viewable(env)) - before:  # the menu: a window of its own
            if time.monotonic() > deadline:
                fail("the title menu did not open")
            time.sleep(0.1)
        xdotool(env, "mousemove", "--window", wid, *DEVICE_ITEM, "click", 1)
        wait_pixels(env, wid, run, lambda p: p(*HEADER) != WHITE and p(*ROW_END) == WHITE,
                    "the device list chosen from the title menu")
        xdotool(env, "mousemove", "--window", wid, *ROW, "click", 1)
        wait_pixels(env, wid, run, lambda p: p(*ROW_END) != WHITE,
                    "the row clicked right after the title menu selected")
        print("ok title menu")
    finally:
        if run.poll() is None:
            run.kill()
        run.wait()
        peer.kill()
        peer.wait()


TANGO = "/usr/share/icons/Tango/16x16"
# Enabled buttons in the demo's picture (the "Device" list, nothing selected): the Tango image
# each shows, and the box its top-left corner lies in (the list's toolbar sits lower when the
# list has tabs above it).
DEMO_BUTTONS = [("Disconnect", "status/network-offline.png", (0, 0, 14, 14)),
                ("the contents' Find", "actions/edit-find.png", (4, 38, 20, 54)),
                ("Undo", "actions/edit-undo.png", (82, 38, 98, 54)),
                ("the list's Add", "actions/list-add.png", (138, 55, 170, 115)),
                ("the list's Copy", "actions/edit-copy.png", (190, 55, 222, 115))]
# Mean difference per channel over the image's opaque pixels: the toolbar's 8-bit pictures of
# the theme's images stay near 20, another image is far above.
LIKE = 30


def read_rgba(path):
    """Rows of (r, g, b, a) of an 8-bit RGBA PNG, as the icon theme ships them."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 6:
                fail("%s: not an 8-bit RGBA PNG" % path)
        elif kind == b"IDAT":
            idat += body
    raw, stride, rows = zlib.decompress(idat), width * 4, []
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        previous = line
    return rows


def likeness(shot, icon, box):
    """The least mean difference of the icon's opaque pixels from the picture, the icon's corner
    anywhere in the box (left, top, right, bottom); the first one alike ends the search."""
    opaque = [(x, y, icon[y][x]) for y in range(len(icon)) for x in range(len(icon[y])) if icon[y][x][3] >= 224]
    least = None
    for oy in range(box[1], min(len(shot) - len(icon), box[3]) + 1):
        for ox in range(box[0], min(len(shot[0]) - len(icon[0]), box[2]) + 1):
            d = sum(abs(p[0] - q[0]) + abs(p[1] - q[1]) + abs(p[2] - q[2])
                    for x, y, p in opaque for q in (shot[oy + y][ox + x],)) / (3 * len(opaque))
            least = d if least is None or d < least else least
            if least <= LIKE:
                return least
    return least


def check_demo_picture(zorv, work):
    if not os.path.isdir(TANGO):
        print("skip demo picture: no Tango icon theme")
        return
    png = os.path.join(work, "demo.png")
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    env.pop("DISPLAY", None)  # the demo's own Xvfb, and a picture of it
    done = subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "zorvdemo", "demo.py"), zorv, "1", png],
                          env=env, capture_output=True, text=True, timeout=240)
    if done.returncode != 0 or not os.path.exists(png):
        fail("the demo wrote no picture: %s %s" % (done.stdout, done.stderr))
    # What it prints, in the order the README gives: the title, the connect time with its unit,
    # the picture's path; the program's own log (where a sanitizer report at its exit would
    # stand) on standard error.
    lines = done.stdout.splitlines()
    if (len(lines) < 3 or not lines[0].startswith("admin@")
            or not re.match(r"connect time: \d+ microseconds \(\d+\.\d ms\)$", lines[1]) or lines[2] != png):
        fail("the demo printed %r" % lines[:3])
    if not re.search(r"^connect time: \d+$", done.stderr, re.M):
        fail("the program's log is not on the demo's standard error: %r" % done.stderr[-2000:])
    _width, _height, shot = read_png(png)
    for name, image, box in DEMO_BUTTONS:
        d = likeness(shot, read_rgba(os.path.join(TANGO, image)), box)
        if d is None or d > LIKE:
            fail("the demo's %s button does not show %s (difference %s)" % (name, image, d))
    # The same comparison tells an image from another: Redo's image is not Disconnect's.
    if likeness(shot, read_rgba(os.path.join(TANGO, "actions/edit-redo.png")), DEMO_BUTTONS[0][2]) <= LIKE:
        fail("the picture comparison does not tell images apart")
    print("ok demo picture")


def check_placement(zorv, work, display):
    if missing_tools("twm"):
        return
    env = program_env(display)
    manager = start_twm(env)
    try:
        program = install(zorv, os.path.join(work, "placement"))
        corners = []
        for _ in range(3):
            run = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wid = find_window(env, "The Zorv 6.43$")
                wait_while_running(lambda: is_framed(env, wid), "the main window framed by twm", run)
                corners.append(corner(env, wid))
                # Closed as a person closes it, so that it saves its placement.
                xdotool(env, "windowfocus", "--sync", wid)
                xdotool(env, "key", "alt+F4")
                if run.wait(timeout=BOUND) != 0:
                    fail("the program ended with status %d" % run.returncode)
            finally:
                if run.poll() is None:
                    run.kill()
                    run.wait()
        if len(set(corners)) != 1:
            fail("the window moved from start to start: %s" % corners)
        print("ok placement")
    finally:
        stop_twm(env, manager)


def main():
    zorv, work = sys.argv[1], sys.argv[2]
    if missing_tools("Xvfb", "xdotool", "xwininfo", "xwd"):
        print("PASS")
        return
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    try:
        check_keyboard(zorv, work, display)
        check_exit_leaks(zorv, work, display)
        check_title_menu(zorv, work, display)
        check_placement(zorv, work, display)
        check_demo_picture(zorv, work)
    finally:
        server.kill()
        server.wait()
    shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
