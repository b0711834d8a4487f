#!/usr/bin/env python3
"""Outside check of the map window's item actions under Xvfb against the test server.

A right click on gw's node prints the item menu of a device, and resting over it its tooltip
of text and chart stack. Three nodes selected with the pointer
and "C" put an export document naming their three elements on the CLIPBOARD (read with xclip and
xml.etree) while the items stay on the map; "V" in a second sampler showing the map "Lab" pastes
them there: three PASTE operations in the server's edits and three elements of that map in its
store.

usage: mapactions_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import BOUND  # noqa: E402
from samplercheck import Sampler, TestServer, clipboard, fail, missing_tools, start_xvfb, x11_env  # noqa: E402

GW, SRV2, SRV3, SRV4 = 1303, 1308, 1309, 1310
LAB = 5000
ELEMENTS = 74
GW_MENU = "menu Settings|Appearance|Tools|Reprobe|Ack|Unack|Notes|Remove|Select Adjacent"


def sampler_windows(env):
    found = subprocess.run(["xdotool", "search", "--name", "zorv sampler"], env=env, capture_output=True,
                           text=True, timeout=20).stdout.split()
    return set(found)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    if missing_tools("Xvfb", "xdotool", "xclip"):
        return
    os.makedirs(work, exist_ok=True)
    server = TestServer(peer_dir, work)
    control = server.control
    control({"op": "add", "object": {"type": "Network Map", "name": "Lab", "id": LAB}})
    xserver, display = start_xvfb()
    if not xserver:
        server.stop()
        fail("Xvfb did not start")
    env = dict(x11_env(display), ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret")
    args = ["--display", "x11", "--trace", "--server", "127.0.0.1:%d" % server.port]
    run = Sampler(sampler, "mapwindow", env, args + ["--map", "Main"])
    lab = None
    try:
        canvas = [int(v) for v in run.wait_match(r"rect canvas (-?\d+) (-?\d+) (-?\d+) (-?\d+)").groups()]
        nodes = {}
        while len(nodes) < 23:
            m = run.wait_match(r"node (\d+) (-?\d+) (-?\d+)")
            nodes[int(m.group(1))] = (canvas[0] + int(m.group(2)), canvas[1] + int(m.group(3)))
        run.wait_for("window zorv sampler")
        frame = run.frame()
        run.xdotool("windowfocus", "--sync", frame)
        time.sleep(0.3)

        # The item menu of gw's node: printed as it opens, dismissed with Escape.
        x, y = nodes[GW]
        run.xdotool("mousemove", "--window", frame, x, y)
        time.sleep(0.2)
        run.xdotool("click", "3")
        run.wait_for(GW_MENU)
        time.sleep(0.3)
        run.xdotool("key", "Escape")
        print("x11: a right click on gw's node printed %s" % GW_MENU)

        # Resting over gw's node shows its tooltip: the text and the stack of its services' charts.
        time.sleep(0.3)
        run.xdotool("mousemove", "--window", frame, x + 2, y + 1)
        run.wait_for("tooltip text stack")
        print("x11: resting over gw's node printed tooltip text stack")

        # Three nodes, the first by a click and the others added with Ctrl.
        mark = control({"op": "edits", "since": 0})["next"]
        for i, element in enumerate((SRV3, SRV2, SRV4)):
            x, y = nodes[element]
            run.xdotool("mousemove", "--window", frame, x, y)
            time.sleep(0.2)
            if i:
                run.xdotool("keydown", "ctrl")
            run.xdotool("click", "1")
            if i:
                run.xdotool("keyup", "ctrl")
            time.sleep(0.2)
        run.wait_match(r"selected( \d+){3}")
        run.xdotool("key", "c")
        deadline = time.monotonic() + BOUND
        text = None
        while time.monotonic() < deadline:
            text = clipboard(env)
            if text and "<zorv" in text:
                break
            time.sleep(0.1)
        if not text or "<zorv" not in text:
            fail("no export document on the clipboard: %r" % text)
        root = ET.fromstring(text.encode())
        ids = sorted(int(obj.findtext("sys-id")) for obj in root)
        if ids != sorted((SRV2, SRV3, SRV4)):
            fail("the copied document names %r" % ids)
        edits = control({"op": "edits", "since": mark})["edits"]
        if sorted((e["cmd"], e["id"]) for e in edits) != sorted(("COPY", i) for i in (SRV2, SRV3, SRV4)):
            fail("the copy sent %r" % [(e["cmd"], e["id"]) for e in edits])
        if control({"op": "get", "id": SRV3})["object"] is None:
            fail("the copy took srv-3 off the map")
        print("x11: C with three nodes selected put a document naming elements %r on the clipboard" % ids)

        # The second map's window pastes them.
        before = sampler_windows(env)
        lab = Sampler(sampler, "mapwindow", env, args + ["--map", "Lab"])
        lab_canvas = [int(v) for v in lab.wait_match(r"rect canvas (-?\d+) (-?\d+) (-?\d+) (-?\d+)",
                                                     seconds=60).groups()]
        lab.wait_for("window zorv sampler")
        deadline = time.monotonic() + BOUND
        lab_frame = None
        while not lab_frame and time.monotonic() < deadline:
            new = sampler_windows(env) - before
            lab_frame = next(iter(new), None)
            time.sleep(0.1)
        if not lab_frame:
            fail("the second sampler's window is not there")
        lab.xdotool("windowraise", lab_frame)
        lab.xdotool("windowfocus", "--sync", lab_frame)
        time.sleep(0.3)
        lab.xdotool("mousemove", "--window", lab_frame, lab_canvas[0] + 300, lab_canvas[1] + 300)
        time.sleep(0.2)
        lab.xdotool("click", "1")
        time.sleep(0.3)
        mark = control({"op": "edits", "since": 0})["next"]
        lab.xdotool("key", "v")
        deadline = time.monotonic() + BOUND
        while True:
            edits = control({"op": "edits", "since": mark})["edits"]
            if len(edits) >= 3 or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        if [e["cmd"] for e in edits] != ["PASTE"] * 3:
            fail("V sent %r" % [(e["cmd"], e["id"]) for e in edits])
        on_lab = []
        for oid in control({"op": "list", "list": ELEMENTS})["ids"]:
            fields = control({"op": "get", "id": oid})["object"]["fields"]
            if fields.get("mapID") == LAB:
                on_lab.append(oid)
        if len(on_lab) != 3:
            fail("the server holds %d elements of the map Lab" % len(on_lab))
        print("x11: V in the second map's window pasted three elements into it (%r)" % on_lab)
    finally:
        run.close()
        if lab:
            lab.close()
        xserver.kill()
        server.stop()


if __name__ == "__main__":
    main()
