#!/usr/bin/env python3
"""The zorv program from outside, each run from a temporary program directory:

- the options that need no screen: the quick exits, and the message without a display;
- the password of ZORV_PASSWORD gone from the process's environment block once read;
- the update's hand-over: the staged copy in "new/" run with "--do-update" (and without its
  marker, and the installed copy run so) and the "--finish-update" run it starts;
- the main window under Xvfb: "Help" and the logo open the help-link and web-link of
  "data/zorv.conf" through the desktop's opener (a stand-in on PATH);
- a crash in a used program folder (a views file, a key file with a remembered password, and an
  earlier report) under Xvfb: the restart's window shows the new report, and the earlier one is
  kept in "crash-old.txt";
- the crash run under Xvfb: the window xdotool finds by its title, the clipboard left alone until
  "Copy" is clicked, and "Send" handing the mailto link to the desktop's opener (a stand-in on
  PATH) without the stack memory, then the run's end;
- the log on a terminal: a font file whose server name holds an OSC sequence, raw and as C1
  controls in UTF-8, reaches standard error escaped, its line written as soon as it ends (read
  before the program is killed).

usage: zorv_check.py ZORV WORK
"""
import hashlib
import os
import select
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "guisampler"))
from samplercheck import BOUND  # noqa: E402
from samplercheck import (TestServer, clipboard, fail, find_window, missing_tools, start_xvfb, x11_env,  # noqa: E402
                          xdotool)

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def no_screen_env():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("ZORV_DISPLAY", None)
    return env


def install(zorv, folder):
    """A program directory with a copy of zorv and its data folder."""
    os.makedirs(os.path.join(folder, "data"), exist_ok=True)
    target = os.path.join(folder, "zorv")
    shutil.copy2(zorv, target)
    return target


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def read(path):
    with open(path) as f:
        return f.read()


def files_below(root, skip=("new",)):
    found = {}
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.relpath(os.path.join(folder, d), root) not in skip]
        for n in names:
            p = os.path.join(folder, n)
            found[os.path.relpath(p, root)] = sha256(p)
    return found


def check_options(zorv, work):
    folder = os.path.join(work, "options")
    program = install(zorv, folder)
    for args in (["--server"], ["--stop-server"], ["--stop-server", "--finish-update"]):
        run = subprocess.run([program] + args, env=no_screen_env(), capture_output=True, timeout=60)
        if run.returncode != 0:
            fail("%s: status %d" % (args, run.returncode))
    run = subprocess.run([program], env=no_screen_env(), capture_output=True, text=True, timeout=60)
    if run.returncode != 1 or not run.stderr.startswith("zorv: no display"):
        fail("without a display: status %d, %r" % (run.returncode, run.stderr))
    print("ok options")


def check_password_environment(zorv, work):
    """ZORV_PASSWORD is read once and its bytes overwritten: unsetting it alone left it in the
    block /proc/<pid>/environ shows for the whole run. (A process kept out of core dumps shows
    that block to its owner only when the reader may trace it; one that cannot be read at all
    shows nothing either.)"""
    folder = os.path.join(work, "password")
    program = install(zorv, folder)
    secret = b"env-secret-5d1f93"
    env = no_screen_env()
    env["ZORV_DISPLAY"] = "headless"
    env["ZORV_PASSWORD"] = secret.decode()
    run = subprocess.Popen([program, "--connect", "127.0.0.1:9", "admin"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    try:
        # The main window's start comes after the password is read: its first log line says so.
        line = b""
        while b"prog dir: " not in line:
            line = run.stderr.readline()
            if not line:
                fail("zorv ended before it started: status %s" % run.poll())
        deadline = time.monotonic() + BOUND
        while True:
            try:
                with open("/proc/%d/environ" % run.pid, "rb") as f:
                    block = f.read()
            except PermissionError:
                block = b""
            if secret not in block:
                break
            if time.monotonic() > deadline:
                fail("the password stays in /proc/%d/environ" % run.pid)
            time.sleep(0.05)
    finally:
        run.kill()
        run.wait()
    print("ok password environment")


def check_hand_over(zorv, work):
    inst = os.path.join(work, "inst")
    installed = install(zorv, inst)
    # The installed "version": its manifest lists the program and two files.
    write(os.path.join(inst, "lib", "one.so"), "one v1")
    write(os.path.join(inst, "gone.txt"), "only in the previous version")
    write(os.path.join(inst, "MANIFEST"), "".join(
        "%s  %s\n" % (sha256(os.path.join(inst, n)), n) for n in ("zorv", "lib/one.so", "gone.txt")))
    write(os.path.join(inst, "notes.txt"), "the user's own file")
    write(os.path.join(inst, "data", "zorv.conf"), "update-port = 8080\n")
    # The staged version, as the downloader leaves it after its checks.
    new = os.path.join(inst, "new")
    install(zorv, new)
    write(os.path.join(new, "lib", "one.so"), "one v2")
    write(os.path.join(new, "lib", "two.so"), "two v2")
    write(os.path.join(new, "unlisted.txt"), "not in the manifest")
    write(os.path.join(new, "MANIFEST"), "".join(
        "%s  %s\n" % (sha256(os.path.join(new, n)), n) for n in ("zorv", "lib/one.so", "lib/two.so")))
    before = files_below(inst)

    # Neither the installed copy nor a staged one without the marker installs anything.
    for program, what in ((installed, "installed copy"), (os.path.join(new, "zorv"), "staged copy without marker")):
        run = subprocess.run([program, "--do-update", "--server"], env=no_screen_env(), capture_output=True,
                             timeout=60)
        if run.returncode != 0:
            fail("%s: status %d" % (what, run.returncode))
        if files_below(inst) != before or not os.path.isdir(new):
            fail("the %s changed the installation" % what)

    write(os.path.join(new, ".update-ready"), "")
    run = subprocess.run([os.path.join(new, "zorv"), "--do-update", "--server"], env=no_screen_env(),
                         capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        fail("the staged copy: status %d" % run.returncode)
    # The installed program runs "--finish-update --server": it removes new/ and ends.
    deadline = time.monotonic() + BOUND
    while os.path.exists(new) and time.monotonic() < deadline:
        time.sleep(0.05)
    if os.path.exists(new):
        fail("the finish step did not remove new/: %s" % run.stdout[-2000:])
    after = files_below(inst, skip=())
    expected_new = {"lib/one.so": "one v2", "lib/two.so": "two v2", "notes.txt": "the user's own file",
                    "data/zorv.conf": "update-port = 8080\n", "old/lib/one.so": "one v1",
                    "old/gone.txt": "only in the previous version"}
    for name, text in expected_new.items():
        if read(os.path.join(inst, name)) != text:
            fail("%s holds %r" % (name, read(os.path.join(inst, name))))
    if "gone.txt" in after or "unlisted.txt" in after:
        fail("files outside the new manifest are installed: %s" % sorted(after))
    if after["zorv"] != before["zorv"] or after["old/zorv"] != before["zorv"]:
        fail("the program file is not the staged one, or the old one is not kept")
    if not os.access(os.path.join(inst, "zorv"), os.X_OK):
        fail("the installed program is not executable")
    print("ok hand-over")


def check_links(zorv, work):
    if missing_tools("Xvfb", "xdotool"):
        return
    folder = os.path.join(work, "links")
    program = install(zorv, folder)
    write(os.path.join(folder, "data", "zorv.conf"),
          "help-link = https://help.qendrova.test/zorv\nweb-link = https://www.qendrova.test/\n")
    opener = os.path.join(work, "links-bin", "xdg-open")
    opened = os.path.join(work, "links-opened.txt")
    write(opener, '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % opened)
    os.chmod(opener, 0o755)
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    run = None
    try:
        env = x11_env(display)
        env["PATH"] = os.path.dirname(opener) + os.pathsep + env["PATH"]
        run = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wid = find_window(env, "^not connected - The Zorv 6.43$")
        width = int(subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=env, capture_output=True,
                                   text=True, timeout=20).stdout.split("WIDTH=")[1].split()[0])
        # "Help" is the toolbar's second button; the logo stands at the header's right end.
        for x, y, link in ((153, 14, "https://help.qendrova.test/zorv"), (width - 80, 18, "https://www.qendrova.test/")):
            xdotool(env, "mousemove", "--window", wid, x, y, "click", 1)
            deadline = time.monotonic() + BOUND
            while time.monotonic() < deadline and link not in (read(opened) if os.path.exists(opened) else ""):
                time.sleep(0.05)
            lines = read(opened).split() if os.path.exists(opened) else []
            if not lines or lines[-1] != link:
                fail("the click at %d,%d opened %r, not %r" % (x, y, lines, link))
        print("ok help and web links")
    finally:
        if run and run.poll() is None:
            run.kill()
            run.wait()
        server.kill()
        server.wait()


def check_crash_in_used_folder(zorv, work):
    if missing_tools("Xvfb", "xdotool", "xclip"):
        return
    folder = os.path.join(work, "used")
    program = install(zorv, folder)
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
    shutil.copy2(os.path.join(data, "used-folder.viw"), os.path.join(folder, "data", "zorv.viw"))
    shutil.copy2(os.path.join(data, "used-folder.key"), os.path.join(folder, "data", "zorv.key"))
    os.chmod(os.path.join(folder, "data", "zorv.key"), 0o600)
    earlier = "6.43 BREAKPOINT at: 1234\n\nrip=1234 eflags=0\n\nlog:\nbacktrace:\n\nstack: 0 0\n\n"
    write(os.path.join(folder, "data", "crash.txt"), earlier)
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    run = None
    try:
        env = x11_env(display)
        run = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        find_window(env, "The Zorv 6.43$")
        os.kill(run.pid, signal.SIGSEGV)
        if run.wait(timeout=30) != -signal.SIGSEGV:
            fail("the crashed program ended with status %d" % run.returncode)
        wid = find_window(env, "^The Zorv 6.43 Crash Report$")
        width = int(subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=env, capture_output=True,
                                   text=True, timeout=20).stdout.split("WIDTH=")[1].split()[0])
        xdotool(env, "mousemove", "--window", wid, width - 35, 67, "click", 1)
        deadline = time.monotonic() + BOUND
        while not (clipboard(env) or "").startswith("6.43 ") and time.monotonic() < deadline:
            time.sleep(0.05)
        shown = clipboard(env) or ""
        if not shown.startswith("6.43 ACCESS VIOLATION at: ") or "BREAKPOINT" in shown:
            fail("the report window shows %r" % shown[:200])
        if read(os.path.join(folder, "data", "crash-old.txt")).find(earlier) != 0:
            fail("the earlier report is not kept in crash-old.txt")
        xdotool(env, "mousemove", "--window", wid, width - 35, 41, "click", 1)
        print("ok crash in a used folder")
    finally:
        if run and run.poll() is None:
            run.kill()
            run.wait()
        server.kill()
        server.wait()


def check_crash_run(zorv, work):
    if missing_tools("Xvfb", "xdotool", "xclip", "xwininfo"):
        return
    folder = os.path.join(work, "crashed")
    program = install(zorv, folder)
    write(os.path.join(folder, "data", "crash.txt"),
          "exception: access violation\nregisters: rip=0x401000\nstack:\n00 11 22 secret\n")
    opener = os.path.join(work, "bin", "xdg-open")
    opened = os.path.join(work, "opened.txt")
    write(opener, '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\n' % opened)
    os.chmod(opener, 0o755)
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    run = None
    try:
        env = x11_env(display)
        env["PATH"] = os.path.dirname(opener) + os.pathsep + env["PATH"]
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=b"before the crash", env=env, timeout=20)
        run = subprocess.Popen([program, "--crashed"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        wid = find_window(env, "^The Zorv 6.43 Crash Report$")
        # The toolbar stands at the right edge: Send, Close and Copy from the top.
        width = int(subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=env, capture_output=True,
                                   text=True, timeout=20).stdout.split("WIDTH=")[1].split()[0])
        if clipboard(env) != "before the crash":
            fail("the window took the clipboard before Copy: %r" % clipboard(env))
        xdotool(env, "mousemove", "--window", wid, width - 35, 67, "click", 1)
        deadline = time.monotonic() + BOUND
        while clipboard(env) == "before the crash" and time.monotonic() < deadline:
            time.sleep(0.05)
        copied = clipboard(env)
        if copied != "exception: access violation\r\nregisters: rip=0x401000\r\n":
            fail("Copy put %r on the clipboard" % copied)
        xdotool(env, "mousemove", "--window", wid, width - 35, 15, "click", 1)
        if run.wait(timeout=30) != 0:
            fail("the crash run ended with status %d" % run.returncode)
        deadline = time.monotonic() + BOUND
        while not os.path.exists(opened) and time.monotonic() < deadline:
            time.sleep(0.05)
        link = read(opened).strip() if os.path.exists(opened) else ""
        want = ("mailto:support@velkaris.example?Subject=Zorv%206.43%20crash%20report&Body="
                "%0D%0Aexception%3A%20access%20violation%0D%0Aregisters%3A%20rip%3D0x401000%0D%0A")
        if link != want:
            fail("Send opened %r" % link)
        print("ok crash run")
    finally:
        if run and run.poll() is None:
            run.kill()
            run.wait()
        server.kill()
        server.wait()


def check_log_escapes(zorv, work):
    """A server's file name with ESC ] 0 ; ... BEL and with C1 OSC ... ST (U+009D, U+009C in UTF-8)
    must reach the terminal escaped; the program is killed as soon as the line is read, so the
    line must have been written when it ended, not when the log's area filled."""
    folder = os.path.join(work, "log")
    program = install(zorv, folder)
    server = TestServer(os.path.join(SOURCE, "tools", "testpeer"), folder)
    run = None
    try:
        name = "\x1b]0;owned\x07\u009d0;owned\u009c\u009b2J.ttf"
        server.control({"op": "put_file", "path": "/zorv/files/" + name, "data": {"hex": "00" * 16}})
        server.control({"op": "add", "object": {"type": "File", "name": name,
                                                "fields": {"fullName": name, "type": 12}}})
        env = no_screen_env()
        env["ZORV_DISPLAY"] = "headless"
        env["ZORV_PASSWORD"] = "secret"
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        run = subprocess.Popen([program, "--connect", "127.0.0.1:%d" % server.port, "admin"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        log = b""
        deadline = time.monotonic() + 120
        while b"FileOperator: read " not in log or not log.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready = select.select([run.stderr], [], [], max(left, 0))[0] if left > 0 else []
            chunk = os.read(run.stderr.fileno(), 65536) if ready else b""
            if not chunk:
                fail("no log line of the font file's download: status %s, log %r" % (run.poll(), log[-2000:]))
            log += chunk
        run.kill()
        run.wait()
        bad = [b for b in set(log) if (b < 0x20 and b not in (0x09, 0x0A)) or b == 0x7F]
        if bad:
            fail("control bytes %r reached the terminal: %r" % (bad, log[-2000:]))
        for c1 in range(0x80, 0xA0):
            if bytes([0xC2, c1]) in log:
                fail("the C1 control U+%04X reached the terminal" % c1)
        line = [l for l in log.split(b"\n") if b"FileOperator: read " in l][0]
        if b"\\x1B]0;owned\\x07\\xC2\\x9D0;owned\\xC2\\x9C\\xC2\\x9B2J.ttf" not in line:
            fail("the name is not in the log escaped: %r" % line)
    finally:
        if run is not None and run.poll() is None:
            run.kill()
            run.wait()
        server.stop()
    print("ok log escapes")


def main():
    zorv, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    check_options(zorv, work)
    check_password_environment(zorv, work)
    check_log_escapes(zorv, work)
    check_hand_over(zorv, work)
    check_links(zorv, work)
    check_crash_in_used_folder(zorv, work)
    check_crash_run(zorv, work)
    shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
