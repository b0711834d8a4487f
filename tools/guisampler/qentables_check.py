#!/usr/bin/env python3
"""Outside check of the sampler's router-system tables page against the test server.

The server's device "gw" gets the router system and, through the control channel, two interfaces
and an address on one of them. The page shows gw's "Interface" tab: one row per interface with
its name, type name and MTU; then its "Ip" tab: the address with its prefix, the network, the
broadcast and the interface's name (an address on an interface the device lacks shows an empty
interface).

usage: qentables_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail  # noqa: E402

GW = 1100
WORK = "."


def run(sampler, port, *args):
    env = dict(os.environ, ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret",
               ZORV_DISPLAY="headless")
    result = subprocess.run([sampler, "--page", "qentables", "--png", os.path.join(WORK, "page.png"),
                             "--server", "127.0.0.1:%d" % port] + list(args),
                            env=env, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        fail("%s: status %d: %s" % (" ".join(args), result.returncode, result.stderr[-2000:]))
    return [line for line in result.stdout.splitlines() if line.startswith("row ")]


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    global WORK
    sampler, peer_dir, work = sys.argv[1:]
    WORK = work
    os.makedirs(work, exist_ok=True)
    server = TestServer(peer_dir, work)
    control = server.control
    try:
        control({"op": "set", "id": GW, "fields": {"fields": {"qendrova": True}}})
        control({"op": "router", "device": GW, "table": "interfaces", "action": "add", "rows": [
            {"id": 1, "name": "ether1", "fields": {"type": 1, "mtu": 1500}},
            {"id": 2, "name": "wlan1", "fields": {"type": 35, "mtu": 1600}}]})
        control({"op": "router", "device": GW, "table": "ips", "action": "add", "rows": [
            {"id": 10, "fields": {"address.first": "192.168.88.1", "address.second": "255.255.255.0", "device": 2}},
            {"id": 11, "fields": {"address.first": "10.0.0.1", "address.second": "255.0.0.0", "device": 99}}]})
        rows = run(sampler, server.port, "--device", "gw", "--tab", "Interface")
        cells = {r.split(" ", 2)[1]: r.split(" ", 2)[2].split("|") for r in rows}
        if sorted(cells) != ["1", "2"]:
            fail("the interface tab shows %r" % rows)
        if cells["1"][:3] != ["ether1", "ethernet", "1500"] or cells["2"][:3] != ["wlan1", "wireless", "1600"]:
            fail("the interface rows are %r" % rows)
        rows = run(sampler, server.port, "--device", "gw", "--tab", "Ip")
        cells = {r.split(" ", 2)[1]: r.split(" ", 2)[2].split("|") for r in rows}
        if cells.get("10", [None])[-1] != "wlan1" or cells.get("11", [None])[-1] != "":
            fail("the address rows are %r" % rows)
        print("qentables: ok")
    finally:
        server.stop()


if __name__ == "__main__":
    main()
