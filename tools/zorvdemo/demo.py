#!/usr/bin/env python3
"""make demo: the zorv program against the bundled test server on loopback.

Starts the test server (anonymous TLS, a fresh random password, a service going down or up every
second), points the login panel's top element at the "Device" list through the server's control
channel, and runs `zorv --connect 127.0.0.1:<port> admin --secure` (the password in
ZORV_PASSWORD) from a temporary program directory. With DISPLAY set the window shows there for
the given seconds; otherwise it runs under a private Xvfb and a PNG of the window is written.
Then the window is closed. Prints the window title xdotool finds, the time from the start of the
connection to the login panel shown (the program's "connect time: " line, in microseconds, here
also in milliseconds) and the PNG's path. Everything the program writes (its log and, at its
exit, any sanitizer report) goes to standard error as it comes; a program that ends with a
failure status fails the demo. Given the sampler, its object views page then tours every
collection, view and settings window headless against the same server and its lines are
printed, the last one "tour V W": V views made and W settings windows opened. Last the server is
stopped.

usage: demo.py ZORV SECONDS [PNG [GUISAMPLER]]
"""
import json
import os
import re
import secrets
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# The bound on a wait for the program or the X server, in seconds: a machine whose processors are
# all busy with other work runs the sanitizer build's start and login that slowly.
LOADED_BOUND = 120
DEVICE_LIST = 15        # the id of the "Device" list in the list of lists
PANEL_TOP_ELEMENT = 1046  # the sample network's login panel's top element


def say(text):
    print(text, flush=True)


def stop(process):
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_file(path, process, seconds, what):
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if process.poll() is not None or time.monotonic() > deadline:
            raise SystemExit("demo: %s did not start" % what)
        time.sleep(0.05)


def control(port, request):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall((json.dumps(request) + "\n").encode())
        answer = s.makefile().readline()
    reply = json.loads(answer)
    if not reply.get("ok"):
        raise SystemExit("demo: the test server refused %r: %s" % (request, reply.get("error")))
    return reply


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while select.select([read_end], [], [], LOADED_BOUND)[0]:
        c = os.read(read_end, 1)
        if not c or c == b"\n":
            break
        number += c
    os.close(read_end)
    if not number:
        stop(server)
        raise SystemExit("demo: Xvfb did not start")
    return server, ":" + number.decode()


class Output:
    """The program's output lines, passed on to standard error as they come (a sanitizer report
    at the program's exit included) and kept for matching."""

    def __init__(self, stream):
        self.stream = stream
        self.lines = []
        self.done = threading.Event()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in iter(self.stream.readline, b""):
            line = raw.decode(errors="replace").rstrip("\n")
            sys.stderr.write(line + "\n")
            sys.stderr.flush()
            self.lines.append(line)
        self.done.set()

    def wait_match(self, pattern, seconds):
        deadline = time.monotonic() + seconds
        while True:
            for line in list(self.lines):
                m = re.search(pattern, line)
                if m:
                    return m
            if self.done.is_set() or time.monotonic() > deadline:
                return None
            time.sleep(0.05)

    def finish(self, seconds):
        """Waits until the program's output has ended (it closed its end of the pipe)."""
        self.done.wait(seconds)


# The tour's lines among the sampler's other printed lines.
TOUR_LINE = re.compile(r"(collection \d+ -?\d+ .*|view [A-Z].* \S+|opened [A-Z].*|tour \d+ \d+)$")


def tour(sampler, port, password, work):
    """The sampler's tour of the object views, headless, against the server on the port."""
    env = dict(os.environ, ZORV_PASSWORD=password, ZORV_MODE="tls", ZORV_USER="admin", ZORV_DISPLAY="headless")
    env.pop("DISPLAY", None)
    result = subprocess.run([sampler, "--page", "objectviews", "--png", os.path.join(work, "tour.png"),
                             "--server", "127.0.0.1:%d" % port, "--tour"], env=env, capture_output=True,
                            text=True, timeout=600)
    lines = [m.group(1) for m in map(TOUR_LINE.search, result.stdout.splitlines()) if m]
    for line in lines:
        say(line)
    if result.returncode != 0 or not lines or not lines[-1].startswith("tour "):
        sys.stderr.write(result.stderr)
        raise SystemExit("demo: the tour did not finish (exit %d)" % result.returncode)


def main():
    zorv = os.path.abspath(sys.argv[1])
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    png = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else os.path.abspath("demo.png")
    sampler = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
    work = tempfile.mkdtemp(prefix="zorvdemo")
    peer = program = xvfb = None
    try:
        password = secrets.token_hex(12)
        ready = os.path.join(work, "ready")
        peer = subprocess.Popen([sys.executable, "-B", os.path.join(SOURCE, "tools", "testpeer"), "--port", "0",
                                 "--tls", "--churn", "1", "--control-port", "0", "--ready-file", ready],
                                env=dict(os.environ, TESTPEER_PASSWORD=password),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_file(ready, peer, 30, "the test server")
        with open(ready) as f:
            ports = json.load(f)
        control(ports["control_port"], {"op": "set", "id": PANEL_TOP_ELEMENT, "fields": {"fields": {"objID": DEVICE_LIST}}})

        # A program directory of its own: its data folder (views, settings) starts empty.
        prog = os.path.join(work, "prog")
        os.makedirs(os.path.join(prog, "data"))
        shutil.copy2(zorv, os.path.join(prog, "zorv"))
        # The picture helper: the program looks for it beside itself only.
        helper = os.path.join(os.path.dirname(zorv), "zorv-picture")
        if os.path.exists(helper):
            shutil.copy2(helper, os.path.join(prog, "zorv-picture"))
        env = dict(os.environ, ZORV_PASSWORD=password)
        env.pop("ZORV_DISPLAY", None)
        shown = bool(os.environ.get("DISPLAY"))
        if not shown:
            xvfb, env["DISPLAY"] = start_xvfb()
        program = subprocess.Popen([os.path.join(prog, "zorv"), "--connect", "127.0.0.1:%d" % ports["port"],
                                    "admin", "--secure"], cwd=prog, env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        out = Output(program.stdout)
        found = subprocess.run(["xdotool", "search", "--sync", "--name", " - The Zorv "], env=env,
                               capture_output=True, text=True, timeout=LOADED_BOUND).stdout.split()
        if not found:
            raise SystemExit("demo: no window of zorv appeared")
        wid = found[0]
        title = subprocess.run(["xdotool", "getwindowname", wid], env=env, capture_output=True, text=True,
                               timeout=20).stdout.strip()
        # The title says who is logged in where once the session is up.
        deadline = time.monotonic() + LOADED_BOUND
        while not title.startswith("admin@") and time.monotonic() < deadline:
            time.sleep(0.1)
            title = subprocess.run(["xdotool", "getwindowname", wid], env=env, capture_output=True, text=True,
                                   timeout=20).stdout.strip()
        say(title)
        if shown:
            time.sleep(seconds)
        else:
            # The login panel shows once its lists have arrived (the program says how long that
            # took); the pause lets the window paint, then the screen is taken. Timed from the
            # title alone, a loaded machine's picture showed the lists still on their way, and
            # the toolbar's Undo greyed.
            connected = out.wait_match(r"connect time: (\d+)", LOADED_BOUND)
            time.sleep(min(seconds, 3))
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=env,
                                      capture_output=True, text=True, timeout=20).stdout
            g = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            dump = os.path.join(work, "screen.xwd")
            with open(dump, "wb") as f:
                subprocess.run(["xwd", "-root", "-silent"], env=env, stdout=f, check=True, timeout=60)
            subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "zorvdemo", "xwd2png.py"), dump, png,
                            "--crop", "%s,%s,%s,%s" % (g["X"], g["Y"], g["WIDTH"], g["HEIGHT"])], check=True,
                           timeout=120)
        # Ctrl+F4 closes the main window through its own close path. Typed on the real keyboard
        # (XTEST) into the focused window: keys sent to a window are no input for the program.
        subprocess.run(["xdotool", "windowfocus", "--sync", wid, "key", "ctrl+F4"], env=env, timeout=LOADED_BOUND)
        connected = out.wait_match(r"connect time: (\d+)", LOADED_BOUND)
        if connected:
            micros = int(connected.group(1))
            say("connect time: %d microseconds (%.1f ms)" % (micros, micros / 1000.0))
        else:
            say("connect time: (not reported)")
        if not shown:
            say(png)
        try:
            status = program.wait(timeout=LOADED_BOUND)
        except subprocess.TimeoutExpired:
            status = None
        if status is not None:
            out.finish(10)
            if status != 0:
                raise SystemExit("demo: zorv ended with status %d (its output is above)" % status)
        if sampler:
            tour(sampler, ports["port"], password, work)
    finally:
        stop(program)
        stop(xvfb)
        stop(peer)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
