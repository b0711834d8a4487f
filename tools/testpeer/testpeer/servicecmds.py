"""Object commands of the service, device and notification lists: a
service's reprobe (3), ack (4) and unack (5) on the service list, service
discovery on the device list (1 start, 2 stop) and the notification test (1)
on the notification list.

Ack turns a down service (status 2) acked (3) and unack turns an acked one
down again; other statuses stay.  Reprobe sets the status scripted for the
service ({"op": "reprobe", "service": N, "status": S}, or the store file's
{"reprobe": {"<id>": S}}); without a script the status stays.  Each change is
announced to the service list's subscribers; none of the three is answered
beyond an empty reply.

Discovery for a device adds one service per probe of the device's entry
({"discover": {"<device id or @name>": [probe ids or "@names"]}} in the store
file, or {"op": "discover", "device": N, "probes": [...]}) after
`discover_ms` milliseconds ({"op": "discover", "discover_ms": N}), announces
them, then answers the start command.  A stop answers the pending start (no
services added) and itself.  A start while one runs for the device is
refused with ERROR_FAILED.

The notification test answers ok, or the notified object's "test_error"
text ({"op": "test_error", "notification": N, "text": T}; "text": null
clears it; the store file's {"test_error": {"<id>": T}}) as ERROR_FAILED.

Every command is journalled: {"op": "object_commands", "since": n} lists
the {"seq", "list", "cmd", "id"} records from the n-th on (counted from 0),
in the order they came in.  The mail
password of a notification never reaches the traffic log (mask_secrets).
"""

import asyncio

from . import consts, m2
from .faults import error_reply

SERVICE_LIST, DEVICE_LIST, NOTIFICATION_LIST = 17, 15, 24
CMD_REPROBE, CMD_ACK, CMD_UNACK = 3, 4, 5
CMD_DISCOVER, CMD_STOP_DISCOVER = 1, 2
CMD_TEST = 1
SVC_DEVICE, SVC_PROBE, SVC_ACKED, SVC_STATUS = 0x102EE1, 0x102EE3, 0x102EEA, 0x102EED
STATUS_DOWN, STATUS_ACKED = 2, 3
NOTIFY_MAIL_PASSWORD = 0x103E87

COMMANDS = {
    SERVICE_LIST: (CMD_REPROBE, CMD_ACK, CMD_UNACK),
    DEVICE_LIST: (CMD_DISCOVER, CMD_STOP_DISCOVER),
    NOTIFICATION_LIST: (CMD_TEST,),
}


class _State:
    def __init__(self):
        self.discover = {}      # device id -> probe ids
        self.discover_ms = 0
        self.reprobe = {}       # service id -> next status
        self.test_error = {}    # notification id -> error text
        self.running = {}       # device id -> (conn, request, timer handle)
        self.journal = []       # (seq, list, cmd, id)


def _state(server):
    if not hasattr(server, "service_commands"):
        server.service_commands = _State()
    return server.service_commands


def _ref(server, value):
    if isinstance(value, str) and value.startswith("@"):
        ids = server.store.names().get(value[1:])
        if not ids or len(ids) > 1:
            raise ValueError("unknown or ambiguous object reference %r" % value)
        return ids[0]
    return int(value)


def load(server, data):
    st = _state(server)
    for device, probes in data.get("discover", {}).items():
        st.discover[_ref(server, device)] = [_ref(server, p) for p in probes]
    if "discover_ms" in data:
        st.discover_ms = int(data["discover_ms"])
    for service, status in data.get("reprobe", {}).items():
        st.reprobe[_ref(server, service)] = int(status)
    for notification, text in data.get("test_error", {}).items():
        st.test_error[_ref(server, notification)] = str(text)


def handle(server, conn, msg, cmd, lst):
    """(handled, reply): whether the command is one of the list's above, and
    its reply (None for a discovery start, answered when it ends)."""
    if cmd not in COMMANDS.get(lst.list_id, ()):
        return False, None
    st = _state(server)
    oid = msg.u32(consts.STD_ID, consts.BADID)
    st.journal.append((len(st.journal), lst.list_id, cmd, oid))
    if lst.list_id == SERVICE_LIST:
        return True, _service_command(server, lst, cmd, oid)
    if lst.list_id == NOTIFICATION_LIST:
        text = st.test_error.get(oid)
        if text is not None:
            return True, error_reply(consts.ERROR_FAILED, text)
        return True, m2.Message()
    if oid not in lst.objects:
        return True, error_reply(consts.ERROR_UNKNOWNID, "unknown device %d" % oid)
    if cmd == CMD_DISCOVER:
        if oid in st.running:
            return True, error_reply(consts.ERROR_FAILED, "discovery already runs")
        loop = asyncio.get_event_loop()
        handle_ = loop.call_later(st.discover_ms / 1000.0, _finish_discovery, server, oid)
        st.running[oid] = (conn, msg, handle_)
        return True, None
    running = st.running.pop(oid, None)
    if running is not None:
        start_conn, start_msg, timer = running
        timer.cancel()
        server.reply(start_conn, start_msg, m2.Message())
    return True, m2.Message()


def _service_command(server, lst, cmd, oid):
    obj = lst.objects.get(oid)
    if obj is None:
        return error_reply(consts.ERROR_UNKNOWNID, "unknown service %d" % oid)
    status = obj.u32(SVC_STATUS, 0)
    new = status
    if cmd == CMD_ACK and status == STATUS_DOWN:
        new = STATUS_ACKED
    elif cmd == CMD_UNACK and status == STATUS_ACKED:
        new = STATUS_DOWN
    elif cmd == CMD_REPROBE:
        new = _state(server).reprobe.pop(oid, status)
    if new != status:
        change = m2.Message().set_u32(SVC_STATUS, new)
        change.set(m2.BOOL, SVC_ACKED, new == STATUS_ACKED)
        server.store.set(oid, change)
        server.announce(lst, [oid])
    return m2.Message()


def _finish_discovery(server, device):
    st = _state(server)
    running = st.running.pop(device, None)
    if running is None:
        return
    conn, msg, _ = running
    services = server.store.lists.get(SERVICE_LIST)
    probes = server.store.lists.get(13)
    added = []
    if services is not None:
        for probe in st.discover.get(device, []):
            fields = m2.Message().set_u32(SVC_DEVICE, device).set_u32(SVC_PROBE, probe)
            name = probes.objects[probe].string(consts.STD_NAME) if probes and probe in probes.objects else None
            if name is not None:
                fields.set_string(consts.STD_NAME, name)
            oid, changed = server.store.add(SERVICE_LIST, fields)
            added += changed
        if added:
            server.announce(services, added)
    conn.log("event", "discovery for device %d added %d services" % (device, len(added)))
    server.reply(conn, msg, m2.Message())


def mask_secrets(msg, path):
    """The message as the traffic log may show it: a notification's mail
    password replaced by "***", at the top and in the objects it carries."""
    changed = False
    out = msg
    if msg.has(m2.STRING, NOTIFY_MAIL_PASSWORD):
        out = msg.copy()
        out.set_string(NOTIFY_MAIL_PASSWORD, "***")
        changed = True
    objs = msg.get(m2.MESSAGE_ARRAY, consts.STD_OBJS, None)
    if objs and any(o.has(m2.STRING, NOTIFY_MAIL_PASSWORD) for o in objs):
        if not changed:
            out = msg.copy()
        masked = []
        for o in objs:
            if o.has(m2.STRING, NOTIFY_MAIL_PASSWORD):
                o = o.copy()
                o.set_string(NOTIFY_MAIL_PASSWORD, "***")
            masked.append(o)
        out.set(m2.MESSAGE_ARRAY, consts.STD_OBJS, masked)
    return out


def control_discover(server, req):
    st = _state(server)
    if "discover_ms" in req:
        st.discover_ms = int(req["discover_ms"])
    if "device" in req:
        st.discover[_ref(server, req["device"])] = [_ref(server, p) for p in req.get("probes", [])]
    return {}


def control_reprobe(server, req):
    _state(server).reprobe[_ref(server, req["service"])] = int(req["status"])
    return {}


def control_test_error(server, req):
    oid = _ref(server, req["notification"])
    if req.get("text") is None:
        _state(server).test_error.pop(oid, None)
    else:
        _state(server).test_error[oid] = str(req["text"])
    return {}


def control_object_commands(server, req):
    since = req.get("since", 0)
    return {"commands": [{"seq": s, "list": lid, "cmd": c, "id": i}
                         for s, lid, c, i in _state(server).journal if s >= since]}


CONTROL_OPS = {
    "discover": control_discover,
    "reprobe": control_reprobe,
    "test_error": control_test_error,
    "object_commands": control_object_commands,
}
