#!/usr/bin/env python3
"""Outside check of the sampler's tools page on the headless display against the test server.

The server gets a route to srv-3 (two hops, the second silent, then the target) and tools for
every device: a traceroute, a ping and an "execute" tool running a copy of tools/argvecho with
the device's name. The page must trace srv-3 with rows for TTL 1 to 3 and "status done"; ping it
for 3 s with the route's second probe lost, each row a good answer but the lost one, and end on a
summary whose counts agree with the rows; and run the execute tool after one question with --yes
(the copy records "srv-3" as its only argument), but not without (no record). A device without
the tool prints "tool none". On a router-system device the console terminal opens, shows the
typed text's echo, and the device's password appears nowhere in the page's output. The traffic
monitor on it, from the launcher and as a map link opens it with an interface, prints the
scripted rows of its polls, and --export writes its window. The traffic monitor and the bandwidth
test stopped before their start reply (held by the server until then) stop the job the reply
names, and the server ends with no job running. The spectral scan prints a scan line
per scan sent, its history and density, and writes its three pictures.

usage: tools_check.py GUISAMPLER TESTPEER_DIR ARGVECHO WORKDIR
"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shortpath"))
from samplercheck import Sampler, TestServer, fail  # noqa: E402
from privatetmux import PrivateTmux  # noqa: E402

PAGE_LINE = re.compile(r"(window|hop|ping|status|ask|tool|screen|rate|poll|flow|scan|history|picture|plot|cell) |end$")
SUMMARY = re.compile(r"status (\d+) transmitted, (\d+) received, (\d+)% packet loss, "
                     r"round trip min/avg/max = (\d+)/(\d+\.\d)/(\d+) ms")


def run_page(sampler, work, port, device, kind, *extra, env=None, seconds=20, secret=None):
    command = [sampler, "--page", "tools", "--png", os.path.join(work, "tools.png"), "--server",
               "127.0.0.1:%d" % port, "--device", device, "--tool", str(kind)] + list(extra)
    result = subprocess.run(command, capture_output=True, text=True, timeout=seconds + 60,
                            env=dict(env or os.environ, ZORV_DISPLAY="headless", ZORV_MODE="plain",
                                     ZORV_USER="admin", ZORV_PASSWORD="secret"))
    if result.returncode != 0:
        fail("%s: status %d: %s" % (" ".join(command), result.returncode, result.stderr[-2000:]))
    if secret and (secret in result.stdout or secret in result.stderr):
        fail("the device's password is in the page's output")
    # The page's own lines; the session's log lines go to the same output.
    lines = [l for l in result.stdout.splitlines() if PAGE_LINE.match(l)]
    if not lines or lines[-1] != "end":
        fail("the page did not end: %r" % result.stdout.splitlines()[-8:])
    return lines


def stop_before_reply(sampler, work, peer, device, kind, path, cmd, *extra):
    """Runs the tool with --stop-at-once while the server holds its start reply: Stop is pressed
    before the reply, the reply is released only then, and the page must report that no start
    waits any more. Answers the server's jobs of that kind afterwards."""
    peer.control({"op": "hold", "cmd": cmd, "path": path})
    env = dict(os.environ, ZORV_DISPLAY="headless", ZORV_MODE="plain", ZORV_USER="admin",
               ZORV_PASSWORD="secret")
    run = Sampler(sampler, "tools", env, ["--png", os.path.join(work, "tools.png"), "--server",
                                          "127.0.0.1:%d" % peer.port, "--device", "edge-r", "--tool",
                                          str(kind), "--seconds", "20", "--stop-at-once"] + list(extra))
    try:
        run.wait_for("stopped", seconds=60)
        # The router has started the job; its id comes only now.
        running = [j for j in peer.control({"op": "jobs"})["jobs"] if j["device"] == device and j["running"]]
        if not running:
            fail("kind %d: no job was started before Stop: %r" % (kind, peer.control({"op": "jobs"})))
        peer.control({"op": "release"})
        run.wait_for("left 0", seconds=30)
        lines = run.finish(seconds=60)
        if not lines or lines[-1] != "end":
            fail("kind %d with --stop-at-once did not end: %r" % (kind, run.seen[-10:]))
    finally:
        run.close()
    return peer.control({"op": "jobs"})["jobs"]


def console_in_tmux(peer_dir, work, typed):
    """The rows with text of the console under tmux after typing the text and Enter, as
    capture-pane prints them; None without tmux."""
    if not shutil.which("tmux"):
        return None
    with PrivateTmux("zk-") as tmux:
        console = os.path.join(peer_dir, "testpeer", "console.py")
        tmux.new_session("-x", "80", "-y", "24", sys.executable, console, "0", "")

        def capture():
            out = tmux.run("capture-pane", "-p").stdout
            return [l.rstrip(" ") for l in out.splitlines() if l.strip()]
        deadline = time.monotonic() + 20
        while not any(l.startswith(">") for l in capture()) and time.monotonic() < deadline:
            time.sleep(0.02)
        tmux.run("send-keys", "-l", typed)
        tmux.run("send-keys", "Enter")
        while not any(l == "echo: " + typed for l in capture()) and time.monotonic() < deadline:
            time.sleep(0.02)
        while len(capture()) < 4 and time.monotonic() < deadline:
            time.sleep(0.02)
        return capture()


def check_spectral(sampler, work, peer, device):
    """The spectral scan on a router-system device: a scan line per scan sent with the largest
    maximum but the empty bins, the history and the density counting every line after the first
    three buffered, the three pictures written, and Stop sending command 2 with no poll after."""
    peer.control({"op": "router", "device": device, "table": "interfaces", "action": "add",
                  "rows": [{"id": 31, "name": "wlan1", "fields": {}}, {"id": 32, "name": "wlan2",
                                                                     "fields": {}}]})
    peer.control({"op": "add", "object": {"type": "Tool", "name": "tool 10", "fields": {
        "type": 10, "command": "", "deviceID": -1}}})
    scans = [{"time_us": 1000000 + 250000 * i, "from": 2400, "to": 2500,
              "max": [-90 + i, 127, -60 - i, -45], "avg": [-95, 127, -70, -50],
              "interferers": [[1, 40, 2440000, 2460000]]} for i in range(6)]
    peer.control({"op": "spectral", "scans": scans, "per_poll": 2, "then": "stall"})
    export = os.path.join(work, "spectral")
    os.makedirs(export, exist_ok=True)
    for name in ("waterfall", "density", "graph"):
        if os.path.exists(os.path.join(export, name + ".png")):
            os.remove(os.path.join(export, name + ".png"))
    lines = run_page(sampler, work, peer.port, "edge-r", 10, "--interface", "wlan2", "--band", "2.4ghz",
                     "--range", "2410.6,2480.2", "--seconds", "3", "--export", export)
    got = [l for l in lines if l.startswith("scan ")]
    if got != ["scan %d -45" % (i + 1) for i in range(6)]:
        fail("spectral scans: %r" % lines)
    if "history 6 6" not in lines:
        fail("spectral history: %r" % lines)
    for kind in ("picture waterfall", "picture density", "plot graph"):
        rect = [l for l in lines if l.startswith(kind + " ")]
        if len(rect) != 1 or rect[0] == kind + " 0 0 0 0":
            fail("spectral %s: %r" % (kind, lines))
    cells = [l for l in lines if l.startswith("cell ")]
    if not cells or sum(int(l.split()[3]) for l in cells) == 0:
        fail("spectral density cells: %r" % lines)
    for name in ("waterfall", "density", "graph"):
        with open(os.path.join(export, name + ".png"), "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                fail("spectral export %s is no PNG" % name)
    log = peer.control({"op": "spectral_log"})
    if log["starts"] != [[device, 32, 0, 2410, 2480, 2500]] or log["stops"] != 1:
        fail("spectral starts and stops: %r" % log)
    # Six scans in three polls, the fourth left waiting: no poll after the stop.
    if log["polls"] != 4:
        fail("spectral polls: %r" % log)


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, argvecho, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    echo = os.path.join(work, "echo tool")
    shutil.copy(argvecho, echo)
    os.chmod(echo, 0o755)
    record = os.path.join(work, "record")
    if os.path.exists(record):
        os.remove(record)
    peer = TestServer(peer_dir, work)
    try:
        peer.control({"op": "route", "target": "10.0.1.13", "hops": ["10.0.0.1", None], "reach": True,
                      "rtt_ms": 2})
        for kind, command in ((1, ""), (0, ""), (4, '"%s" [Device.Name]' % echo)):
            peer.control({"op": "add", "object": {"type": "Tool", "name": "tool %d" % kind, "fields": {
                "type": kind, "command": command, "deviceID": -1}}})

        lines = run_page(sampler, work, peer.port, "srv-3", 1)
        hops = [l for l in lines if l.startswith("hop ")]
        if hops != ["hop 1 10.0.0.1 2 ms", "hop 2 0.0.0.0 timeout", "hop 3 10.0.1.13 2 ms"]:
            fail("traceroute rows: %r" % lines)
        if "window Traceroute 10.0.1.13" not in lines or "status done" not in lines:
            fail("traceroute window and status: %r" % lines)

        # The route is set again so that its probes count from 1: the second is lost.
        peer.control({"op": "route", "target": "10.0.1.13", "hops": ["10.0.0.1", None], "reach": True,
                      "rtt_ms": 2, "lose": [2]})
        lines = run_page(sampler, work, peer.port, "srv-3", 0, "--seconds", "3")
        rows = [l for l in lines if l.startswith("ping ")]
        good = [l for l in rows if l == "ping 10.0.1.13 2 ms 56 62 "]
        lost = [l for l in rows if l.startswith("ping 0.0.0.0  0 0 timeout")]
        if len(rows) < 3 or len(lost) != 1 or len(good) != len(rows) - 1:
            fail("ping rows: %r" % lines)
        summaries = [SUMMARY.fullmatch(l) for l in lines if l.startswith("status ")]
        if not summaries or not summaries[-1]:
            fail("ping summary: %r" % lines)
        sent, received, loss, low, average, high = summaries[-1].groups()
        sent, received, loss = int(sent), int(received), int(loss)
        if received != len(good) or sent < len(rows) or loss != 100 - received * 100 // sent or \
                (low, average, high) != ("2", "2.0", "2"):
            fail("inconsistent summary %r with rows %r" % (summaries[-1].group(0), rows))

        env = dict(os.environ, ARGVECHO_OUT=record)
        lines = run_page(sampler, work, peer.port, "srv-3", 4, env=env)
        asks = [l for l in lines if l.startswith("ask ")]
        if len(asks) != 1 or os.path.exists(record):
            fail("execute without --yes: %r" % lines)
        if asks[0] != "ask Start this program? '%s' 'srv-3'" % echo:
            fail("the question: %r" % asks)
        lines = run_page(sampler, work, peer.port, "srv-3", 4, "--yes", env=env)
        if len([l for l in lines if l.startswith("ask ")]) != 1:
            fail("execute with --yes: %r" % lines)
        # The tool runs on after the page ended: its record comes when it is done.
        deadline = time.monotonic() + 30
        text = ""
        while not text.endswith("\n") and time.monotonic() < deadline:
            if os.path.exists(record):
                with open(record) as f:
                    text = f.read()
            time.sleep(0.05)
        args = [l[4:] for l in text.splitlines() if l.startswith("arg ")]
        if args != ["srv-3"]:
            fail("the tool's arguments: %r" % args)

        peer.control({"op": "add", "object": {"type": "Device", "name": "edge-r", "fields": {
            "qendrova": True, "user": "ops", "pwd": "pw-Zt81q"}}})
        peer.control({"op": "add", "object": {"type": "Tool", "name": "tool 5", "fields": {
            "type": 5, "command": "", "deviceID": -1}}})
        lines = run_page(sampler, work, peer.port, "edge-r", 5, "--type", "hello there", secret="pw-Zt81q")
        screen = [l for l in lines if l.startswith("screen ")]
        if "window edge-r Terminal" not in lines or len(screen) < 3 or \
                not any(l.endswith(" > hello there") for l in screen) or \
                not any(l.endswith(" echo: hello there") for l in screen):
            fail("terminal screen: %r" % lines)
        reference = console_in_tmux(peer_dir, work, "hello there")
        shown = [l.split(" ", 2)[2] for l in screen if l.count(" ") > 1 and l.split(" ", 2)[2]]
        if reference is not None and shown != reference:
            fail("terminal screen %r differs from tmux's %r" % (screen, reference))
        terminals = peer.control({"op": "terminals"})["terminals"]
        if [(t["kind"], t["user"], t["password_ok"]) for t in terminals] != [(0, "ops", True)]:
            fail("terminal opens: %r" % terminals)

        # The bandwidth test from edge-r against edge-t, polled until the script's "done".
        peer.control({"op": "add", "object": {"type": "Device", "name": "edge-t", "fields": {
            "qendrova": True, "user": "bw", "pwd": "pw-Tt52m", "addresses": ["10.9.0.7"]}}})
        edge_r = peer.control({"op": "terminals"})["terminals"][0]["device"]
        peer.control({"op": "add", "object": {"type": "Tool", "name": "tool 8", "fields": {
            "type": 8, "command": "", "deviceID": -1}}})
        peer.control({"op": "script", "job": "bandwidth", "device": edge_r, "steps": [
            {"status": 0}, {"status": 5, "tx": [1000000, 5000000000], "rx": [3000000]}, {"status": 8}]})
        lines = run_page(sampler, work, peer.port, "edge-r", 8, "--to", "edge-t", secret="pw-Tt52m")
        rates = [l for l in lines if l.startswith("rate ")]
        if not rates or rates[-1] != "rate 5000000000 3000000" or lines[-2] != "status done":
            fail("bandwidth test: %r" % lines)
        jobs = peer.control({"op": "jobs"})["jobs"]
        if [(j["device"], j["running"], j["password_ok"]) for j in jobs] != [(edge_r, False, True)]:
            fail("bandwidth jobs: %r" % jobs)

        # The traffic monitor on edge-r: from the launcher (Start pressed) and with an interface.
        peer.control({"op": "add", "object": {"type": "Tool", "name": "tool 7", "fields": {
            "type": 7, "command": "", "deviceID": -1}}})
        peer.control({"op": "script", "job": "torch", "device": edge_r, "steps": [[
            {"id": 1, "ethProto": 2048, "ipProto": 6, "src": "10.0.0.1", "sport": 443, "dst": "10.0.0.2",
             "dport": 51000, "txBytes": 1200, "rxBytes": 800, "txPackets": 3, "rxPackets": 2}]]})
        flow = "flow 2048 6 0 10.0.0.1 443 10.0.0.2 51000 1200 800 3 2"
        exported = os.path.join(work, "tool-7.png")
        if os.path.exists(exported):
            os.remove(exported)
        for extra in (["--export", work], ["--interface-id", "12"]):
            lines = run_page(sampler, work, peer.port, "edge-r", 7, "--seconds", "3", *extra)
            if "poll 1" not in lines or lines[lines.index("poll 1") + 1] != flow:
                fail("torch %r: %r" % (extra, lines))
        # --export wrote the monitor's window.
        with open(exported, "rb") as f:
            head = f.read(24)
        if head[:8] != b"\x89PNG\r\n\x1a\n" or int.from_bytes(head[16:20], "big") < 200:
            fail("the torch window's export: %r" % head)
        torches = [j for j in peer.control({"op": "jobs"})["jobs"] if j["job"] == "torch"]
        if [(j["running"], j["fields"]["1"]) for j in torches] != [(False, 0xFFFFFFFF), (False, 12)]:
            fail("torch jobs: %r" % torches)

        # Stop pressed before the start's reply: the job the reply names is stopped when it comes,
        # and the server is left with no job running.
        for kind, path, cmd, extra in ((7, [103, 78, edge_r, 45, 5], 1, []),
                                       (8, [103, 78, edge_r, 29], 2, ["--to", "edge-t"])):
            before = len(peer.control({"op": "jobs"})["jobs"])
            jobs = stop_before_reply(sampler, work, peer, edge_r, kind, path, cmd, *extra)
            if len(jobs) != before + 1:
                fail("kind %d stopped at once started %d jobs: %r" % (kind, len(jobs) - before, jobs))
            if any(j["running"] for j in jobs):
                fail("kind %d stopped before its start reply left jobs running: %r" % (kind, jobs))

        check_spectral(sampler, work, peer, edge_r)

        lines = run_page(sampler, work, peer.port, "srv-3", 9)
        if lines != ["tool none", "end"]:
            fail("a kind without a tool: %r" % lines)
    finally:
        peer.stop()
    print("tools page: ok")


if __name__ == "__main__":
    main()
