#!/usr/bin/env python3
"""The self-update from end to end, over the real programs: zorv on the headless display logs in
to the test server (tools/testpeer), which reports a newer version; zorv fetches that version's
package and signature from the local update server (tools/updateserver), checks them, hands over
to the checked copy and ends; the installed copy logs in again. Each run installs into a private
temporary program directory, never over the build tree.

- a good package (made by GNU tar and sha256sum, signed by the openssl command with a throwaway
  key): the files of its manifest replace the installed ones, the replaced ones wait in "old/",
  "new/" is gone, and the installed copy, started with "--finish-update" and the login's
  arguments, ends logged in (the server sees it ask for its login panel);
- a tampered package (one byte changed after signing): the program says the signature does not
  verify, starts no other copy and changes nothing outside "new/";
- a genuine signed package of another version served in place of the one asked for (a replay):
  refused the same way, saying which version the package is for.

The test server reports the newer version to the first login only: the reply is held, the
server's version set back to the client's, then the reply released, so the installed copy finds
its own version whenever it logs in.

usage: update_check.py ZORV
"""
import hashlib
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools", "guisampler"))
from samplercheck import Lines, TestServer, fail  # noqa: E402

CLIENT_VERSION = "6.43"
VERSION_PATH = [24, 2]
PASSWORD = "upd-check-pw"
# The whole check has a minute; each wait gets a share of it.
STEP_SECONDS = 40
# The loaded modules the crash capture lists at start-up, left out of what a failure shows.
MODULE_LINE = re.compile(r"^[0-9a-f]+-[0-9a-f]+\t")


def run(args, **kw):
    done = subprocess.run(args, capture_output=True, text=True, timeout=120, **kw)
    if done.returncode != 0:
        fail("%s: status %d: %s" % (" ".join(args), done.returncode, done.stderr.strip()))
    return done.stdout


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


def files_below(root):
    found = {}
    for folder, dirs, names in os.walk(root):
        for n in names:
            p = os.path.join(folder, n)
            found[os.path.relpath(p, root)] = sha256(p)
    return found


class UpdateServer:
    """tools/updateserver over a folder, with its request lines read as they come."""

    def __init__(self, root, work):
        ready = os.path.join(work, "update-ready.json")
        self.process = subprocess.Popen([sys.executable, "-B", os.path.join(SOURCE, "tools", "updateserver",
                                                                           "updateserver.py"),
                                         "--root", root, "--port", "0", "--ready-file", ready],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.lines = Lines(self.process.stdout)
        first = self.lines.next(time.monotonic() + STEP_SECONDS)
        if not first or not os.path.exists(ready):
            self.stop()
            fail("the update server did not start: %r" % first)
        with open(ready) as f:
            self.port = json.load(f)["port"]
        self.requests = []

    def wait_for(self, prefix, seconds=STEP_SECONDS):
        """Waits for a request line starting with prefix (the line is written once the reply is
        sent, so the client may be a step further already); answers every line read so far."""
        deadline = time.monotonic() + seconds
        while not any(r.startswith(prefix) for r in self.requests):
            line = self.lines.next(deadline)
            if line is None:
                break
            self.requests.append(line)
        return self.requests

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


class Program:
    """zorv started from an installation. Its output, and that of the copies it starts, is read
    by a thread of its own as it comes: a copy that outlives the first program must never block
    on a full pipe."""

    def __init__(self, installed, port, env):
        self.folder = os.path.dirname(installed)
        self.process = subprocess.Popen([installed, "--connect", "127.0.0.1:%d" % port, "admin", "--secure"],
                                        cwd=self.folder, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        self.seen = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for raw in self.process.stdout:
            with self.changed:
                self.seen.append(raw.decode(errors="replace").rstrip("\n"))
                self.changed.notify_all()

    def wait_for(self, text, seconds=STEP_SECONDS):
        deadline = time.monotonic() + seconds
        with self.changed:
            while True:
                for line in self.seen:
                    if text in line:
                        return line
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(left)

    def tail(self):
        with self.changed:
            return "\n".join(line for line in self.seen[-60:] if not MODULE_LINE.match(line))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def programs_running_from(folder):
    """The ids of the processes whose program file lies in folder (started by this check)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(os.path.join("/proc", entry, "cmdline"), "rb") as f:
                args = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
        except OSError:
            continue
        try:
            exe = os.readlink(os.path.join("/proc", entry, "exe"))
        except OSError:
            # zorv keeps itself out of core dumps, which also hides its exe link from other
            # processes of the user: the path it was started by (always absolute here) stands in.
            exe = args[0] if args else ""
        if exe.startswith(folder + os.sep):
            found.append((int(entry), exe, args))
    return found


def wait_gone(pid, seconds):
    """Waits for a process that is not this one's child to end; true once it has."""
    try:
        fd = os.pidfd_open(pid)
    except ProcessLookupError:
        return True
    try:
        return bool(select.select([fd], [], [], seconds)[0])
    finally:
        os.close(fd)


def stop_pid(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    if not wait_gone(pid, 10):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def make_keys(work):
    private = os.path.join(work, "sign.key")
    public = os.path.join(work, "sign.pub.pem")
    run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", private])
    run(["openssl", "pkey", "-in", private, "-pubout", "-out", public])
    return private, public


def make_package(zorv, work, root, version, private):
    """The package of version below root as the update server serves it: the program (its debug
    sections dropped, so that it differs from the installed one and packs faster), a data file
    and the manifest, packed by GNU tar and signed by openssl. Answers the folder packed."""
    pkg = os.path.join(work, "pkg-" + version)
    os.makedirs(os.path.join(pkg, "lib"))
    run(["strip", "--strip-debug", "-o", os.path.join(pkg, "zorv"), zorv])
    write(os.path.join(pkg, "lib", "notes.txt"), "notes of version %s\n" % version)
    names = ["zorv", "lib/notes.txt"]
    with open(os.path.join(pkg, "MANIFEST"), "w") as f:
        subprocess.run(["sha256sum"] + names, cwd=pkg, stdout=f, check=True, timeout=60)
        # The version the package is made for, under the signature with the rest.
        f.write("VERSION %s\n" % version)
    archive = package_path(root, version)
    os.makedirs(os.path.dirname(archive))
    run(["tar", "-c", "-I", "gzip -1", "-f", archive, "-C", pkg, "MANIFEST"] + names)
    run(["openssl", "dgst", "-sha256", "-sign", private, "-out", archive + ".sig", archive])
    return pkg


def package_path(root, version):
    return os.path.join(root, "qendrova", version, "zorv-%s.tgz" % version)


def make_tampered_package(root, signed, version):
    """A signed package served as version with one byte changed after the signing, beside the
    signature made for the unchanged bytes."""
    archive = package_path(root, version)
    os.makedirs(os.path.dirname(archive))
    shutil.copyfile(package_path(root, signed), archive)
    shutil.copyfile(package_path(root, signed) + ".sig", archive + ".sig")
    with open(archive, "r+b") as f:
        f.seek(os.path.getsize(archive) // 2)
        byte = f.read(1)
        f.seek(-1, os.SEEK_CUR)
        f.write(bytes([byte[0] ^ 0x01]))


def make_replayed_package(root, signed, version):
    """The genuine signed package of version `signed`, served unchanged as `version`."""
    archive = package_path(root, version)
    os.makedirs(os.path.dirname(archive))
    shutil.copyfile(package_path(root, signed), archive)
    shutil.copyfile(package_path(root, signed) + ".sig", archive + ".sig")


def make_installation(zorv, work, name, update_port, public):
    """A program directory holding a copy of zorv, its manifest, a file of the user's own and the
    settings that point at the local update server and its key."""
    inst = os.path.join(work, name)
    os.makedirs(os.path.join(inst, "data"))
    shutil.copy2(zorv, os.path.join(inst, "zorv"))
    write(os.path.join(inst, "lib", "notes.txt"), "notes of version %s\n" % CLIENT_VERSION)
    write(os.path.join(inst, "gone.txt"), "only in version %s\n" % CLIENT_VERSION)
    write(os.path.join(inst, "mine.txt"), "the user's own file\n")
    with open(os.path.join(inst, "MANIFEST"), "w") as f:
        subprocess.run(["sha256sum", "zorv", "lib/notes.txt", "gone.txt"], cwd=inst, stdout=f, check=True,
                       timeout=60)
    shutil.copy2(public, os.path.join(inst, "data", "update-key.pem"))
    write(os.path.join(inst, "data", "zorv.conf"),
          "update-host = 127.0.0.1\nupdate-port = %d\nupdate-key = data/update-key.pem\n" % update_port)
    return inst


def program_env():
    env = dict(os.environ, ZORV_DISPLAY="headless", ZORV_PASSWORD=PASSWORD)
    env.pop("DISPLAY", None)
    return env


def hold_first_version_reply(server):
    """Arms the hold of the next version reply; answers the traffic position to wait from."""
    entries = server.control({"op": "traffic"})["entries"]
    server.control({"op": "hold", "cmd": "GET", "path": VERSION_PATH, "count": 1})
    return entries[-1][0] + 1 if entries else 0


def answer_version_once(server, since, version):
    """Waits for the held version reply (made while the server reported `version`), sets the
    server back to the client's version and releases the reply; answers the entry's connection."""
    entry = server.control({"op": "wait", "since": since, "contains": "held reply:", "timeout": STEP_SECONDS})
    if version not in entry["entry"][3]:
        fail("the held version reply does not carry %s: %s" % (version, entry["entry"][3]))
    server.control({"op": "settings", "version": CLIENT_VERSION})
    server.control({"op": "release"})
    return entry["entry"][1]


def check_refused(zorv, work, server, updates, public, name, version, reason):
    inst = make_installation(zorv, work, name, updates.port, public)
    before = files_below(inst)
    server.control({"op": "settings", "version": version})
    since = hold_first_version_reply(server)
    program = Program(os.path.join(inst, "zorv"), server.port, program_env())
    try:
        answer_version_once(server, since, version)
        said = program.wait_for(reason)
        if not said:
            fail("a %s package was not refused:\n%s" % (name, program.tail()))
        if program.process.poll() is not None:
            fail("the program ended after refusing the package (status %d)" % program.process.returncode)
        others = [p for p in programs_running_from(inst) if p[0] != program.process.pid]
        if others:
            fail("a refused package started %r" % others)
        after = {k: v for k, v in files_below(inst).items() if not k.startswith("new/")}
        if after != before:
            fail("a refused package changed the installation: %s" % sorted(set(after.items()) ^ set(before.items())))
        if os.path.exists(os.path.join(inst, "new", ".update-ready")):
            fail("a refused package was marked as checked")
        line = "GET /qendrova/%s/zorv-%s.tgz.sig 200" % (version, version)
        fetched = updates.wait_for(line)
        if not any(r.startswith(line) for r in fetched):
            fail("the signature was not fetched: %r" % fetched)
    finally:
        program.stop()
    print("ok %s package: %s" % (name, said.strip()))


def check_good(zorv, work, server, updates, public, pkg):
    version = "6.44"
    inst = make_installation(zorv, work, "good", updates.port, public)
    before = files_below(inst)
    server.control({"op": "settings", "version": version})
    since = hold_first_version_reply(server)
    program = Program(os.path.join(inst, "zorv"), server.port, program_env())
    final = []
    try:
        first_conn = answer_version_once(server, since, version)
        # The first program hands over and ends; the installed copy goes on logging in.
        try:
            status = program.process.wait(timeout=STEP_SECONDS)
        except subprocess.TimeoutExpired:
            fail("the program did not end after fetching the update:\n" + program.tail())
        if status != 0:
            fail("the program ended with status %d:\n%s" % (status, program.tail()))
        # The installed copy asks for the login panel only once it is logged in and its version
        # matches: the last step of the login.
        try:
            panel = server.control({"op": "wait", "since": since, "contains": "SYS_CMD=3}",
                                    "direction": "in", "timeout": STEP_SECONDS})["entry"]
        except SystemExit:
            print(program.tail())
            raise
        if panel[1] == first_conn:
            fail("the login panel was asked for by the first program, which should have updated")
        # The lists the window needs follow the panel; the file list is the last of them.
        files = server.control({"op": "wait", "since": panel[0], "contains": "SYS_TO=[103, 77]",
                                "direction": "in", "timeout": STEP_SECONDS})["entry"]
        if files[1] != panel[1]:
            fail("the file list was read on connection %d, not %d" % (files[1], panel[1]))
        logged = [c for c in server.control({"op": "connections"})["connections"]
                  if c["id"] == panel[1] and c["logged_in"]]
        if not logged:
            fail("the installed copy's connection is not logged in")
        # The staged copy may still be ending (its leak check can show as a second process of
        # the same program); it must end on its own, and the installed copy be the only one left.
        running = programs_running_from(inst)
        final = [p for p in running if "--finish-update" in p[2]]
        for pid, _, args in running:
            if "--finish-update" in args:
                continue
            if args[:2] != [os.path.join(inst, "new", "zorv"), "--do-update"]:
                fail("an unexpected program runs: %r" % args)
            if not wait_gone(pid, STEP_SECONDS):
                fail("the staged copy did not end")
        if len(final) != 1:
            fail("expected one installed copy running, found %r:\n%s" % (final, program.tail()))
        pid, exe, args = final[0]
        if exe != os.path.join(inst, "zorv"):
            fail("the running program is %s" % exe)
        wanted = ["--finish-update", "--connect", "127.0.0.1:%d" % server.port, "admin", "--secure"]
        if args[1:] != wanted:
            fail("the installed copy runs with %r, not %r" % (args[1:], wanted))
        # The password reaches the copies through their environment: arguments are public.
        for line in program.seen:
            if PASSWORD in line:
                fail("the password was written out: %r" % line)
        # The finish step removes the staging folder before the login starts.
        if os.path.exists(os.path.join(inst, "new")):
            fail("new/ is still there")
        after = files_below(inst)
        expected = {
            "zorv": sha256(os.path.join(pkg, "zorv")),
            "lib/notes.txt": sha256(os.path.join(pkg, "lib", "notes.txt")),
            "MANIFEST": sha256(os.path.join(pkg, "MANIFEST")),
            "mine.txt": before["mine.txt"],
            "old/zorv": before["zorv"],
            "old/lib/notes.txt": before["lib/notes.txt"],
            "old/gone.txt": before["gone.txt"],
            "old/MANIFEST": before["MANIFEST"],
        }
        for name, digest in expected.items():
            if after.get(name) != digest:
                fail("%s is not as expected after the update" % name)
        if "gone.txt" in after:
            fail("a file only the previous version listed is still installed")
        for name in before:
            if name.startswith("data/") and after.get(name) != before[name]:
                fail("the update changed %s" % name)
        fetched = updates.wait_for("GET /qendrova/%s/zorv-%s.tgz.sig 200" % (version, version))
        for suffix in ("tgz", "tgz.sig"):
            line = "GET /qendrova/%s/zorv-%s.%s 200" % (version, version, suffix)
            if sum(r.startswith(line) for r in fetched) != 1:
                fail("expected one %r among %r" % (line, fetched))
    finally:
        program.stop()
        for pid, _, _ in final or programs_running_from(inst):
            stop_pid(pid)
    print("ok update installed, the installed copy logged in as connection %d" % panel[1])


def main():
    zorv = os.path.abspath(sys.argv[1])
    for tool in ("openssl", "tar", "gzip", "sha256sum", "strip"):
        if not shutil.which(tool):
            print("SKIP: %s missing" % tool)
            return 0
    work = tempfile.mkdtemp(prefix="zupd")
    server = updates = None
    try:
        private, public = make_keys(work)
        root = os.path.join(work, "www")
        pkg = make_package(zorv, work, root, "6.44", private)
        make_tampered_package(root, "6.44", "6.45")
        make_replayed_package(root, "6.44", "6.46")
        updates = UpdateServer(root, work)
        server = TestServer(os.path.join(SOURCE, "tools", "testpeer"), work, PASSWORD, ["--tls"])
        check_refused(zorv, work, server, updates, public, "tampered", "6.45", "signature does not verify")
        check_refused(zorv, work, server, updates, public, "replayed", "6.46",
                      "the package is for version 6.44, not the 6.46 asked for")
        check_good(zorv, work, server, updates, public, pkg)
    finally:
        if server:
            server.stop()
        if updates:
            updates.stop()
        for pid, _, _ in programs_running_from(work):
            stop_pid(pid)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
