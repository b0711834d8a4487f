"""The spectral scan service of router-system devices: [103, 78, device, 88, 18]
with STD_ID one of the device's interfaces.  Command 1 starts a scan (u32 7
mode, 5 from MHz, 6 to MHz, 17 sample), 6 polls for scans (STD_OBJS of scan
messages: u64 12 time in microseconds, raw 10 average and 11 maximum dBm bytes,
u32 5 from and 6 to MHz, u32 arrays 13-16 interferer type, value, from and to
kHz), 2 stops.

Scans are data, set through the control channel:
{"op": "spectral", "scans": [{"time_us", "from", "to", "max", "avg",
 "interferers": [[type, value, from_khz, to_khz]]}], "per_poll": 1,
 "then": "stall" | "error" | "repeat"} scripts the next polls: each answers
"per_poll" scans of the script; after the last, "stall" leaves polls
unanswered, "error" answers them with an error reply, "repeat" starts the
script again with times moved on.  Scans may carry faults as data (one-byte
maxima, empty averages, other bin counts, "to" not above "from", unequal
interferer arrays, times going back): they are sent as given, and the keys
"avg_raw"/"max_raw" (lists) and "interferer_arrays" ([types, values, froms,
tos]) bypass the shaping.
{"op": "spectral", "generate": {"bins", "rate", "noise", "carriers", "seed"}}
instead generates scans at "rate" per second: a poll is answered with the
scans due, or, when none is, held until the next one is due (within 1 s).
{"op": "spectral_log"} answers "starts" (device, interface, mode, from, to,
sample), "polls", "stops" and "scans" (scans sent).
"""

import asyncio
import random
import time

from . import consts, m2
from .faults import error_reply

DEVICE_LIST, INTERFACE_LIST = 15, 78
WIRELESS_SERVICE, SPECTRAL_SERVICE = 88, 18
CMD_START, CMD_STOP, CMD_POLL = 1, 2, 6
F_MODE, F_FROM, F_TO, F_SAMPLE = 7, 5, 6, 17
F_TIME, F_AVG, F_MAX = 12, 10, 11
F_TYPES, F_VALUES, F_IFROM, F_ITO = 13, 14, 15, 16
DEV_QENDROVA = 0x101F4A
NO_VALUE = 127


class State:
    def __init__(self):
        self.script = []
        self.per_poll = 1
        self.then = "stall"
        self.pos = 0
        self.generate = None
        self.rng = random.Random(0)
        self.next_due = None
        self.gen_time_us = 0
        self.starts, self.polls, self.stops, self.sent = [], 0, 0, 0


def _state(server):
    if not hasattr(server, "spectral_state"):
        server.spectral_state = State()
    return server.spectral_state


def spectral_path(store, path):
    """The (device, interface path ok) of a spectral path; None for another
    service's path, False for an unknown device."""
    path = tuple(path)
    if len(path) != 5 or path[:2] != (consts.LISTS, INTERFACE_LIST) or path[3:] != (
            WIRELESS_SERVICE, SPECTRAL_SERVICE):
        return None
    devices = store.lists.get(DEVICE_LIST)
    device = path[2]
    if devices is None or device not in devices.objects:
        return False
    if not devices.objects[device].boolean(DEV_QENDROVA, False):
        return False
    return device


def _bytes(values):
    return bytes((int(v) & 0xFF) for v in values)


def scan_message(scan):
    """A scan message from a scripted scan (faults kept as given)."""
    msg = m2.Message()
    msg.set(m2.U64, F_TIME, int(scan.get("time_us", 0)) & 0xFFFFFFFFFFFFFFFF)
    msg.set_u32(F_FROM, int(scan.get("from", 2400)) & 0xFFFFFFFF)
    msg.set_u32(F_TO, int(scan.get("to", 2500)) & 0xFFFFFFFF)
    msg.set(m2.RAW, F_MAX, _bytes(scan.get("max", [])))
    msg.set(m2.RAW, F_AVG, _bytes(scan.get("avg", [])))
    arrays = scan.get("interferer_arrays")
    if arrays is None:
        recs = scan.get("interferers", [])
        arrays = [[r[k] for r in recs] for k in range(4)]
    for fid, values in zip((F_TYPES, F_VALUES, F_IFROM, F_ITO), arrays):
        if values:
            msg.set_u32s(fid, [int(v) & 0xFFFFFFFF for v in values])
    return msg


def _generated(st, now):
    g = st.generate
    n = int(g.get("bins", 100))
    noise = int(g.get("noise", -95))
    rng = st.rng
    mx = [max(-128, min(126, noise + rng.randint(-3, 3))) for _ in range(n)]
    for c in g.get("carriers", []):
        # A carrier: [bin, width in bins, level dBm].
        at, width, level = int(c[0]), int(c[1]), int(c[2])
        for i in range(max(0, at - width // 2), min(n, at + width // 2 + 1)):
            mx[i] = max(mx[i], level + rng.randint(-2, 0))
    avg = [max(-128, v - 5) for v in mx]
    st.gen_time_us += int(1e6 / max(0.001, float(g.get("rate", 10))))
    return {"time_us": st.gen_time_us, "from": g.get("from", 2400), "to": g.get("to", 2500),
            "max": mx, "avg": avg}


def _script_scans(st):
    out = []
    while len(out) < st.per_poll:
        if st.pos >= len(st.script):
            if st.then == "repeat" and st.script:
                last = st.script[-1].get("time_us", 0)
                first = st.script[0].get("time_us", 0)
                shift = last - first + 100000
                st.script = [dict(s, time_us=s.get("time_us", 0) + shift) for s in st.script]
                st.pos = 0
                continue
            break
        out.append(st.script[st.pos])
        st.pos += 1
    return out


def handle(server, conn, path, cmd, msg):
    """The reply to a request on a spectral path (None for a reply sent later),
    or None when the path is not one: check with spectral_path first."""
    device = spectral_path(server.store, path)
    if device is False:
        return error_reply(consts.ERROR_BRKPATH, "unknown device")
    st = _state(server)
    iface = msg.u32(consts.STD_ID, consts.BADID)
    if cmd == CMD_START:
        st.starts.append([device, iface, msg.u32(F_MODE, 0), msg.u32(F_FROM, 0), msg.u32(F_TO, 0),
                          msg.u32(F_SAMPLE, 0)])
        st.next_due = None
        return m2.Message()
    if cmd == CMD_STOP:
        st.stops += 1
        return m2.Message()
    if cmd != CMD_POLL:
        return error_reply(consts.ERROR_NOTIMP)
    st.polls += 1
    if st.generate is None:
        scans = _script_scans(st)
        if not scans:
            if st.then == "error":
                return error_reply(consts.ERROR_FAILED, "spectral scan failed")
            return None    # stalled: the poll stays unanswered
        st.sent += len(scans)
        return m2.Message().set_msgs(consts.STD_OBJS, [scan_message(s) for s in scans])
    interval = 1.0 / max(0.001, float(st.generate.get("rate", 10)))
    now = time.monotonic()
    if st.next_due is None:
        st.next_due = now
    due = []
    while st.next_due <= now and len(due) < 100:
        due.append(_generated(st, now))
        st.next_due += interval
    if due:
        st.sent += len(due)
        return m2.Message().set_msgs(consts.STD_OBJS, [scan_message(s) for s in due])
    # Nothing due yet: answer when the next scan is (at most a second away).
    delay = min(1.0, max(0.0, st.next_due - now))

    def later():
        scan = _generated(st, time.monotonic())
        st.next_due += interval
        st.sent += 1
        server.reply(conn, msg, m2.Message().set_msgs(consts.STD_OBJS, [scan_message(scan)]))
    asyncio.get_event_loop().call_later(delay, later)
    return None



def set_spectral(server, req):
    st = _state(server)
    if "generate" in req:
        st.generate = dict(req["generate"])
        st.rng = random.Random(int(st.generate.get("seed", 0)))
        st.next_due = None
        st.gen_time_us = int(time.time() * 1e6)
    else:
        st.generate = None
        st.script = list(req.get("scans", []))
        st.per_poll = max(1, int(req.get("per_poll", 1)))
        st.then = req.get("then", "stall")
        st.pos = 0
    return {}


def spectral_log(server, req):
    st = _state(server)
    return {"starts": st.starts, "polls": st.polls, "stops": st.stops, "scans": st.sent}


CONTROL_OPS = {"spectral": set_spectral, "spectral_log": spectral_log}
