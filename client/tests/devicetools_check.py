#!/usr/bin/env python3
"""A device's tools as a person meets them under Xvfb, driven with xdotool against the test server:

- the submenu: the device list's row menu, Tools > a tool, chosen with the keyboard or the mouse,
  opens the tool's window (entries of a submenu used to read as a dismissal);
- the SNMP walk: opened from the device it walks at once; a click on its Start walks again, after
  Stop too, and a subtree walk asks for the OID typed (the server's journal shows the requests);
- the bandwidth test and the torch opened from the device dialog show that device as "From" (the
  field has far fewer dark pixels than one showing "(unknown)"), and the torch shows Start and Stop;
- the scan: its Start and Stop are greyed, its status bar says why, and the README says so;
- the device dialog of a router-system device whose interface list is empty asks for it once.

usage: devicetools_check.py ZORV WORK
"""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "guisampler"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "zorvdemo"))
from samplercheck import BOUND  # noqa: E402
from samplercheck import fail, find_window, missing_tools, start_xvfb, stop_xvfb, viewable, x11_env  # noqa: E402
from samplercheck import wait_while_running, xdotool  # noqa: E402
from xwd2png import read_xwd  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DEVICE_LIST = 15          # the id of the "Device" list in the list of lists
PANEL_TOP_ELEMENT = 1046  # the sample network's login panel's top element
GW = 1100                 # the sample network's "gw", 10.0.0.1, SNMP profile "public"
# The tools of gw, in the order its Tools submenu lists them after the sample's own ping tool.
TOOLS = [(3, "Walk It"), (7, "Torch It"), (8, "Band It"), (9, "Scan It")]
WALK = "".join(".1.3.6.1.2.1.%s = INTEGER: %d\n" % (oid, n) for n, oid in enumerate(
    ["1.3.0", "1.7.0", "2.1.0", "2.2.1.1.1", "2.2.1.1.2", "4.1.0"]))
GW_ROW = (166, 181)       # gw's row in the device list, in the main window


def control(port, request):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall((json.dumps(request) + "\n").encode())
        reply = json.loads(s.makefile().readline())
    if not reply.get("ok"):
        fail("the test server refused %r: %s" % (request, reply.get("error")))
    return reply


def start_peer(work):
    ready = os.path.join(work, "ready")
    peer = subprocess.Popen([sys.executable, "-B", os.path.join(SOURCE, "tools", "testpeer"), "--port", "0",
                             "--password", "secret", "--control-port", "0", "--ready-file", ready],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + BOUND
    while True:
        try:
            with open(ready) as f:
                return peer, json.load(f)
        except (OSError, ValueError):
            pass
        if peer.poll() is not None or time.monotonic() > deadline:
            fail("the test server did not start")
        time.sleep(0.05)


def requests(port, needle, since=0):
    """The journal's requests from the client whose text holds the needle: (seq, text)."""
    entries = control(port, {"op": "traffic", "since": since})["entries"]
    return [(seq, text) for seq, _conn, direction, text in entries if direction == "in" and needle in text]


def last_seq(port):
    entries = control(port, {"op": "traffic", "since": 0})["entries"]
    return entries[-1][0] + 1 if entries else 0


def pixels(env, wid):
    """The window's pixels: a function of (x, y) answering (r, g, b), and the size."""
    dump = subprocess.run(["xwd", "-silent", "-id", str(wid)], env=env, capture_output=True, timeout=20).stdout
    width, height, rows = read_xwd(dump)
    return (lambda x, y: tuple(rows[y][x * 3:x * 3 + 3])), width, height


def dark(env, wid, box, level=96):
    """How many pixels of the box (left, top, right, bottom) are dark (text)."""
    p, width, height = pixels(env, wid)
    return sum(1 for y in range(box[1], min(box[3], height)) for x in range(box[0], min(box[2], width))
               if max(p(x, y)) < level)


def geometry(env, wid):
    """The window's (width, height)."""
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=env, capture_output=True,
                           text=True, timeout=20).stdout
    return int(re.search(r"WIDTH=(\d+)", shell).group(1)), int(re.search(r"HEIGHT=(\d+)", shell).group(1))


def open_tool(env, wid, run, index, title):
    """Chooses the device's tool (its place in the Tools submenu) with the keyboard from gw's row
    menu, as a person does; answers the tool window that opens."""
    xdotool(env, "windowfocus", "--sync", wid)
    before = set(viewable(env))
    xdotool(env, "mousemove", "--window", wid, *GW_ROW, "click", 3)
    wait_while_running(lambda: set(viewable(env)) - before, "the row menu", run)
    # "Device Settings", "Show On Map", "Tools": Right opens the submenu on its first entry.
    xdotool(env, "key", "--delay", "150", "Down", "Down", "Down", "Right", *(["Down"] * index), "Return")
    return find_window(env, title)


def open_tool_by_mouse(env, wid, run, index, title):
    """The same with the mouse: the row menu opens at the pointer, its entries 20 pixels apart;
    the pointer rests on Tools (the third) until the submenu shows beside it, goes right into it
    along Tools' row and down to the tool, and clicks."""
    xdotool(env, "windowfocus", "--sync", wid)
    before = set(viewable(env))
    xdotool(env, "mousemove", "--window", wid, *GW_ROW, "click", 3)
    wait_while_running(lambda: set(viewable(env)) - before, "the row menu", run)
    menus = set(viewable(env))
    tools = (GW_ROW[0] + 38, GW_ROW[1] + 51)
    xdotool(env, "mousemove", "--window", wid, *tools)
    wait_while_running(lambda: set(viewable(env)) - menus, "the Tools submenu", run)
    xdotool(env, "mousemove", "--window", wid, tools[0] + 138, tools[1])
    xdotool(env, "mousemove", "--window", wid, tools[0] + 138, tools[1] + 20 * index, "click", 1)
    return find_window(env, title)


def check_walk(env, port, run, wid):
    walk = open_tool(env, wid, run, 1, "^Snmp Walk 10.0.0.1$")
    print("ok the Tools submenu opens the walk window")
    # Opened from the device, it walks the device at once, to the end of its MIB.
    wait_while_running(lambda: len(requests(port, "SYS_TO=[34]")) >= len(WALK.splitlines()) + 1,
                       "the walk at once", run)
    since = last_seq(port)
    xdotool(env, "windowfocus", "--sync", walk)
    # A click on the status bar activates the window; then Start, at the toolbar's top right.
    width, height = geometry(env, walk)
    xdotool(env, "mousemove", "--window", walk, 100, height - 10, "click", 1)
    start, stop = (width - 35, 15), (width - 35, 41)
    xdotool(env, "mousemove", "--window", walk, *start, "click", 1)
    wait_while_running(lambda: requests(port, "message[] 104=[{u32[] 1=[0, 0]}]", since),
                       "a walk after a click on Start", run)
    print("ok a click on Start walks again")
    xdotool(env, "mousemove", "--window", walk, *stop, "click", 1)
    # "subtree" and an OID typed into the field it shows, then Start.
    since = last_seq(port)
    subtree = (99, 93)
    xdotool(env, "mousemove", "--window", walk, *subtree, "click", 1)
    xdotool(env, "mousemove", "--window", walk, 145, 118, "click", 1)
    xdotool(env, "type", "--delay", "50", "1.3.6.1.2.1.2")
    xdotool(env, "mousemove", "--window", walk, *start, "click", 1)
    wait_while_running(lambda: requests(port, "message[] 104=[{u32[] 1=[1, 3, 6, 1, 2, 1, 2]}]", since),
                       "a walk of the typed subtree", run)
    print("ok Start after Stop walks the OID typed")


def dialog_tool(env, run, dialog, index, title):
    """Runs the device's tool (its place in the menu) from the device dialog's "Tools" button."""
    xdotool(env, "windowfocus", "--sync", dialog)
    width, _ = geometry(env, dialog)
    before = set(viewable(env))
    # The dialog's buttons at its right, 26 pixels apart: Ok, Cancel, Apply, Notes, Remove, Tools.
    xdotool(env, "mousemove", "--window", dialog, width - 48, 157, "click", 1)
    wait_while_running(lambda: set(viewable(env)) - before, "the Tools menu", run)
    xdotool(env, "key", "--delay", "150", *(["Down"] * (index + 1)), "Return")
    tool = find_window(env, title)
    # The focus leaves the first field, whose text shows selected until then.
    xdotool(env, "windowfocus", "--sync", tool)
    xdotool(env, "key", "Tab")
    return tool


def check_preselected(env, run, wid):
    xdotool(env, "windowfocus", "--sync", wid)
    before = set(viewable(env))
    xdotool(env, "mousemove", "--window", wid, *GW_ROW, "click", 3)
    wait_while_running(lambda: set(viewable(env)) - before, "the row menu", run)
    xdotool(env, "key", "--delay", "150", "Down", "Return")
    dialog = find_window(env, "^gw - Device$")
    # A field's text: "gw" has far fewer dark pixels than "(unknown)".
    band = dialog_tool(env, run, dialog, 3, "^Bandwidth Test$")
    from_box, to_box = (72, 28, 230, 42), (390, 28, 550, 42)
    wait_while_running(lambda: dark(env, band, to_box), "the bandwidth test's To field", run)
    wait_while_running(lambda: 0 < dark(env, band, from_box) < dark(env, band, to_box) // 2,
                       "the bandwidth test's From device", run)
    print("ok the bandwidth test opened from the device dialog shows the device as From")
    torch = dialog_tool(env, run, dialog, 2, "^Torch$")
    from_box, interface_box = (70, 28, 190, 42), (70, 55, 190, 69)
    wait_while_running(lambda: dark(env, torch, interface_box), "the torch's Interface field", run)
    wait_while_running(lambda: 0 < dark(env, torch, from_box) < dark(env, torch, interface_box) // 2,
                       "the torch's From device", run)
    width, _ = geometry(env, torch)
    for name, top in (("Start", 3), ("Stop", 29)):
        if not dark(env, torch, (width - 60, top, width - 10, top + 24)):
            fail("the torch shows no %s" % name)
    print("ok the torch opened from the device dialog shows the device as From, and its Start and Stop")
    return dialog


def check_interface_reads(env, port, run):
    """gw's dialog is open; the server has no interface for gw. Its interface list is read, and
    read again only when the device changes: over the next three of the program's keep-alive
    requests (seconds apart) the list is asked for at most once."""
    interfaces = "SYS_TO=[103, 78, %d, 20, 0]" % GW
    keepalive = "SYS_TO=[103, 3];"
    wait_while_running(lambda: requests(port, interfaces), "the interface list read", run)
    since = last_seq(port)
    wait_while_running(lambda: len(requests(port, keepalive, since)) >= 3, "three keep-alives", run)
    asked = len(requests(port, interfaces, since))
    if asked > 1:
        fail("the empty interface list was asked for %d times while the device did not change" % asked)
    print("ok the empty interface list is not asked for again")


def check_scan(env, run, wid):
    scan = open_tool_by_mouse(env, wid, run, 4, "^Scan$")
    print("ok the Tools submenu chosen with the mouse opens the scan window")
    width, height = geometry(env, scan)
    # The toolbar's buttons at the window's top right, 25 pixels apart: Start, Stop, Close. A greyed
    # label has no dark pixels; Close's has.
    start, close = (width - 60, 3, width - 10, 27), (width - 60, 53, width - 10, 77)
    wait_while_running(lambda: dark(env, scan, close), "the scan window's Close", run)
    if dark(env, scan, start):
        fail("the scan window's Start is not greyed, though it does nothing")
    if not dark(env, scan, (2, height - 18, width // 2, height - 2)):
        fail("the scan window's status bar says nothing")
    with open(os.path.join(SOURCE, "README.md")) as f:
        if "\"scan\" tool" not in f.read():
            fail("the README does not say that the scan tool scans nothing")
    print("ok the scan tool says it scans nothing")


def main():
    zorv, work = sys.argv[1], sys.argv[2]
    if missing_tools("Xvfb", "xdotool", "xwininfo", "xwd"):
        print("PASS")
        return
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "prog", "data"))
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    peer, ports = start_peer(work)
    run = None
    try:
        port = ports["control_port"]
        control(port, {"op": "set", "id": PANEL_TOP_ELEMENT, "fields": {"fields": {"objID": DEVICE_LIST}}})
        control(port, {"op": "set", "id": GW, "fields": {"fields": {"qendrova": True}}})
        for kind, name in TOOLS:
            control(port, {"op": "add", "object": {"type": "Tool", "name": name,
                                                   "fields": {"type": kind, "deviceID": "@gw"}}})
        control(port, {"op": "snmp_walk", "address": "10.0.0.1", "community": "public", "text": WALK})
        program = os.path.join(work, "prog", "zorv")
        shutil.copy2(zorv, program)
        env = x11_env(display)
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        run = subprocess.Popen([program, "--connect", "127.0.0.1:%d" % ports["port"], "admin", "secret"],
                               cwd=os.path.join(work, "prog"), env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        wid = find_window(env, "^admin@127.0.0.1 - The Zorv 6.43$")
        # The list shows gw's row once its name is painted there.
        wait_while_running(lambda: dark(env, wid, (GW_ROW[0] - 45, GW_ROW[1] - 5, GW_ROW[0], GW_ROW[1] + 5)),
                           "the device list", run)
        check_walk(env, port, run, wid)
        check_scan(env, run, wid)
        check_preselected(env, run, wid)
        check_interface_reads(env, port, run)
    finally:
        if run and run.poll() is None:
            run.kill()
        if run:
            run.wait()
        peer.kill()
        peer.wait()
        stop_xvfb(server)
    shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
