#!/usr/bin/env python3
"""Outside check of the sampler's main page: the program's real main window under a private Xvfb
against the test server (TLS) on loopback.

xdotool finds the window by its title "not connected - The Zorv 6.43", clicks the connect panel's
server field (the page prints the fields' rectangles), types the server, and with Tab between
them the port (past the "Mode" row), user name and password, and presses Connect; the title becomes "admin@127.0.0.1 - The Zorv 6.43" and the test server holds a
logged-in connection (read through its control channel). Alt+F4 then ends the
program with status 0, and the views file it wrote holds "info-def" and no password in the
clear (read by the independent views reader).

usage: main_check.py GUISAMPLER TESTPEER_DIR VIEWS_READER WORKDIR
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import Sampler, TestServer, fail, missing_tools, start_xvfb, x11_env  # noqa: E402

PASSWORD = "tls-only-secret-4711"


def click(run, rect):
    left, top, right, bottom = rect
    run.xdotool("mousemove", "--sync", (left + right) // 2, (top + bottom) // 2)
    run.xdotool("click", "1")


def fill(run, rect, text):
    """Empties the field from its end with BackSpace (what an edit field surely understands) and
    types the text."""
    click(run, rect)
    run.xdotool("key", "End")
    run.xdotool("key", "--repeat", "40", "--delay", "5", "BackSpace")
    if text:
        run.xdotool("type", "--delay", "20", text)


def retype(run, text):
    """Empties the focused field from its end and types the text."""
    run.xdotool("key", "End")
    run.xdotool("key", "--repeat", "40", "--delay", "5", "BackSpace")
    run.xdotool("type", "--delay", "20", text)


def title_seen(env, title, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", "^%s$" % title.replace(".", "\\.")], env=env,
                               capture_output=True, text=True, timeout=20).stdout.split()
        if found:
            return found[0]
        time.sleep(0.2)
    return None


def logged_in(server, seconds):
    """Whether the test server holds a logged-in connection within the time: the title names the
    server as soon as Connect is pressed, the login is the server's to tell."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if any(c["logged_in"] for c in server.control({"op": "connections"})["connections"]):
            return True
        time.sleep(0.2)
    return False


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, reader, work = sys.argv[1:]
    if missing_tools("Xvfb", "xdotool"):
        return
    os.makedirs(work, exist_ok=True)
    views = os.path.join(work, "main.viw")
    for leftover in (views, views + ".bak", views + ".bad", views + ".new", os.path.join(work, "zorv.key")):
        if os.path.exists(leftover):
            os.remove(leftover)
    server = TestServer(peer_dir, work, password=PASSWORD, args=["--tls"])
    xvfb, display = start_xvfb()
    if not xvfb:
        server.stop()
        fail("Xvfb did not start")
    env = x11_env(display)
    run = Sampler(sampler, "main", env, ["--display", "x11", "--views", views])
    try:
        frame = title_seen(env, "not connected - The Zorv 6.43", 30)
        if not frame:
            fail("no window titled 'not connected - The Zorv 6.43'; seen %r" % run.seen[-20:])
        print("x11: the main window shows 'not connected - The Zorv 6.43'")
        run.wait_for("ready")
        for name in ("edit0", "edit1", "edit2", "edit3", "connect"):
            if name not in run.rects:
                fail("the page printed no rectangle for %s: %r" % (name, run.seen[-20:]))
        # As a person types a login: the server, then Tab to each next field ("Mode" is one
        # stop between "Server" and "Port").
        fill(run, run.rects["edit0"], "127.0.0.1")
        for keys, text in ((["Tab", "Tab"], str(server.port)), (["Tab"], "admin"), (["Tab"], PASSWORD)):
            for key in keys:
                run.xdotool("key", key)
            retype(run, text)
        click(run, run.rects["connect"])
        connected = title_seen(env, "admin@127.0.0.1 - The Zorv 6.43", 60)
        if not connected:
            fail("the title did not become 'admin@127.0.0.1 - The Zorv 6.43'")
        if not logged_in(server, 60):
            fail("the test server holds no logged-in connection")
        print("x11: the connect panel filled by xdotool connected: 'admin@127.0.0.1 - The Zorv 6.43'")
        run.xdotool("windowfocus", "--sync", connected)
        run.xdotool("key", "alt+F4")
        run.finish()
        print("x11: Alt+F4 ended the program")
    finally:
        run.close()
        xvfb.kill()
        xvfb.wait()
        server.stop()

    if not os.path.exists(views):
        fail("no views file was written")
    listing = subprocess.run([sys.executable, reader, views], capture_output=True, text=True, timeout=30)
    if listing.returncode != 0:
        fail("the views reader refused the file: %s" % listing.stderr)
    if "info-def" not in listing.stdout:
        fail("the views file holds no info-def: %s" % listing.stdout)
    with open(views, "rb") as f:
        if PASSWORD.encode() in f.read():
            fail("the views file holds the password in the clear")
    print("views: info-def written, no password in the clear")


if __name__ == "__main__":
    main()
