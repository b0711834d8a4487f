#!/usr/bin/env python3
"""Outside check of the sampler's tooltips page against the test server, on the headless display:
a device on a map shows the client's text first and then the text the server holds for its map
element; an unknown device has no tooltip; --shot writes the tooltip's window.

usage: tooltips_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail, run_headless  # noqa: E402


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    server = TestServer(peer_dir, work)
    control = server.control
    os.environ.update(ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret")
    try:
        device = element = None
        for oid in control({"op": "list", "list": 15})["ids"]:
            obj = control({"op": "get", "id": oid})["object"]
            elements = obj.get("fields", {}).get("netMapElementIDs") or []
            if elements:
                device, element = obj["name"], elements[0]
                break
        if device is None:
            fail("no device of the sample is on a map")
        control({"op": "tooltip", "element": element, "text": "from the server\r\nsecond line"})
        shot = os.path.join(work, "tooltip.png")
        args = ["--server", "127.0.0.1:%d" % server.port, "--png", os.path.join(work, "page.png")]
        lines = [line for line in run_headless(sampler, "tooltips", args + ["--device", device, "--shot", shot])
                 if line.startswith("label ") or line.startswith("tooltip ")]
        if len(lines) != 2 or not lines[0].startswith("label Device " + device):
            fail("the client's text first: %r" % lines)
        if lines[1] != "label from the server|second line":
            fail("then the server's: %r" % lines)
        if not os.path.exists(shot) or open(shot, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
            fail("no picture of the tooltip in %s" % shot)
        print("%s: %r" % (device, lines))
        lines = [line for line in run_headless(sampler, "tooltips", args + ["--device", "no such device"])
                 if line.startswith("label ") or line.startswith("tooltip ")]
        if lines != ["tooltip none"]:
            fail("an unknown device: %r" % lines)
    finally:
        server.stop()
    print("tooltips page: OK")


if __name__ == "__main__":
    main()
