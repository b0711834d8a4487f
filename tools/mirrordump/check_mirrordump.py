#!/usr/bin/env python3
"""mirrordump against the test server: the whole sample network over plain and TLS, a live change
announced by the server, a refused password, and the end on SIGINT.

usage: check_mirrordump.py MIRRORDUMP TESTPEER_DIR"""

import json
import os
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

DUMP, PEER = sys.argv[1], sys.argv[2]
# The sample network grows with the types it shows; count its objects rather than fix a number.
# The server starts with an empty history, as its undo stacks are: the file's history actions are
# not served.
with open(os.path.join(PEER, "data", "sample-network.json")) as f:
    SAMPLE_OBJECTS = sum(1 for o in json.load(f)["objects"] if o.get("type") != "History Action")
PASSWORD = secrets.token_hex(8)
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


class Server:
    def __init__(self, *options):
        self.dir = tempfile.mkdtemp(prefix="zorv-mirrordump-")
        ready = os.path.join(self.dir, "ready")
        self.proc = subprocess.Popen(
            [sys.executable, "-B", PEER, "--port", "0", "--control-port", "0", "--password", PASSWORD,
             "--ready-file", ready, *options],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(ready) and os.path.getsize(ready):
                break
            time.sleep(0.05)
        info = json.load(open(ready))
        self.port, self.control_port = info["port"], info["control_port"]

    def control(self, request):
        with socket.create_connection(("127.0.0.1", self.control_port), timeout=30) as s:
            s.sendall((json.dumps(request) + "\n").encode())
            return json.loads(s.makefile().readline())

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)
        shutil.rmtree(self.dir, ignore_errors=True)


def env(server, password=PASSWORD):
    e = dict(os.environ)
    e.update(ZORV_ADDRESS="127.0.0.1", ZORV_PORT=str(server.port), ZORV_USER="admin", ZORV_PASSWORD=password)
    return e


def once(server, *args, password=PASSWORD):
    return subprocess.run([DUMP, "--once", *args], env=env(server, password), capture_output=True, text=True,
                          timeout=60)


for mode in ("--plain", "--tls"):
    server = Server(*(["--tls"] if mode == "--tls" else []))
    try:
        r = once(server, mode)
        check(r.returncode == 0, "%s: exit status %d, %s" % (mode, r.returncode, r.stderr))
        out = r.stdout
        check("== Device (list 15): 20 objects" in out, "%s: the 20 devices" % mode)
        check("== Device Type (list 14, ordered): 4 objects" in out, "%s: the ordered device types" % mode)
        check("== Server Configuration (list 3): 1 objects" in out, "%s: the configuration" % mode)
        check('Device 1100 "gw"\n    sys-id = 1100\n    sys-name = gw\n' in out, "%s: fields by name" % mode)
        check("%d objects in 46 lists" % SAMPLE_OBJECTS in r.stderr, "%s: the summary line: %s" % (mode, r.stderr))
        # Secrets are never printed as themselves.
        check("    pwd = \n" in out or "    pwd = (hidden)\n" in out, "%s: the device password field" % mode)
        # Named lists only, one line per object.
        r = once(server, mode, "--summary", "DeviceType", "16")
        check(r.stdout.startswith("== Device Type (list 14, ordered): 4 objects\nDevice Type 1010"),
              "%s: named lists: %s" % (mode, r.stdout[:200]))
        check("== Network (list 16): 3 objects" in r.stdout, "%s: a list by its id" % mode)
        r = once(server, mode, "NoSuchType")
        check(r.returncode == 2 and 'no list "NoSuchType"' in r.stderr, "%s: an unknown list" % mode)
        r = once(server, mode, password="wrong")
        check(r.returncode == 1 and "login failed: " in r.stderr, "%s: a refused login: %s" % (mode, r.stderr))
    finally:
        server.stop()

# Live changes, then SIGINT.
server = Server()
try:
    p = subprocess.Popen([DUMP, "--plain", "--summary", "Device"], env=env(server), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 60
    line = ""
    while "printing changes" not in line and time.time() < deadline:
        line = p.stderr.readline()
        if not line:
            break
    check("printing changes" in line, "live: the first dump ends")
    check(server.control({"op": "set", "id": 1100, "fields": {"name": "gateway"}}).get("ok"), "live: set")
    check(server.control({"op": "remove", "id": 1101}).get("ok"), "live: remove")
    seen = []
    while time.time() < deadline and len(seen) < 3:
        out = p.stdout.readline()
        if not out:
            break
        if out.startswith(("~ ", "- ", "    sys-name")):
            seen.append(out.rstrip("\n"))
    check(seen == ['~ Device 1100 "gateway"', "    sys-name: gw -> gateway", '- Device 1101 "core-switch"'],
          "live: the change lines: %r" % seen)
    p.send_signal(signal.SIGINT)
    code = p.wait(timeout=30)
    rest = p.stderr.read()
    check(code == 0 and "stopped" in rest, "live: the end on SIGINT: %d %s" % (code, rest))
finally:
    server.stop()

print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
