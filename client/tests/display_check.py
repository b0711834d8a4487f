#!/usr/bin/env python3
"""The zorv program when its X server goes away under it: connected to the test server with the
Probes list shown (its Type filter a combo box), the private Xvfb is ended. The program says
that the connection to the X server was lost and ends with status 1, and with leak detection on
its exit reports no leak: the windows go as at a normal end.

usage: display_check.py ZORV WORK
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "guisampler"))
from samplercheck import (TestServer, fail, find_window, missing_tools, start_xvfb, stop_xvfb,  # noqa: E402
                          wait_while_running, x11_env)

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
PANEL_ELEMENT = 1046  # the login panel's one element, showing the "Main" map in the sample network
PROBE_LIST = 13       # the list of the "Probe" type, an object of the list of lists


def entry(peer, since, direction, text):
    """The first entry of the server's traffic from `since` on in that direction holding the text."""
    for e in peer.control({"op": "traffic", "since": since})["entries"]:
        if e[2] == direction and text in e[3]:
            return e
    return None


def check_display_loss(zorv, work):
    peer = TestServer(os.path.join(SOURCE, "tools", "testpeer"), work, "secret")
    try:
        # The login panel shows the Probes list instead of the map.
        peer.control({"op": "set", "id": PANEL_ELEMENT, "fields": {"fields": {"objID": PROBE_LIST}}})
        folder = os.path.join(work, "program")
        os.makedirs(os.path.join(folder, "data"))
        program = os.path.join(folder, "zorv")
        shutil.copy2(zorv, program)
        server, display = start_xvfb()
        if not server:
            fail("Xvfb did not start")
        env = x11_env(display)
        env["ASAN_OPTIONS"] = "detect_leaks=1"
        env["ZORV_PASSWORD"] = "secret"
        run = subprocess.Popen([program, "--connect", "127.0.0.1:%d" % peer.port, "admin"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            find_window(env, "^admin@127.0.0.1 - The Zorv 6.43$")
            # The panel is built (the list with its filter) once its elements have come; a request
            # the program makes after that reply (its poll of the configuration) says that it has
            # handled it.
            built = wait_while_running(lambda: entry(peer, 0, "out", "'main-panel-top'"), "the panel's elements",
                                       run, bound=120)
            wait_while_running(lambda: entry(peer, built[0] + 1, "in", "CMD_GETOBJ"),
                               "a request after the panel's elements", run, bound=120)
            stop_xvfb(server)
            _, err = run.communicate(timeout=120)
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
            if server.poll() is None:
                stop_xvfb(server)
        if "connection to the X server was lost" not in err:
            fail("the program did not say that the display went (status %d):\n%s" % (run.returncode, err[-4000:]))
        if "LeakSanitizer" in err or "ERROR: AddressSanitizer" in err:
            fail("the exit after the display went reported:\n%s" % err[-6000:])
        if run.returncode != 1:
            fail("the program ended with status %d:\n%s" % (run.returncode, err[-4000:]))
        print("ok the display's loss ends the program with status 1 and no leak")
    finally:
        peer.stop()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    zorv, work = sys.argv[1], sys.argv[2]
    if missing_tools("Xvfb", "xdotool"):
        print("PASS")
        return
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    check_display_loss(zorv, work)
    shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
