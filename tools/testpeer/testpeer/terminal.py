"""The terminal service of router-system devices: commands 0xA0065 (open),
0xA0066 (close), 0xA0067 (input) and 0xA0068 (size) on [103, 78, D, 76].

An open for a device with `qendrova` starts console.py under a
pseudo-terminal (argv: kind, address, user), answers STD_ID, and relays the
console's output to the open's SYS_FROM as raw field 2; input goes to the
pseudo-terminal, a size command sets its window size (TIOCSWINSZ), a close
ends the console.  When the console ends the receiver gets an error status.

Control operations: {"op": "terminals"} lists the terminals opened so far
(device, kind, address, user, password_ok, sizes, open);
{"op": "terminal_faults", "refuse": TEXT, "end_after_ms": N} refuses the
next opens with TEXT (empty: none) and ends each console N ms after its
open (0: never).  The open's password (field 1) only goes into
`password_ok`, compared with the device's `pwd`; the traffic log shows it
as "***" (see mask_secrets).
"""

import asyncio
import fcntl
import os
import pty
import struct
import subprocess
import sys
import termios

from . import consts, m2
from .faults import error_reply

TERMINAL_SERVICE = 76
CMD_OPEN, CMD_CLOSE, CMD_INPUT, CMD_SIZE = 0xA0065, 0xA0066, 0xA0067, 0xA0068
F_PASSWORD, F_DATA, F_COLUMNS, F_ROWS, F_TERM, F_KIND, F_ADDRESS, F_USER = 1, 2, 5, 6, 7, 8, 9, 10
DEVICE_LIST = 15
DEV_QENDROVA, DEV_PWD = 0x101F4A, 0x101F47
BANDWIDTH_SERVICE, F_BANDWIDTH_PASSWORD = 29, 34
CONSOLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "console.py")
READ_SIZE = 4096


class Terminal:
    def __init__(self, tid, device, kind, address, user, password_ok):
        self.tid, self.device, self.kind = tid, device, kind
        self.address, self.user, self.password_ok = address, user, password_ok
        self.sizes = []
        self.open = False
        self.master = None
        self.process = None
        self.conn = None
        self.receiver = []
        self.timer = None

    def info(self):
        return {"id": self.tid, "device": self.device, "kind": self.kind, "address": self.address,
                "user": self.user, "password_ok": self.password_ok, "sizes": list(self.sizes),
                "open": self.open}


class Terminals:
    def __init__(self):
        self.items = {}
        self.next_id = 1
        self.refuse = ""
        self.end_after_ms = 0


def _terminals(server):
    if not hasattr(server, "terminals"):
        server.terminals = Terminals()
    return server.terminals


def _device(store, device_id):
    devices = store.lists.get(DEVICE_LIST)
    if devices is None:
        return None
    return devices.objects.get(device_id)


def mask_secrets(msg, path):
    """The message as the traffic log may show it: a terminal open's and a
    bandwidth test's password replaced by "***"."""
    path = tuple(path)
    if len(path) < 4 or path[:2] != (consts.LISTS, 78):
        return msg
    field = {TERMINAL_SERVICE: F_PASSWORD, BANDWIDTH_SERVICE: F_BANDWIDTH_PASSWORD}.get(path[3])
    if field is None or not msg.has(m2.STRING, field):
        return msg
    return msg.copy().set_string(field, "***")


def _send_output(term, data):
    if term.conn is None or term.conn.closed:
        return
    out = m2.Message().set_u32s(consts.SYS_TO, list(term.receiver)).set(m2.RAW, F_DATA, bytes(data))
    term.conn.send(out)


def _end(term, text="terminal ended"):
    """The console is gone (or is being ended): free its terminal and tell
    the receiver once."""
    if not term.open:
        return
    term.open = False
    if term.timer is not None:
        term.timer.cancel()
        term.timer = None
    loop = asyncio.get_event_loop()
    if term.master is not None:
        loop.remove_reader(term.master)
        os.close(term.master)
        term.master = None
    if term.process is not None:
        if term.process.poll() is None:
            term.process.kill()
        term.process.wait()
    if term.conn is not None and not term.conn.closed:
        msg = error_reply(consts.ERROR_FAILED, text).set_u32s(consts.SYS_TO, list(term.receiver))
        term.conn.send(msg)


def _on_readable(term):
    try:
        data = os.read(term.master, READ_SIZE)
    except OSError:
        data = b""
    if not data:
        _end(term)
        return
    _send_output(term, data)


def _start(term):
    master, slave = pty.openpty()
    try:
        term.process = subprocess.Popen(
            [sys.executable, CONSOLE, str(term.kind), term.address, term.user],
            stdin=slave, stdout=slave, stderr=slave, start_new_session=True, close_fds=True,
            env={"PATH": os.environ.get("PATH", ""), "PYTHONIOENCODING": "utf-8"})
    finally:
        os.close(slave)
    term.master = master
    term.open = True
    asyncio.get_event_loop().add_reader(master, _on_readable, term)


def handle(server, conn, path, cmd, msg):
    """The reply to a request on a terminal path (None for a command without
    reply), or the marker NOT_MINE when the path is another service's."""
    path = tuple(path)
    if len(path) != 4 or path[:2] != (consts.LISTS, 78) or path[3] != TERMINAL_SERVICE:
        return NOT_MINE
    state = _terminals(server)
    device = _device(server.store, path[2])
    if device is None or not device.boolean(DEV_QENDROVA, False):
        return error_reply(consts.ERROR_BRKPATH, "not a router-system device")
    if cmd == CMD_OPEN:
        receiver = msg.u32s(consts.SYS_FROM) or []
        if not receiver:
            return error_reply(consts.ERROR_MISSING, "no SYS_FROM")
        if state.refuse:
            return error_reply(consts.ERROR_FAILED, state.refuse)
        password = msg.string(F_PASSWORD, "")
        term = Terminal(state.next_id, path[2], msg.u32(F_KIND, 0), msg.string(F_ADDRESS, ""),
                        msg.string(F_USER, ""), password == (device.string(DEV_PWD, "") or ""))
        state.next_id += 1
        term.conn, term.receiver = conn, receiver
        state.items[term.tid] = term
        _start(term)
        if state.end_after_ms:
            term.timer = asyncio.get_event_loop().call_later(state.end_after_ms / 1000.0, _end, term,
                                                             "terminal ended by the device")
        return m2.Message().set_u32(consts.STD_ID, term.tid)
    term = state.items.get(msg.u32(consts.STD_ID, consts.BADID))
    if cmd not in (CMD_CLOSE, CMD_INPUT, CMD_SIZE):
        return error_reply(consts.ERROR_NOTIMP)
    if term is None or term.device != path[2]:
        return error_reply(consts.ERROR_UNKNOWNID, "unknown terminal")
    if cmd == CMD_CLOSE:
        _end(term, "terminal closed")
    elif cmd == CMD_INPUT:
        data = msg.fields.get((m2.RAW, F_DATA), b"")
        if term.open and data:
            os.write(term.master, bytes(data))
    else:
        columns, rows = msg.u32(F_COLUMNS, 0), msg.u32(F_ROWS, 0)
        term.sizes.append([columns, rows])
        if term.open:
            fcntl.ioctl(term.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows & 0xFFFF, columns & 0xFFFF, 0, 0))
    return m2.Message()


NOT_MINE = object()


def close_connection(server, conn):
    """Ends the consoles whose output went to a connection that is gone."""
    for term in list(_terminals(server).items.values()):
        if term.conn is conn:
            term.conn = None
            _end(term)


def list_terminals(server, req):
    return {"terminals": [t.info() for t in _terminals(server).items.values()]}


def set_faults(server, req):
    state = _terminals(server)
    state.refuse = str(req.get("refuse", ""))
    state.end_after_ms = int(req.get("end_after_ms", 0))
    return {}


CONTROL_OPS = {"terminals": list_terminals, "terminal_faults": set_faults}
