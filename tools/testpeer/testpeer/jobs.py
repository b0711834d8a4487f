"""The bandwidth test service of router-system devices, on [103, 78, D, 29]:
command 2 starts a test (reply STD_ID), 1 polls it, 3 stops it.

A poll reply holds u32 20, the test's status, and the u64 arrays 1 (transmit
rates) and 11 (receive rates) measured since the last poll, plus the unused
arrays 2, 3, 12 and 13 (empty).  What each poll answers is data, set per
device through the control channel:
{"op": "script", "job": "bandwidth", "device": D,
 "steps": [{"status": 5, "tx": [1000], "rx": [2000]}, {"status": 8}]}
Poll n answers step n; the last step repeats.  Without a script every poll
answers status 5 with empty arrays.  Omitting "tx" or "rx" from a step sends
no such array.

The traffic monitor (torch) of router-system devices, on [103, 78, D, 45, 5]:
command 1 starts a job (reply STD_ID), 2 stops it (STD_ID), and a get-all
with STD_ID = the job id reads its result rows ("Qendrova Torch" objects,
fields chosen by STD_FILTER); every get-all is one poll.  Its script's steps
are the rows of each poll: {"op": "script", "job": "torch", "device": D,
"steps": [[{"id": 1, "ethProto": 2048, "src": "10.0.0.1", ...}], []]}; a row
without "id" takes its place in the step (1, 2, ...).  Subscriptions on the
path are accepted and never notified.

{"op": "jobs"} lists the jobs started so far: job, device, id, running,
polls, password_ok (field 34 equal to the `pwd` of the device holding the
address of field 30), and for torch the start's fields as "fields" (field id
as text -> value).  The traffic log shows field 34 as "***".
"""

from . import consts, m2
from .faults import error_reply
from .router import TYPES as ROUTER_TYPES

BANDWIDTH_SERVICE = 29
CMD_POLL, CMD_START, CMD_STOP = 1, 2, 3
F_STATUS, F_TX, F_RX, F_ADDRESS, F_PASSWORD = 20, 1, 11, 30, 34
DEVICE_LIST = 15
DEV_ADDRESSES, DEV_PWD, DEV_QENDROVA = 0x101F40, 0x101F47, 0x101F4A
STATUS_RUNNING = 5
TORCH_SERVICE = (45, 5)
TORCH_START, TORCH_STOP = 1, 2
TORCH_FIELDS = (1, 107, 102, 104, 100, 101, 103, 108, 109, 8, 9, 12, 2, 3, 5, 6, 10, 22, 23, consts.STD_INTERVAL)


class Job:
    def __init__(self, kind, device, jid, password_ok):
        self.kind, self.device, self.id, self.password_ok = kind, device, jid, password_ok
        self.running = True
        self.polls = 0
        self.fields = None

    def info(self):
        out = {"job": self.kind, "device": self.device, "id": self.id, "running": self.running,
               "polls": self.polls, "password_ok": self.password_ok}
        if self.fields is not None:
            out["fields"] = self.fields
        return out


class Jobs:
    def __init__(self):
        self.items = {}
        self.next_id = 1
        self.scripts = {}


def _jobs(server):
    if not hasattr(server, "jobs"):
        server.jobs = Jobs()
    return server.jobs


def _devices(store):
    devices = store.lists.get(DEVICE_LIST)
    return devices.objects if devices is not None else {}


def _password_ok(store, address, password):
    for device in _devices(store).values():
        if address in (device.u32s(DEV_ADDRESSES) or []):
            return password == (device.string(DEV_PWD, "") or "")
    return False


def handle(server, path, cmd, msg):
    """The reply to a bandwidth request, or None when the path is another
    service's."""
    path = tuple(path)
    if len(path) == 5 and path[:2] == (consts.LISTS, 78) and path[3:] == TORCH_SERVICE:
        return torch(server, path, cmd, msg)
    if len(path) != 4 or path[:2] != (consts.LISTS, 78) or path[3] != BANDWIDTH_SERVICE:
        return None
    device = _devices(server.store).get(path[2])
    if device is None or not device.boolean(DEV_QENDROVA, False):
        return error_reply(consts.ERROR_BRKPATH, "not a router-system device")
    state = _jobs(server)
    if cmd == CMD_START:
        address = msg.u32(F_ADDRESS)
        if address is None:
            return error_reply(consts.ERROR_MISSING, "no address to test against")
        job = Job("bandwidth", path[2], state.next_id,
                  _password_ok(server.store, address, msg.string(F_PASSWORD, "")))
        state.next_id += 1
        state.items[job.id] = job
        return m2.Message().set_u32(consts.STD_ID, job.id)
    job = state.items.get(msg.u32(consts.STD_ID, consts.BADID))
    if cmd not in (CMD_POLL, CMD_STOP):
        return error_reply(consts.ERROR_NOTIMP)
    if job is None or job.device != path[2]:
        return error_reply(consts.ERROR_UNKNOWNID, "unknown test")
    if cmd == CMD_STOP:
        job.running = False
        return m2.Message()
    job.polls += 1
    steps = state.scripts.get(("bandwidth", path[2])) or [{"status": STATUS_RUNNING, "tx": [], "rx": []}]
    step = steps[min(job.polls, len(steps)) - 1]
    reply = m2.Message().set_u32(F_STATUS, int(step.get("status", STATUS_RUNNING)))
    for field, key in ((F_TX, "tx"), (F_RX, "rx")):
        if key in step:
            reply.set(m2.U64_ARRAY, field, [int(v) & 0xFFFFFFFFFFFFFFFF for v in step[key]])
    for field in (2, 3, 12, 13):
        reply.set(m2.U64_ARRAY, field, [])
    return reply


def _torch_fields(msg):
    out = {}
    for (kind, fid), value in msg.fields.items():
        if fid in TORCH_FIELDS and isinstance(value, (bool, int)):
            out[str(fid)] = value
    return out


def _torch_rows(server, job, filter_bits, first_page):
    """The result rows of the job's poll, as get-all objects: a read's first
    page starts the next poll, its later pages continue it."""
    if job.polls == 0 or first_page:
        job.polls += 1
    steps = _jobs(server).scripts.get(("torch", job.device)) or [[]]
    t = ROUTER_TYPES["Qendrova Torch"]
    objs = []
    for n, desc in enumerate(steps[min(job.polls, len(steps)) - 1], 1):
        m = m2.Message().set_u32(consts.STD_ID, int(desc.get("id", n)))
        for name, value in desc.items():
            f = t.by_name.get(name)
            if f is None or f.kind is None or not (f.flags & filter_bits & 0x7FFFFFFF):
                continue
            m.set(f.kind, f.fid, f.from_json(value))
        objs.append(m)
    return objs


def torch(server, path, cmd, msg):
    device = _devices(server.store).get(path[2])
    if device is None or not device.boolean(DEV_QENDROVA, False):
        return error_reply(consts.ERROR_BRKPATH, "not a router-system device")
    if cmd in (consts.CMD_SUBSCRIBE, consts.CMD_UNSUBSCRIBE):
        return m2.Message()
    state = _jobs(server)
    if cmd == TORCH_START:
        job = Job("torch", path[2], state.next_id, True)
        job.fields = _torch_fields(msg)
        state.next_id += 1
        state.items[job.id] = job
        return m2.Message().set_u32(consts.STD_ID, job.id)
    if cmd not in (TORCH_STOP, consts.CMD_GETALL):
        return error_reply(consts.ERROR_NOTIMP)
    job = state.items.get(msg.u32(consts.STD_ID, consts.BADID))
    if job is None or job.device != path[2] or job.kind != "torch":
        return error_reply(consts.ERROR_UNKNOWNID, "unknown job")
    if cmd == TORCH_STOP:
        job.running = False
        return m2.Message()
    return server.page(msg, _torch_rows(server, job, msg.u32(consts.STD_FILTER, 7),
                                           msg.u32(consts.STD_GETALLID, consts.BADID) == consts.BADID))


def set_script(server, req):
    _jobs(server).scripts[(req["job"], int(req["device"]))] = list(req["steps"])
    return {}


def list_jobs(server, req):
    return {"jobs": [j.info() for j in _jobs(server).items.values()]}


CONTROL_OPS = {"script": set_script, "jobs": list_jobs}
