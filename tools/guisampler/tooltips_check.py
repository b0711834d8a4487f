#!/usr/bin/env python3
"""Outside check of the sampler's tooltips page against the test server, on the headless display:
a device on a map shows the client's text first and then the text the server holds for its map
element, above its 400x300 chart; the device's address and MAC give the same tooltip; an address
or MAC of no device shows what the MAC mappings know of it; an unknown device, an address that
does not parse and a MAC not of 12 hex digits have no tooltip; --shot writes the tooltip's window.

usage: tooltips_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail, read_png, run_headless  # noqa: E402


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
        device = element = address = None
        for oid in control({"op": "list", "list": 15})["ids"]:
            obj = control({"op": "get", "id": oid})["object"]
            elements = obj.get("fields", {}).get("netMapElementIDs") or []
            addresses = obj.get("fields", {}).get("addresses") or []
            if elements and addresses:
                device, element, address = obj["name"], elements[0], addresses[0]
                break
        if device is None:
            fail("no device of the sample is on a map")
        control({"op": "tooltip", "element": element, "text": "from the server\r\nsecond line"})
        shot = os.path.join(work, "tooltip.png")
        args = ["--server", "127.0.0.1:%d" % server.port, "--png", os.path.join(work, "page.png")]
        def page(*options):
            return [line for line in run_headless(sampler, "tooltips", args + list(options))
                    if line.split(" ")[0] in ("label", "tooltip", "chart")]

        lines = page("--device", device, "--shot", shot)
        if len(lines) != 3 or not lines[0].startswith("label Device " + device):
            fail("the client's text first: %r" % lines)
        if lines[1] != "label from the server|second line":
            fail("then the server's: %r" % lines)
        left, top, right, bottom = (int(v) for v in lines[2].split(" ")[1:])
        if right - left != 400 or bottom - top != 300:
            fail("a 400x300 chart: %r" % lines[2])
        if lines[1:] != page("--address", address)[1:]:
            fail("the device's address gives its tooltip: %r" % page("--address", address))
        if not os.path.exists(shot) or open(shot, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
            fail("no picture of the tooltip in %s" % shot)
        # The label above the chart is black text on white: most of its pixels are white.
        _, _, rows = read_png(shot)
        label = [pixel for row in rows[2:top - 1] for pixel in row[2:-2]]
        white = sum(1 for pixel in label if pixel == (255, 255, 255))
        if not label or white * 2 < len(label):
            fail("the label is not white (%d of %d pixels)" % (white, len(label)))
        print("%s: %r" % (device, lines))
        # Mappings of an address and a MAC that no device holds.
        for ip, mac in (("10.98.0.5", "0A0000000002"), ("10.98.0.5", "020000000009"),
                        ("10.98.0.5", "0A0000000002"), ("10.98.0.3", "020000000009")):
            control({"op": "add", "object": {"type": "Mac Mapping", "name": "map",
                                             "fields": {"address": ip, "mac": mac}}})
        lines = page("--address", "10.98.0.5")
        parts = lines[0].split("|") if len(lines) == 1 else []
        if (len(parts) != 4 or parts[:2] != ["label 10.98.0.5", "MAC Addresses:"]
                or not parts[2].startswith("02:00:00:00:00:09 - ") or not parts[3].startswith("0A:00:00:00:00:02 - ")):
            fail("an address of no device: %r" % lines)
        lines = page("--mac", "020000000009")
        parts = lines[0].split("|") if len(lines) == 1 else []
        if (len(parts) != 4 or not parts[0].startswith("label 02:00:00:00:00:09 - ")
                or parts[1:] != ["IP Addresses:", "10.98.0.3", "10.98.0.5"]):
            fail("a MAC of no device: %r" % lines)
        # A MAC mapped to the device's address gives the device's tooltip.
        control({"op": "add", "object": {"type": "Mac Mapping", "name": "own",
                                         "fields": {"address": address, "mac": "02000000AB01"}}})
        if page("--mac", "02000000ab01")[1:] != [line for line in page("--device", device)[1:]]:
            fail("the device's MAC gives its tooltip: %r" % page("--mac", "02000000ab01"))
        for options in (("--device", "no such device"), ("--address", "10.1.2.300"), ("--address", "nothing"),
                        ("--mac", "02000000000"), ("--mac", "02000000000G"), ("--mac", "0200000000090A")):
            lines = page(*options)
            if lines != ["tooltip none"]:
                fail("%r: %r" % (options, lines))
    finally:
        server.stop()
    print("tooltips page: OK")


if __name__ == "__main__":
    main()
