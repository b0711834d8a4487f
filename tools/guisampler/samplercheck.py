"""Helpers the sampler's outside checks share: a private Xvfb, the sampler run under it with its
printed lines read against a deadline, xdotool and xwininfo, xwd's window pictures, a PNG reader
(zlib only), and the test server on loopback with its JSON control channel.

A check imports what it needs:
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from samplercheck import Sampler, fail, missing_tools, start_xvfb  # noqa: E402
"""
import json
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time
import zlib

XWD2PNG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zorvdemo", "xwd2png.py")
RECT = re.compile(r"rect (\S+) (-?\d+) (-?\d+) (-?\d+) (-?\d+)$")
# The bound on a wait for a state, in seconds: wide enough for a machine whose every processor is
# busy with other work while the sanitizer build runs (a program's start there takes half a
# minute, and a check's programs share the processors with its X server and twm). A wait ends as
# soon as its state comes: only a failure waits this long.
BOUND = 120


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def missing_tools(*tools):
    """Prints SKIP and answers True when one of the programs is not installed."""
    for tool in tools:
        if not shutil.which(tool):
            print("SKIP: %s missing" % tool)
            return True
    return False


class Lines:
    """Lines of a child's output, read with a deadline."""

    def __init__(self, stream):
        self.stream = stream
        self.buffer = b""

    def next(self, deadline):
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.stream], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.stream.fileno(), 4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()


def start_xvfb():
    """(server process, display name) of a private Xvfb, or (None, None) when it did not start."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + BOUND
    while time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 1)
        if ready:
            c = os.read(read_end, 1)
            if not c or c == b"\n":
                break
            number += c
    os.close(read_end)
    if not number:
        server.kill()
        return None, None
    return server, ":" + number.decode()


def stop_xvfb(server):
    """Ends a private Xvfb. Xvfb misses a SIGTERM that lands just before it waits for the next
    event and then sleeps until its next timer (minutes away): the signal is sent again until
    the server is gone, and one still there after five seconds is killed."""
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        server.terminate()
        try:
            server.wait(timeout=0.1)
            return
        except subprocess.TimeoutExpired:
            pass
    server.kill()
    server.wait()


def wait_while_running(test, what, run, bound=BOUND):
    """test()'s first true answer, asked every tenth of a second; fails, naming `what`, when the
    program `run` (a Popen) ends first or `bound` seconds pass."""
    deadline = time.monotonic() + bound
    while True:
        found = test()
        if found:
            return found
        if run.poll() is not None:
            fail("the program ended (status %d) waiting for %s" % (run.returncode, what))
        if time.monotonic() > deadline:
            fail("never seen: " + what)
        time.sleep(0.1)


def run_under_xvfb(work, tools, check):
    """The frame of a check script: PASS at once without the tools, else `work` made anew,
    check(display) run under a private Xvfb, the folder removed and PASS printed."""
    if missing_tools(*tools):
        print("PASS")
        return
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    server, display = start_xvfb()
    if not server:
        fail("Xvfb did not start")
    try:
        check(display)
    finally:
        stop_xvfb(server)
    shutil.rmtree(work, ignore_errors=True)
    print("PASS")


def x11_env(display):
    """The environment of a program that must open the given X display."""
    env = dict(os.environ, DISPLAY=display)
    env.pop("ZORV_DISPLAY", None)
    return env


def pointer_position(env):
    """Where the pointer stands on the screen, as xdotool reads it."""
    shell = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=env, capture_output=True, text=True,
                           timeout=BOUND).stdout
    return int(re.search(r"X=(-?\d+)", shell).group(1)), int(re.search(r"Y=(-?\d+)", shell).group(1))


def without_idle_syncs(env, args):
    """xdotool's arguments with `mousemove --sync` left out where the pointer already stands at
    the move's target: xdotool then waits some fifteen seconds for a move that never comes, and a
    check that clicked twice at one place ran past its bounds on a loaded machine. Forms it does
    not know (a chained relative move) keep their --sync."""
    args = [str(a) for a in args]
    if "mousemove" not in args or "--sync" not in args:
        return args
    out, here, i = [], None, 0
    while i < len(args):
        if args[i] == "mousemove_relative":
            here = "unknown"
        if args[i] != "mousemove":
            out.append(args[i])
            i += 1
            continue
        j, sync, window, options = i + 1, False, None, []
        while j < len(args) and args[j].startswith("--"):
            if args[j] == "--sync":
                sync = True
            elif args[j] in ("--window", "--screen") and j + 1 < len(args):
                if args[j] == "--window":
                    window = args[j + 1]
                options += args[j:j + 2]
                j += 1
            else:
                options.append(args[j])
            j += 1
        try:
            x, y = int(args[j]), int(args[j + 1])
        except (IndexError, ValueError):
            return out + args[i:]
        if window is not None:
            left, top = corner(env, window)
            x, y = left + x, top + y
        if here is None:
            here = pointer_position(env)
        out += ["mousemove"] + (["--sync"] if sync and here != (x, y) else []) + options + args[j:j + 2]
        here = (x, y)
        i = j + 2
    return out


def xdotool(env, *args):
    subprocess.run(["xdotool"] + without_idle_syncs(env, args), env=env, check=True, timeout=BOUND,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def find_window(env, name, bound=BOUND):
    """The first window xdotool finds by a name pattern, waiting until one exists. A search can
    end empty-handed when a window it lists goes before it reads its name (xdotool stops at the
    X error), as while a program restarts itself: then it searches again."""
    deadline = time.monotonic() + bound
    while True:
        left = max(1.0, deadline - time.monotonic())
        try:
            found = subprocess.run(["xdotool", "search", "--sync", "--name", name], env=env,
                                   capture_output=True, text=True, timeout=left).stdout.split()
        except subprocess.TimeoutExpired:
            found = []
        if found:
            return found[0]
        if time.monotonic() >= deadline:
            fail("xdotool does not find %r" % name)
        time.sleep(0.1)


def x_focus(env):
    """The X focus as the server holds it: a window's id in decimal, "1" for PointerRoot (the keys
    go to the window under the pointer), "0" for none, "" when it cannot be read."""
    got = subprocess.run(["xdotool", "getwindowfocus", "-f"], env=env, capture_output=True, text=True, timeout=20)
    return got.stdout.strip() if got.returncode == 0 else ""


def focus_follows_pointer(env):
    """Whether the X focus is PointerRoot, as a window manager leaves it where it gives none."""
    return x_focus(env) == "1"


def is_viewable(env, wid):
    info = subprocess.run(["xwininfo", "-id", str(wid)], env=env, capture_output=True, text=True, timeout=20)
    return "IsViewable" in info.stdout


def is_framed(env, wid):
    """Whether a window manager has taken the window into a frame of its own (its parent is no
    longer the root) and shows it."""
    tree = subprocess.run(["xwininfo", "-tree", "-id", str(wid)], env=env, capture_output=True, text=True,
                          timeout=BOUND).stdout
    parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree)
    return bool(parent) and "(the root window)" not in tree.split("Parent window id:")[1].split("\n")[0] \
        and is_viewable(env, wid)


def start_twm(env, args=()):
    """twm on the display of `env`, once it has taken the screen (a window mapped before would stay
    unframed): it makes its icon manager after it selected the root's redirection."""
    manager = subprocess.Popen(["twm"] + list(args), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + BOUND
    while subprocess.run(["xdotool", "search", "--name", "TWM Icon Manager"], env=env,
                         capture_output=True, timeout=BOUND).returncode != 0:
        if manager.poll() is not None or time.monotonic() > deadline:
            fail("twm did not start")
        time.sleep(0.1)
    return manager


def stop_twm(env, manager):
    """Ends twm and waits until the server has let its windows go, so that a later twm's icon
    manager is not taken for its."""
    manager.kill()
    manager.wait()
    deadline = time.monotonic() + BOUND
    while subprocess.run(["xdotool", "search", "--name", "TWM Icon Manager"], env=env,
                         capture_output=True, timeout=BOUND).returncode == 0:
        if time.monotonic() > deadline:
            fail("twm's windows stayed after it ended")
        time.sleep(0.1)


def wait_focused(env, wid, run, what=None, bound=BOUND):
    """Waits until the window is mapped and holds the X focus, which the program gives a window
    it activated only after it has handled the click or the key that did: keys typed before went
    to the window that had it, and `xdotool type --window` sent them as another client's events,
    which the program drops. `run` is the program (a Popen) or a Sampler."""
    run = getattr(run, "program", run)
    wait_while_running(lambda: is_viewable(env, wid) and x_focus(env) == str(int(wid)),
                       what or "window %s mapped and focused" % wid, run, bound)


def corner(env, wid):
    """The window's upper-left corner on the screen, as xwininfo reads it."""
    info = subprocess.run(["xwininfo", "-id", str(wid)], env=env, capture_output=True, text=True,
                          timeout=20).stdout
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    return x, y


def viewable(env):
    """Ids of the viewable top-level windows."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True,
                          timeout=20).stdout
    shown = set()
    for wid in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.M):
        info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True, timeout=20)
        if "IsViewable" in info.stdout:
            shown.add(wid)
    return shown


def clipboard(env):
    """The CLIPBOARD selection's text as xclip reads it, or None."""
    got = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True, timeout=20)
    return got.stdout.decode(errors="replace") if got.returncode == 0 else None


class Sampler:
    """One sampler run whose printed lines are read as they come. Every line seen is kept, and
    each "rect NAME L T R B" line is remembered in `rects`. The platform's sampler names its pages
    with --sheet."""

    def __init__(self, sampler, page, env, args=(), option="--page"):
        self.env = env
        self.command = [sampler, option, page] + list(args)
        self.program = subprocess.Popen(self.command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.out = Lines(self.program.stdout)
        # The program's log goes to standard error: read as it comes, or a full pipe would stop the
        # program; its last part is kept for a failure's report.
        self.log = b""
        self.log_reader = threading.Thread(target=self.read_log, daemon=True)
        self.log_reader.start()
        self.seen = []
        self.rects = {}

    def read_log(self):
        for chunk in iter(lambda: self.program.stderr.read1(65536), b""):
            self.log = (self.log + chunk)[-65536:]

    def next_line(self, deadline):
        line = self.out.next(deadline)
        if line is not None:
            self.seen.append(line)
            m = RECT.match(line)
            if m:
                self.rects[m.group(1)] = tuple(int(v) for v in m.groups()[1:])
        return line

    def wait_for(self, wanted, seconds=BOUND):
        """Reads until the line equals `wanted`."""
        deadline = time.monotonic() + seconds
        while True:
            line = self.next_line(deadline)
            if line is None:
                fail("no %r; seen: %r" % (wanted, self.seen[-40:]))
            if line == wanted:
                return line

    def wait_match(self, pattern, seconds=BOUND):
        """Reads until a line matches the regular expression whole; answers the match."""
        deadline = time.monotonic() + seconds
        while True:
            line = self.next_line(deadline)
            if line is None:
                fail("no %r; seen: %r" % (pattern, self.seen[-40:]))
            match = re.fullmatch(pattern, line)
            if match:
                return match

    def xdotool(self, *args):
        xdotool(self.env, *args)

    def frame(self, name="zorv sampler"):
        return find_window(self.env, name)

    def finish(self, seconds=BOUND):
        """Waits for the program's end; fails unless its status is 0. Answers the lines it printed
        after the last one read."""
        deadline = time.monotonic() + seconds
        rest = b""
        while True:
            ready, _, _ = select.select([self.program.stdout], [], [], max(0, deadline - time.monotonic()))
            if not ready:
                fail("%s did not end; seen: %r" % (" ".join(self.command), self.seen[-40:]))
            chunk = os.read(self.program.stdout.fileno(), 65536)
            if not chunk:
                break
            rest += chunk
        try:
            self.program.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            fail("%s did not end; seen: %r" % (" ".join(self.command), self.seen[-40:]))
        self.log_reader.join(timeout=10)
        if self.program.returncode != 0:
            fail("%s: status %d: %s" % (" ".join(self.command), self.program.returncode,
                                        self.log.decode(errors="replace")))
        lines = (self.out.buffer + rest).decode().splitlines()
        self.out.buffer = b""
        self.seen += lines
        return lines

    def close(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()


def run_headless(sampler, page, args=(), timeout=BOUND):
    """Runs a page on the headless display to its end; answers its printed lines."""
    command = [sampler, "--page", page] + list(args)
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                            env=dict(os.environ, ZORV_DISPLAY="headless"))
    if result.returncode != 0:
        fail("%s: status %d: %s" % (" ".join(command), result.returncode, result.stderr))
    return result.stdout.splitlines()


def grab(env, wid, rect, path):
    """What the X server shows of the window's rectangle (L, T, R, B in window pixels): xwd reads
    the window, the demo tools' xwd2png cuts the rectangle out into the PNG at `path`. Answers its
    rows of (r, g, b) tuples."""
    left, top, right, bottom = rect
    shot = subprocess.run(["xwd", "-silent", "-id", str(wid), "-out", path + ".xwd"], env=env,
                          capture_output=True, timeout=20)
    if shot.returncode != 0:
        fail("xwd could not read window %s: %s" % (wid, shot.stderr.decode(errors="replace")))
    cut = subprocess.run([sys.executable, XWD2PNG, path + ".xwd", path, "--crop",
                          "%d,%d,%d,%d" % (left, top, right - left, bottom - top)], capture_output=True, timeout=60)
    if cut.returncode != 0:
        fail("xwd2png could not cut %r out: %s" % (rect, cut.stderr.decode(errors="replace")))
    return read_png(path)[2]


def read_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is no PNG" % path)
    pos = 8
    idat = b""
    width = height = channels = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                fail("unexpected PNG format depth %d colour %d" % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


class TestServer:
    """The test server (tools/testpeer) on loopback with random ports, started from its folder.
    `port` is the client port, `control_port` the JSON control channel's."""

    def __init__(self, peer_dir, work, password="secret", args=()):
        ready = os.path.join(work, "ready.json")
        if os.path.exists(ready):
            os.remove(ready)
        python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        self.process = subprocess.Popen([python, "-B", peer_dir, "--port", "0", "--control-port", "0",
                                         "--password", password, "--ready-file", ready] + list(args),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + BOUND
        while not os.path.exists(ready) or os.path.getsize(ready) == 0:
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                fail("the test server did not start")
            time.sleep(0.05)
        with open(ready) as f:
            info = json.load(f)
        self.port = info["port"]
        self.control_port = info["control_port"]

    def control(self, request):
        """Sends one request on the control channel; fails unless the answer says ok."""
        # A wait request answers within its own bound: the socket allows it that and more.
        with socket.create_connection(("127.0.0.1", self.control_port), timeout=2 * BOUND) as s:
            s.sendall((json.dumps(request) + "\n").encode())
            data = b""
            while not data.endswith(b"\n"):
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        answer = json.loads(data)
        if not answer.get("ok"):
            fail("control %r: %r" % (request, answer))
        return answer

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
