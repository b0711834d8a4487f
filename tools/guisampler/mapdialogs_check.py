#!/usr/bin/env python3
"""Outside check of the map window page's layout and discovery options against the test server,
headless.

--layout all on the sample map prints "layout passes 3", a progress line per tick up to 100 and
"layout sent 23"; the server receives the map's SETOBJ and one transaction of 23 SETOBJ of the
map's elements, and before.png and after.png are written. --select with --layout selection moves
the two selected items only. With the configuration's local address 192.168.1.7/255.255.255.0,
--discover prints "discover sent" and the server's scans hold 192.168.1.0-192.168.1.255.

usage: mapdialogs_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail  # noqa: E402

MAP = 1040


def run_page(sampler, server, work, args):
    env = dict(os.environ, ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret")
    out = subprocess.run([sampler, "--page", "mapwindow", "--png", os.path.join(work, "page.png"),
                          "--server", "127.0.0.1:%d" % server.port] + args,
                         env=env, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        fail("guisampler %s ended with %d: %s" % (" ".join(args), out.returncode, out.stderr[-2000:]))
    return out.stdout.splitlines()


def elements(control):
    """The map's items: its elements of type 0."""
    out = set()
    for i in control({"op": "list", "list": 74})["ids"]:
        fields = control({"op": "get", "id": i})["object"]["fields"]
        if fields.get("mapID") == MAP and fields.get("type", 0) == 0:
            out.add(i)
    return out


def wait_edits(control, mark, count):
    deadline = time.monotonic() + 30
    while True:
        edits = control({"op": "edits", "since": mark})["edits"]
        if len(edits) >= count or time.monotonic() > deadline:
            return edits
        time.sleep(0.05)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    server = TestServer(peer_dir, work)
    control = server.control
    try:
        items = elements(control)
        mark = control({"op": "edits", "since": 0})["next"]
        lines = run_page(sampler, server, work, ["--layout", "all", "--export", work])
        layout = [line for line in lines if line.startswith("layout ")]
        if not layout or layout[0] != "layout passes 3":
            fail("--layout all printed %r" % layout)
        progress = [int(line.split()[2]) for line in layout if line.startswith("layout progress ")]
        if not progress or progress[-1] != 100 or progress != sorted(progress):
            fail("the progress went %r" % progress)
        edits = wait_edits(control, mark, 24)
        batch = [e for e in edits if e["batch"]]
        alone = [(e["cmd"], e["id"]) for e in edits if not e["batch"]]
        if alone != [("SETOBJ", MAP)]:
            fail("outside the batch: %r" % alone)
        if len(batch) != 23 or {e["cmd"] for e in batch} != {"SETOBJ"} or not {e["id"] for e in batch} <= items:
            fail("the batch held %r" % [(e["cmd"], e["id"]) for e in batch])
        if layout[-1] != "layout sent 23":
            fail("the last layout line is %r" % layout[-1])
        for name in ("before.png", "after.png"):
            path = os.path.join(work, name)
            if not os.path.exists(path) or os.path.getsize(path) == 0:
                fail("no %s" % name)
        print("headless: --layout all printed layout passes 3 and sent one transaction of 23 SETOBJ")

        chosen = sorted(items)[:2]
        mark = control({"op": "edits", "since": 0})["next"]
        lines = run_page(sampler, server, work, ["--select", "%d,%d" % tuple(chosen), "--layout", "selection"])
        edits = wait_edits(control, mark, 3)
        moved = sorted(e["id"] for e in edits if e["batch"])
        if moved != chosen:
            fail("--layout selection moved %r, not %r" % (moved, chosen))
        print("headless: --layout selection moved the two selected items only")

        configs = control({"op": "list", "list": 3})["ids"]
        if not configs:
            fail("no server configuration")
        config_id = configs[0]
        control({"op": "set", "id": config_id,
                 "fields": {"fields": {"localAddrs": ["192.168.1.7", "255.255.255.0"]}}})
        lines = run_page(sampler, server, work, ["--discover"])
        if "discover sent" not in lines:
            fail("--discover printed %r" % [line for line in lines if "discover" in line])
        deadline = time.monotonic() + 20
        while True:
            scans = control({"op": "scans"})["scans"]
            if scans or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        if [s["range"] for s in scans] != ["192.168.1.0-192.168.1.255"]:
            fail("the scans are %r" % scans)
        print("headless: --discover sent the local network 192.168.1.0-192.168.1.255 to scan")
    finally:
        server.stop()


if __name__ == "__main__":
    main()
