#!/usr/bin/env python3
"""Outside check of the sampler's columns page against the test server on loopback.

Starts the test server (plain, sample network), renames one device to "=1+1" and gives another a
MAC address through its control channel, runs the page with --csv and reads what it prints and
writes: one "entry" line per device type, named "<type> -- <devices>" (the count left out for a
type without devices), "rows" with the number of devices, "csv <FILE> ok", and a file that
Python's csv module reads as a header and one row per device, the renamed device's name written
as "'=1+1" so that no spreadsheet runs it. The expected counts come from the server's store.

usage: columns_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import csv
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail  # noqa: E402


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    server = TestServer(peer_dir, work)
    control = server.control
    try:
        port = server.port
        devices = [control({"op": "get", "id": i})["object"]
                   for i in control({"op": "list", "list": 15})["ids"]]
        types = [control({"op": "get", "id": i})["object"]
                 for i in control({"op": "list", "list": 14})["ids"]]
        if not devices or not types:
            fail("the store has no devices or no types")
        renamed = devices[0]["id"]
        control({"op": "set", "id": renamed, "fields": {"name": "=1+1"}})
        control({"op": "set", "id": devices[1]["id"], "fields": {"fields": {"macs": "020000abcdef"}}})

        def type_of(device):
            fields = device.get("fields", device)
            return fields.get("typeID")

        wanted = set()
        for t in types:
            n = sum(1 for d in devices if type_of(d) == t["id"])
            wanted.add(t["name"] + (" -- %d" % n if n else ""))

        out_csv = os.path.join(work, "devices.csv")
        env = dict(os.environ, ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret")
        run = subprocess.run([sampler, "--page", "columns", "--png", os.path.join(work, "columns.png"),
                              "--server", "127.0.0.1:%d" % port, "--csv", out_csv], env=env,
                             capture_output=True, text=True, timeout=120)
        lines = run.stdout.splitlines()
        if run.returncode != 0:
            fail("the sampler ended with %d: %s %s" % (run.returncode, lines, run.stderr))
        entries = set(line[len("entry "):] for line in lines if line.startswith("entry "))
        if entries != wanted:
            fail("entries %r, expected %r" % (sorted(entries), sorted(wanted)))
        if sum(1 for line in lines if line.startswith("entry ")) != len(types):
            fail("not one entry per type: %r" % lines)
        if "rows %d" % len(devices) not in lines:
            fail("no 'rows %d' in %r" % (len(devices), lines))
        if "csv %s ok" % out_csv not in lines:
            fail("no 'csv %s ok' in %r (%s)" % (out_csv, lines, run.stderr))
        with open(out_csv, "rb") as f:
            data = f.read()
        if not data.endswith(b"\r\n") or data.replace(b"\r\n", b"").count(b"\n"):
            fail("lines do not all end with CR LF")
        with open(out_csv, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f, strict=True))
        if rows[0][:2] != ["Name", "Type"]:
            fail("header %r" % rows[0])
        if len(rows) != len(devices) + 1:
            fail("%d rows for %d devices" % (len(rows) - 1, len(devices)))
        names = [r[0] for r in rows[1:]]
        if "'=1+1" not in names or "=1+1" in names:
            fail("the renamed device is not guarded: %r" % names)
        expected_names = sorted("'=1+1" if d["id"] == renamed else d["name"] for d in devices)
        if sorted(names) != expected_names:
            fail("names %r, expected %r" % (sorted(names), expected_names))
        print("PASS: %d entries, %d rows" % (len(entries), len(rows) - 1))
    finally:
        server.stop()


if __name__ == "__main__":
    main()
