#!/usr/bin/env python3
"""Outside check of the sampler's wizard page under a private Xvfb against the test server.

The add-device wizard on the map "Main" at (100, 100), given 10.9.9.9: xdotool clicks "Next" on
page 0 (the device is added: busy 1, then busy 0 with its reply; page 1 shows the services list,
limited to the new device), "Finish" on page 1 (page 2, the item is added and the wizard is
released). The server then holds one new device named 10.9.9.9
and one new element on Main showing it. The add-network wizard's "Finish" sends, in this order,
add network, add element, set network. The add-link wizard between the items of two devices on
Main sends, in this order, add link, add element, set link.

usage: wizard_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import Sampler, TestServer, fail, find_window, missing_tools, start_xvfb, stop_xvfb, x11_env  # noqa: E402

DEVICES = 15
MAIN_MAP = 1040
RECT = r"rect (Back|Next|Cancel) (-?\d+) (-?\d+) (-?\d+) (-?\d+)"


def start(sampler, env, port, *args):
    run = Sampler(sampler, "wizard", env, ["--display", "x11", "--server", "127.0.0.1:%d" % port] + list(args))
    rects = {}
    while "Cancel" not in rects:
        m = run.wait_match(RECT)
        rects[m.group(1)] = [int(v) for v in m.groups()[1:]]
    return run, rects


def press(run, window, rect):
    x, y = (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2
    run.xdotool("mousemove", "--window", window, x, y)
    time.sleep(0.1)
    run.xdotool("click", "1")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    if missing_tools("Xvfb", "xdotool"):
        return
    os.makedirs(work, exist_ok=True)
    server = TestServer(peer_dir, work)
    control = server.control
    xserver, display = start_xvfb()
    if not xserver:
        server.stop()
        fail("Xvfb did not start")
    env = dict(x11_env(display), ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret")
    run = None
    try:
        devices = set(control({"op": "list", "list": DEVICES})["ids"])
        run, rects = start(sampler, env, server.port, "--kind", "device", "--map", "Main", "--address", "10.9.9.9")
        window = find_window(env, "Add Device")
        press(run, window, rects["Next"])
        # The device goes out from the page hook, before the page is told.
        run.wait_for("busy 1")
        run.wait_for("page 1")
        run.wait_for("busy 0")
        services = run.wait_match(r"services (-?\d+) (\d+) ([01])")
        press(run, window, rects["Next"])
        run.wait_for("page 2")
        run.wait_for("released")
        new = set(control({"op": "list", "list": DEVICES})["ids"]) - devices
        if len(new) != 1:
            fail("the wizard left %d new devices" % len(new))
        device = new.pop()
        if control({"op": "get", "id": device})["object"]["name"] != "10.9.9.9":
            fail("the new device is %r" % control({"op": "get", "id": device}))
        # Page 1 showed the services list, limited to the device the server added (none yet).
        if int(services.group(1)) != device or services.group(2) != "0" or services.group(3) != "1":
            fail("page 1's services list: %r (the new device is %d)" % (services.group(0), device))
        shown = [e for e in control({"op": "edits", "since": 0})["edits"] if e["cmd"] == "ADDOBJ"]
        items = [e for e in shown if e["list"] != DEVICES]
        if len(items) != 1:
            fail("the wizard added %d elements" % len(items))
        elements = control({"op": "list", "list": items[0]["list"]})["ids"]
        showing = [e for e in elements
                   if control({"op": "get", "id": e})["object"]["fields"].get("itemID") == device]
        if len(showing) != 1:
            fail("%d elements show the new device" % len(showing))
        print("x11: the add-device wizard left one device 10.9.9.9 and one element showing it")
        run.close()

        mark = control({"op": "edits", "since": 0})["next"]
        run, rects = start(sampler, env, server.port, "--kind", "network", "--map", "Main")
        window = find_window(env, "Add Network")
        press(run, window, rects["Next"])
        run.wait_for("released")
        cmds = [e["cmd"] for e in control({"op": "edits", "since": mark})["edits"]]
        if cmds != ["ADDOBJ", "ADDOBJ", "SETOBJ"]:
            fail("the add-network wizard sent %r" % cmds)
        print("x11: the add-network wizard sent add network, add element, set network")
        run.close()

        main_map = MAIN_MAP
        if control({"op": "get", "id": main_map})["object"].get("name") != "Main":
            fail("the store's map %d is not Main" % main_map)
        for name in ("link-end-a", "link-end-b"):
            device = control({"op": "add", "object": {"type": "Device", "name": name}})["id"]
            control({"op": "add", "object": {"type": "Network Map Element", "fields": {
                "mapID": main_map, "type": 0, "itemType": 0, "itemID": device}}})
        mark = control({"op": "edits", "since": 0})["next"]
        run, rects = start(sampler, env, server.port, "--kind", "link", "--map", "Main",
                           "--from", "link-end-a", "--to", "link-end-b")
        window = find_window(env, "Add Link")
        press(run, window, rects["Next"])
        run.wait_for("released")
        cmds = [e["cmd"] for e in control({"op": "edits", "since": mark})["edits"]]
        if cmds != ["ADDOBJ", "ADDOBJ", "SETOBJ"]:
            fail("the add-link wizard sent %r" % cmds)
        print("x11: the add-link wizard sent add link, add element, set link")
    finally:
        if run:
            run.close()
        stop_xvfb(xserver)
        server.stop()


if __name__ == "__main__":
    main()
