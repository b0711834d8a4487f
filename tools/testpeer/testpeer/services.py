"""Smaller server services: the file store [72, 1], packed-row tables
([103, table], kept in db.py), and the address name lookups [14] and [104].

Everything is kept in memory; remote file names are only keys, so no
request can reach the host's files.
"""

from . import consts, m2
from . import db
from .db import (DB_PAGE_BYTES, DB_RESET, FIELD_DB_ARGS, FIELD_DB_QUERY,  # noqa: F401
                 FIELD_DB_ROW_COUNT, FIELD_DB_ROWS, OUTAGE_ROW, OUTAGE_TABLE, RowTable, outage_row)

FILES_PATH = (72, 1)
RESOLVER_PATH = (14,)
OBJECT_NAME_PATH = (104,)

FILE_OPEN_WRITE, FILE_WRITE, FILE_OPEN_READ, FILE_READ, FILE_CLOSE = 1, 2, 3, 4, 5
F_PATH, F_WANTED, F_DATA, F_LAST, F_SIZE = 1, 2, 5, 6, 14
MAX_CHUNK = 32768

# Control operations of the services kept in modules of their own: op -> function(server, request).
CONTROL_OPS = {**db.CONTROL_OPS}


class ServiceError(Exception):
    def __init__(self, errno, text=""):
        super().__init__(text)
        self.errno, self.text = errno, text


class FileStore:
    """Files by remote path; handles are per server, given out on open."""

    def __init__(self):
        self.files = {}
        self.handles = {}        # handle -> [path, "r"/"w", data or offset]
        self._next = 1

    def _handle(self, entry):
        h = self._next
        self._next += 1
        self.handles[h] = entry
        return h

    def request(self, cmd, msg):
        reply = m2.Message()
        if cmd in (FILE_OPEN_WRITE, FILE_OPEN_READ):
            path = msg.string(F_PATH)
            if not path:
                raise ServiceError(consts.ERROR_MISSING, "no file name")
            if cmd == FILE_OPEN_WRITE:
                reply.set_u32(consts.STD_ID, self._handle([path, "w", bytearray()]))
            else:
                if path not in self.files:
                    raise ServiceError(consts.ERROR_FAILED, "no such file")
                reply.set_u32(consts.STD_ID, self._handle([path, "r", 0]))
                reply.set(m2.U64, F_SIZE, len(self.files[path]))
            return reply
        h = msg.u32(consts.STD_ID, consts.BADID)
        entry = self.handles.get(h)
        if entry is None:
            raise ServiceError(consts.ERROR_UNKNOWNID, "unknown file handle")
        if cmd == FILE_CLOSE:
            del self.handles[h]
            return reply
        path, mode, state = entry
        if cmd == FILE_WRITE and mode == "w":
            state += msg.get(m2.RAW, F_DATA, b"")
            if msg.boolean(F_LAST, False):
                self.files[path] = bytes(state)
                del self.handles[h]
            return reply
        if cmd == FILE_READ and mode == "r":
            data = self.files.get(path, b"")
            wanted = min(msg.u32(F_WANTED, 4096), MAX_CHUNK)
            chunk = data[state:state + wanted]
            entry[2] = state + len(chunk)
            reply.set(m2.RAW, F_DATA, chunk)
            reply.set_bool(F_LAST, entry[2] >= len(data))
            return reply
        raise ServiceError(consts.ERROR_NOTALLOWED, "wrong command for this handle")


def resolve(store, msg):
    """Resolver: names of an address from the devices' DNS names."""
    addr = msg.u32(4)
    if addr is None:
        raise ServiceError(consts.ERROR_MISSING, "no address")
    names = []
    for oid, obj in _devices_with(store, addr):
        names += obj.get(m2.STRING_ARRAY, 0x101F41, [])
    reply = m2.Message()
    reply.set(m2.STRING_ARRAY, 5, names)
    reply.set_u32s(6, [addr] if names else [])
    return reply


def object_name(store, msg):
    addr = msg.u32(3)
    if addr is None:
        raise ServiceError(consts.ERROR_MISSING, "no address")
    for oid, obj in _devices_with(store, addr):
        return m2.Message().set_string(consts.STD_NAME, obj.string(consts.STD_NAME, ""))
    raise ServiceError(consts.ERROR_UNKNOWNID, "no object with this address")


def _devices_with(store, addr):
    lst = store.lists.get(15)
    if lst is None:
        return
    for oid in lst.order:
        obj = lst.objects[oid]
        if addr in obj.u32s(0x101F40, []):
            yield oid, obj


SNMP_PATH = (34, 2)
SNMP_VARS, SNMP_ADDRESS, SNMP_COMMUNITY, SNMP_VERSION = 104, 101, 5, 100
V_OID, V_TAG, V_INT, V_IP, V_STRING, V_OIDVALUE, V_COUNTER64 = 1, 2, 3, 4, 5, 6, 7
TAG_NO_SUCH_OBJECT = 0x80
SYS_DESCR, SYS_UPTIME, SYS_NAME = "1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.5.0"


def oid_parts(text):
    parts = text.strip(".").split(".")
    if not all(p.isdigit() for p in parts):
        raise ValueError("not an OID: %r" % text)
    return [int(p) for p in parts]


def snmp_value(desc):
    """A variable message from its JSON form: {"tag": 4, "string": "x"},
    {"tag": 2, "int": 5}, {"tag": 64, "ip": "10.0.0.1"}, {"tag": 6, "oid": "1.3.6"},
    {"tag": 70, "counter64": 7}."""
    m = m2.Message().set_u32(V_TAG, desc["tag"])
    if "int" in desc:
        m.set_u32(V_INT, desc["int"] & 0xFFFFFFFF)
    if "ip" in desc:
        m.set_u32(V_IP, m2.ipv4(desc["ip"]))
    if "string" in desc:
        m.set_string(V_STRING, desc["string"])
    if "oid" in desc:
        m.set_u32s(V_OIDVALUE, oid_parts(desc["oid"]))
    if "counter64" in desc:
        m.set(m2.U64, V_COUNTER64, desc["counter64"])
    return m


class SnmpAgents:
    """Canned SNMP answers per device address.  Devices of the store that
    have an SNMP profile (other than version "none") answer the system
    group with their profile's community; `agents` adds or overrides:
    {"10.0.0.1": {"community": "public", "values": {"1.3.6...": {...}}}}."""

    def __init__(self):
        self.agents = {}

    def load(self, data):
        for addr, desc in data.items():
            values = {tuple(oid_parts(o)): snmp_value(v) for o, v in desc.get("values", {}).items()}
            entry = self.agents.setdefault(m2.ipv4(addr), {"community": None, "values": {}})
            if "community" in desc:
                entry["community"] = desc["community"]
            entry["values"].update(values)

    def _from_store(self, store, addr):
        for oid, dev in _devices_with(store, addr):
            prof_id = dev.u32(0x101F4E, consts.BADID)
            prof_list, prof = store.find(prof_id)
            if prof is None or prof.u32(0x113C68, 0) == consts.BADID:
                return None
            name = dev.string(consts.STD_NAME, "")
            return {"community": prof.string(0x113C69, "quiver"), "values": {
                tuple(oid_parts(SYS_DESCR)): snmp_value({"tag": 4, "string": "device " + name}),
                tuple(oid_parts(SYS_UPTIME)): snmp_value({"tag": 67, "int": 123456}),
                tuple(oid_parts(SYS_NAME)): snmp_value({"tag": 4, "string": name}),
            }}
        return None

    def get(self, store, msg):
        addr = msg.u32(SNMP_ADDRESS)
        if addr is None:
            raise ServiceError(consts.ERROR_MISSING, "no address")
        agent = self._from_store(store, addr) or {"community": None, "values": {}}
        extra = self.agents.get(addr)
        if extra is not None:
            agent = {"community": extra["community"] or agent["community"],
                     "values": {**agent["values"], **extra["values"]}}
        if agent["community"] is None or msg.string(SNMP_COMMUNITY) != agent["community"]:
            # A wrong community gets no SNMP answer; the server reports the time-out.
            raise ServiceError(consts.ERROR_TIMEOUT, "no answer from the device")
        out = []
        for var in msg.msgs(SNMP_VARS, []):
            oid = var.u32s(V_OID, [])
            value = agent["values"].get(tuple(oid))
            m = value.copy() if value is not None else m2.Message().set_u32(V_TAG, TAG_NO_SUCH_OBJECT)
            m.set_u32s(V_OID, oid)
            out.append(m)
        return m2.Message().set_msgs(SNMP_VARS, out)
