#!/usr/bin/env python3
"""The program as the install rule lays it out: `cmake --install BUILD --prefix DIR --component
zorv` into a fresh folder puts zorv and zorv-picture in it side by side and nothing else, and the
installed zorv, run without a screen against the test server, hands the login map's background to
its picture helper: the background is a file that is no picture, so the helper's verdict ("not a
picture that can be read") shows in the log, where a program without its helper beside it logs
that the helper is not installed.

usage: install_check.py CMAKE BUILD WORK
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "guisampler"))
from samplercheck import BOUND, Lines, TestServer, fail  # noqa: E402

SOURCE = os.path.join(HERE, "..", "..")
PROGRAMS = ["zorv", "zorv-picture"]
LOGIN_MAP = 1040  # the map the sample network's login panel shows
GROUND = "ground.png"
READ_BY_HELPER = ": not shown: not a picture that can be read"
NO_HELPER = "is not installed beside the program"


def install(cmake, build, prefix):
    shutil.rmtree(prefix, ignore_errors=True)
    done = subprocess.run([cmake, "--install", build, "--prefix", prefix, "--component", "zorv"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        fail("cmake --install ended with %d:\n%s" % (done.returncode, done.stdout))
    found = sorted(os.listdir(prefix)) if os.path.isdir(prefix) else []
    if found != PROGRAMS:
        fail("the install rule put %r into the folder, not %r" % (found, PROGRAMS))
    for name in PROGRAMS:
        if not os.access(os.path.join(prefix, name), os.X_OK):
            fail("the installed %s cannot be run" % name)
    print("ok the install rule puts zorv and zorv-picture into one folder")


def background_for_login_map(server):
    """The login panel's map gets a background file whose bytes are no picture."""
    server.control({"op": "put_file", "path": "/zorv/files/" + GROUND, "data": {"text": "no picture here\n"}})
    answer = server.control({"op": "add", "object": {"type": "File", "name": GROUND,
                                                     "fields": {"fullName": GROUND, "size": 16}}})
    server.control({"op": "set", "id": LOGIN_MAP, "fields": {"fields": {"imageID": answer["id"]}}})


def check_helper_found(program, work):
    server = TestServer(os.path.join(SOURCE, "tools", "testpeer"), work)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env["ZORV_DISPLAY"] = "headless"
    # The sanitizer build's leak report at exit is not the program's status.
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    run = None
    try:
        background_for_login_map(server)
        run = subprocess.Popen([program, "--connect", "127.0.0.1:%d" % server.port, "admin", "secret"], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        lines = Lines(run.stderr)
        deadline = time.monotonic() + BOUND
        while True:
            line = lines.next(deadline)
            if line is None:
                fail("the installed zorv never logged the background's fate (status %r)" % run.poll())
            if GROUND in line and NO_HELPER in line:
                fail("the installed zorv did not find its picture helper: " + line)
            if GROUND in line and READ_BY_HELPER in line:
                break
        print("ok the installed zorv runs the zorv-picture beside it")
    finally:
        if run is not None:
            if run.poll() is None:
                run.kill()
            run.wait()
        server.stop()


def main():
    cmake, build, work = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    prefix = os.path.join(work, "zorv")
    install(cmake, build, prefix)
    check_helper_found(os.path.join(prefix, "zorv"), work)
    shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
