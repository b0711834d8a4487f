#!/usr/bin/env python3
"""A stand-in for the router system's loader process, for tests and demonstrations.

It starts a service program with its end of the loader link on descriptor 3 (a Unix stream
socket pair), answers the service's hello with CTRL_READY, sends scripted messages and records
every frame the service writes.  Python standard library plus the test peer's M2 codec; written
from the protocol description, not from the service library's code.

Frames on the link: a u32 length in host order (little-endian here), then the flat M2 message.
A frame may carry one descriptor as SCM_RIGHTS with its first byte.

Command line:
    fakeloader.py [--ready-field N=V ...] [--script FILE] [--record FILE] -- PROGRAM ARGS...
    fakeloader.py --identity-state A B C     # the reference identity state, in hex
"""

import argparse
import array
import json
import os
import select
import signal
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testpeer"))
from testpeer import consts, m2  # noqa: E402,F401

CTRL_STOP = 1
CTRL_STOPPING = 2
CTRL_BUSY = 3
CTRL_HELLO = 5
CTRL_RUNNING = 6
CTRL_NOTIFYLEVEL = 7
CTRL_READY = 8
SYS_FD = 0xFF0015
LOADER_ID = 1


def identity_state(a, b, c):
    """The service's identity state: the permutation S after an RC4-style key schedule over the
    12 bytes of the words a, b, c (little-endian), run for 1024 + (b & 0xFF) steps from the
    identity permutation, followed by the final i, j and key position."""
    key = struct.pack("<III", a, b, c)
    s = list(range(256))
    i = j = p = 0
    for _ in range(1024 + (b & 0xFF)):
        j = (j + s[i] + key[p]) & 0xFF
        s[i], s[j] = s[j], s[i]
        i = (i + 1) & 0xFF
        p = (p + 1) % 12
    return bytes(s + [i, j, p])


def frame(msg):
    flat = msg.encode()
    return struct.pack("<I", len(flat)) + flat


class LinkClosed(Exception):
    pass


class FakeLoader:
    """One service process on one link.  `ready` holds extra fields of the CTRL_READY answer."""

    def __init__(self, argv, ready=None, identity=None, saved_state=None, env=None):
        self.sock, child_end = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        self.buf = b""
        self.fds = []
        self.received = []  # every message the service sent, in order
        self.hello = None
        self.ready_fields = dict(ready or {})
        self.identity = identity
        self.saved_state = saved_state
        # The service's link is descriptor 3; its output is collected for crash reports.
        r, w = os.pipe()

        def place_link():
            os.dup2(child_end.fileno(), 3)

        # Descriptor 3 is kept open by naming it: the others are closed after place_link runs.
        self.proc = subprocess.Popen(
            argv, stdout=w, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            pass_fds=(3,), preexec_fn=place_link, env=env)
        os.close(w)
        child_end.close()
        self.output_fd = r
        self.output = b""

    # -- the link ----------------------------------------------------------------------------
    def send(self, msg, fd=None):
        data = frame(msg)
        if fd is None:
            self.sock.sendall(data)
        else:
            self.sock.sendmsg([data], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", [fd]))])

    def _fill(self, timeout):
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if not ready:
            return False
        data, anc, _, _ = self.sock.recvmsg(65536, socket.CMSG_SPACE(4 * 4))
        for level, kind, payload in anc:
            if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                self.fds.extend(array.array("i", payload[: len(payload) - len(payload) % 4]))
        if not data:
            raise LinkClosed("service closed the link")
        self.buf += data
        return True

    def _take(self):
        if len(self.buf) < 4:
            return None
        (n,) = struct.unpack_from("<I", self.buf)
        if len(self.buf) < 4 + n:
            return None
        msg = m2.Message.decode(self.buf[4:4 + n])
        self.buf = self.buf[4 + n:]
        self.received.append(msg)
        return msg

    def receive(self, timeout=5.0):
        """The next message from the service, or None when none comes in time."""
        deadline = time.monotonic() + timeout
        while True:
            msg = self._take()
            if msg is not None:
                return msg
            left = deadline - time.monotonic()
            if left <= 0 or not self._fill(left):
                return None

    def receive_where(self, predicate, timeout=5.0):
        """Messages until one satisfies `predicate` (returned); the others stay recorded."""
        deadline = time.monotonic() + timeout
        while True:
            msg = self.receive(max(0.0, deadline - time.monotonic()))
            if msg is None or predicate(msg):
                return msg

    def quiet(self, timeout=0.3):
        """Messages that arrive within `timeout`."""
        out = []
        while True:
            msg = self.receive(timeout)
            if msg is None:
                return out
            out.append(msg)

    # -- protocol steps ------------------------------------------------------------------------
    def answer_hello(self, timeout=5.0):
        self.hello = self.receive(timeout)
        if self.hello is None or self.hello.u32(consts.SYS_CTRL) != CTRL_HELLO:
            raise AssertionError("no hello from the service: %r" % (self.hello,))
        ready = m2.Message()
        ready.set_u32(consts.SYS_CTRL, CTRL_READY)
        for fid, value in self.ready_fields.items():
            ready.set_u32(fid, value)
        if self.saved_state is not None:
            ready.set(m2.MESSAGE, 4, self.saved_state)
        if self.identity is not None:
            ready.set(m2.MESSAGE, 5, self.identity)
        self.send(ready)
        return self.hello

    def wait_running(self, timeout=5.0):
        msg = self.receive_where(lambda m: m.u32(consts.SYS_CTRL) == CTRL_RUNNING, timeout)
        if msg is None:
            raise AssertionError("the service never reported that its loop runs")
        return msg

    def request(self, to, cmd, fields=None, policy=None, sender=(900, 1), reqid=1, timeout=5.0):
        """Sends a request and returns its reply (None when none comes)."""
        self.send_request(to, cmd, fields, policy, sender, reqid)
        return self.reply_to(sender, reqid, timeout)

    def reply_to(self, sender, reqid, timeout=5.0):
        return self.receive_where(
            lambda m: m.u32(consts.SYS_TYPE) == consts.TYPE_REPLY and m.u32(consts.SYS_REQID) == reqid
            and m.u32s(consts.SYS_TO) == list(sender), timeout)

    def send_request(self, to, cmd, fields=None, policy=None, sender=(900, 1), reqid=1):
        self.send(self.make_request(to, cmd, fields, policy, sender, reqid))

    def send_together(self, msgs):
        """Several frames in one write: the service reads them together."""
        self.sock.sendall(b"".join(frame(m) for m in msgs))

    @staticmethod
    def make_request(to, cmd, fields=None, policy=None, sender=(900, 1), reqid=1):
        msg = m2.Message()
        msg.set_u32s(consts.SYS_TO, list(to))
        msg.set_u32s(consts.SYS_FROM, list(sender))
        msg.set_u32(consts.SYS_CMD, cmd)
        msg.set_u32(consts.SYS_TYPE, consts.TYPE_REQUEST)
        msg.set_u32(consts.SYS_REQID, reqid)
        msg.set_bool(consts.SYS_REPLYEXP, True)
        if policy is not None:
            msg.set_u32(consts.SYS_POLICY, policy)
        for (kind, fid), value in (fields or {}).items():
            msg.set(kind, fid, value)
        return msg

    def control(self, code, arg=None):
        msg = m2.Message()
        msg.set_u32(consts.SYS_CTRL, code)
        if arg is not None:
            msg.set_u32(consts.SYS_CTRL_ARG, arg)
        self.send(msg)

    # -- the process ---------------------------------------------------------------------------
    def collect_output(self, timeout=5.0):
        if self.output_fd is None:
            return self.output.decode("utf-8", "replace")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r, _, _ = select.select([self.output_fd], [], [], max(0.0, deadline - time.monotonic()))
            if not r:
                break
            chunk = os.read(self.output_fd, 65536)
            if not chunk:
                break
            self.output += chunk
        return self.output.decode("utf-8", "replace")

    def wait(self, timeout=10.0):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return self.proc.wait()

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.wait(5)
        self.collect_output(0.5)
        self.sock.close()
        os.close(self.output_fd)
        self.output_fd = None
        for fd in self.fds:
            os.close(fd)


# ---- scripts ------------------------------------------------------------------------------------

KIND_BY_NAME = {name: kind for kind, name in m2.KIND_NAMES.items()}


def _number(value):
    if isinstance(value, str):
        return getattr(consts, value) if hasattr(consts, value) else int(value, 0)
    return value


def message_from_json(fields):
    """A message from [[kind, field, value], ...]; kinds by name ("u32", "u32[]", "string", ...),
    fields and u32 values by number or by their protocol name ("SYS_TO", "CMD_GETALL")."""
    msg = m2.Message()
    for kind, fid, value in fields:
        k = KIND_BY_NAME[kind]
        if k == m2.U32:
            value = _number(value)
        elif k == m2.U32_ARRAY:
            value = [_number(v) for v in value]
        msg.set(k, _number(fid), value)
    return msg


def run_script(loader, steps, log):
    for step in steps:
        if "send" in step:
            loader.send(message_from_json(step["send"]))
        if "control" in step:
            loader.control(step["control"], step.get("arg"))
        if "signal" in step:
            loader.proc.send_signal(getattr(signal, "SIG" + step["signal"]))
        for _ in range(step.get("expect", 0)):
            msg = loader.receive(step.get("timeout", 5.0))
            log.write(("%s\n" % (m2.text(msg, consts.field_name) if msg else "(nothing)")))
        if "sleep" in step:
            time.sleep(step["sleep"])


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--identity-state", nargs=3, type=lambda v: int(v, 0), metavar=("A", "B", "C"))
    parser.add_argument("--ready-field", action="append", default=[], metavar="N=V",
                        help="u32 field of the CTRL_READY answer")
    parser.add_argument("--identity-id", type=lambda v: int(v, 0),
                        help="send an identity message whose field 1 starts with this value")
    parser.add_argument("--script", help="JSON list of steps: send, control, signal, expect, sleep")
    parser.add_argument("--record", help="write every received message here (default: standard output)")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    if args.identity_state:
        print(identity_state(*args.identity_state).hex())
        return 0
    program = args.program[1:] if args.program[:1] == ["--"] else args.program
    if not program:
        parser.error("no service program given")
    ready = {}
    for item in args.ready_field:
        k, v = item.split("=", 1)
        ready[int(k, 0)] = int(v, 0)
    identity = None
    if args.identity_id is not None:
        identity = m2.Message()
        identity.set_u32s(1, [args.identity_id])
    loader = FakeLoader(program, ready=ready, identity=identity)
    log = open(args.record, "w") if args.record else sys.stdout
    try:
        loader.answer_hello()
        loader.wait_running()
        steps = json.load(open(args.script)) if args.script else []
        run_script(loader, steps, log)
        for msg in loader.quiet(0.5):
            log.write("%s\n" % m2.text(msg, consts.field_name))
    finally:
        loader.close()
        sys.stdout.write(loader.collect_output(1.0))
        if log is not sys.stdout:
            log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
