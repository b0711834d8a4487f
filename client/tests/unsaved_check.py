#!/usr/bin/env python3
"""Unsaved edits in the zorv program as a person meets them under Xvfb, driven with xdotool
against the test server (no window manager):

- a tool opened from the device dialog's "Tools" and closed again (the ping, the bandwidth test)
  leaves the typing in the dialog unsaved: Cancel asks before it goes, and Ok afterwards stores
  it on the server;
- Ctrl+F4 on the main window while the device dialog holds unsaved typing asks first: "No"
  keeps the program and the dialog, "Yes" ends the program, and nothing reached the server.

usage: unsaved_check.py ZORV WORK
"""
import json
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "guisampler"))
from people_check import install, program_env  # noqa: E402
from samplercheck import BOUND  # noqa: E402
from samplercheck import fail, find_window, run_under_xvfb, viewable, wait_while_running, xdotool  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DEVICE_LIST = 15           # the "Device" list's id in the list of lists
PANEL_TOP_ELEMENT = 1046   # the sample network's login panel's top element
GW = 1100                  # the sample's device "gw", the fourth row of the device list by name
GW_ROW = (180, 181)        # its row in the main window showing the device list
# Places in the device dialog's window.
OK_BUTTON = (610, 16)
CANCEL_BUTTON = (610, 42)
TOOLS_BUTTON = (610, 158)
CUSTOM_FIELD_1 = (340, 271)
# Places in the "Discard Changes" question.
YES_BUTTON = (35, 58)
NO_BUTTON = (103, 58)
TYPED = " edited"


class Peer:
    """The test server with its control channel, the sample network's login panel showing the
    device list, a bandwidth test tool for every device beside the sample's ping tool, and gw a
    router-system device."""

    def __init__(self, work):
        ready = os.path.join(work, "peer-ready")
        if os.path.exists(ready):
            os.remove(ready)
        self.process = subprocess.Popen([sys.executable, "-B", os.path.join(SOURCE, "tools", "testpeer"), "--port",
                                         "0", "--password", "secret", "--control-port", "0", "--ready-file", ready],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + BOUND
        while not os.path.exists(ready):
            if self.process.poll() is not None or time.monotonic() > deadline:
                fail("the test server did not start")
            time.sleep(0.05)
        time.sleep(0.1)  # the file is written whole before the next check reads it
        with open(ready) as f:
            ports = json.load(f)
        self.port, self.control_port = ports["port"], ports["control_port"]
        self.control({"op": "set", "id": PANEL_TOP_ELEMENT, "fields": {"fields": {"objID": DEVICE_LIST}}})
        self.control({"op": "add", "object": {"type": "Tool", "name": "bandwidth",
                                              "fields": {"type": 8, "deviceID": 0xFFFFFFFF}}})
        # The bandwidth test runs on router-system devices only.
        self.control({"op": "set", "id": GW, "fields": {"fields": {"qendrova": True}}})

    def control(self, request):
        with socket.create_connection(("127.0.0.1", self.control_port), timeout=20) as s:
            s.sendall((json.dumps(request) + "\n").encode())
            answer = json.loads(s.makefile().readline())
        if not answer.get("ok"):
            fail("the test server refused %r: %s" % (request, answer.get("error")))
        return answer

    def field(self, oid, name):
        return self.control({"op": "get", "id": oid})["object"]["fields"].get(name)

    def edits(self):
        return [e for e in self.control({"op": "edits", "since": 0})["edits"] if e["id"] == GW]

    def stop(self):
        self.process.kill()
        self.process.wait()


def names(env):
    """The viewable top-level windows: {id: title}."""
    out = {}
    for w in viewable(env):
        title = subprocess.run(["xdotool", "getwindowname", str(w)], env=env, capture_output=True, text=True,
                               timeout=20).stdout.strip()
        out[str(w)] = title
    return out


def window_named(env, predicate):
    for w, title in names(env).items():
        if predicate(title):
            return w
    return None


def click(env, wid, at):
    xdotool(env, "mousemove", "--window", wid, str(at[0]), str(at[1]), "click", "1")


def start(zorv, work, name, peer, display):
    env = program_env(display)
    program = install(zorv, os.path.join(work, name))
    run = subprocess.Popen([program, "--connect", "127.0.0.1:%d" % peer.port, "admin", "secret"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    main = find_window(env, "^admin@127.0.0.1 - The Zorv")

    # The device list comes with the session: a double-click on gw's row opens its dialog once
    # the row is there.
    def opened():
        xdotool(env, "mousemove", "--window", main, str(GW_ROW[0]), str(GW_ROW[1]), "click", "--repeat", "2",
                "--delay", "80", "1")
        time.sleep(0.3)
        return window_named(env, lambda t: t == "gw - Device")

    dialog = wait_while_running(opened, "gw's dialog opened from the device list", run)
    time.sleep(0.5)
    click(env, dialog, CUSTOM_FIELD_1)
    time.sleep(0.3)
    xdotool(env, "key", "End")
    xdotool(env, "type", "--delay", "30", TYPED)
    time.sleep(0.3)
    return env, run, main, dialog


def stop(run):
    if run.poll() is None:
        run.kill()
    run.wait()


def check_tool(zorv, work, display, tool, index, title):
    """The tool at the index of the dialog's Tools menu, opened and closed, then Cancel and Ok."""
    peer = Peer(work)
    try:
        env, run, _main, dialog = start(zorv, work, "tool-" + tool, peer, display)
        try:
            before = set(viewable(env))
            click(env, dialog, TOOLS_BUTTON)
            menu = wait_while_running(lambda: [str(w) for w in set(viewable(env)) - before], "the Tools menu", run)[0]
            height = int(subprocess.run(["xdotool", "getwindowgeometry", "--shell", menu], env=env,
                                        capture_output=True, text=True, timeout=20).stdout.split("HEIGHT=")[1]
                         .split()[0])
            click(env, menu, (20, (2 * index + 1) * height // 4))
            window = wait_while_running(lambda: window_named(env, lambda t: t.startswith(title)), "the %s window" % tool, run)
            time.sleep(1)
            xdotool(env, "windowfocus", "--sync", window)
            xdotool(env, "key", "ctrl+F4")
            wait_while_running(lambda: window not in names(env), "the %s window closed" % tool, run)
            time.sleep(1)

            click(env, dialog, CANCEL_BUTTON)
            deadline = time.monotonic() + BOUND
            question = None
            while question is None and time.monotonic() < deadline:
                question = window_named(env, lambda t: t == "Discard Changes")
                if dialog not in names(env):
                    fail("after the %s, Cancel closed the dialog without asking: the typing went" % tool)
                time.sleep(0.1)
            if question is None:
                fail("after the %s, Cancel asked nothing" % tool)
            click(env, question, NO_BUTTON)
            wait_while_running(lambda: question not in names(env), "the question answered", run)
            if dialog not in names(env):
                fail("\"No\" closed the dialog")
            click(env, dialog, OK_BUTTON)
            wait_while_running(lambda: dialog not in names(env), "the dialog closed by Ok", run)
            wait_while_running(lambda: peer.field(GW, "customField1") == "rack 0" + TYPED,
                     "the typing stored on the server after the %s (it holds %r)" %
                     (tool, peer.field(GW, "customField1")), run)
        finally:
            stop(run)
        print("ok unsaved typing kept through the %s" % tool)
    finally:
        peer.stop()


def check_close(zorv, work, display):
    """Ctrl+F4 on the main window with unsaved typing in the device dialog."""
    peer = Peer(work)
    try:
        env, run, main, dialog = start(zorv, work, "close", peer, display)
        try:
            def ask():
                xdotool(env, "windowfocus", "--sync", main)
                xdotool(env, "key", "ctrl+F4")
                deadline = time.monotonic() + BOUND
                while time.monotonic() < deadline:
                    if run.poll() is not None:
                        fail("Ctrl+F4 ended the program at once (status %d): the dialog's typing went"
                             % run.returncode)
                    question = window_named(env, lambda t: t == "Discard Changes")
                    if question:
                        return question
                    time.sleep(0.1)
                fail("Ctrl+F4 on the main window asked nothing")

            question = ask()
            click(env, question, NO_BUTTON)
            wait_while_running(lambda: question not in names(env), "the question answered", run)
            time.sleep(1)
            if run.poll() is not None or dialog not in names(env):
                fail("\"No\" did not keep the program and the dialog")
            question = ask()
            click(env, question, YES_BUTTON)
            try:
                status = run.wait(timeout=30)
            except subprocess.TimeoutExpired:
                fail("\"Yes\" did not end the program")
            if status != 0:
                fail("the program ended with status %d" % status)
            if peer.edits():
                fail("the discarded typing reached the server: %s" % peer.edits())
        finally:
            stop(run)
        print("ok closing the main window asks for the dialog's typing")
    finally:
        peer.stop()


def main():
    zorv, work = sys.argv[1], sys.argv[2]

    def checks(display):
        check_tool(zorv, work, display, "ping", 0, "Ping ")
        check_tool(zorv, work, display, "bandwidth test", 1, "Bandwidth")
        check_close(zorv, work, display)

    run_under_xvfb(work, ("Xvfb", "xdotool", "xwininfo"), checks)


if __name__ == "__main__":
    main()
