"""SNMP through the server and the address name lookups: SNMP get [34, 2],
the resolver [14] (command 4) and the object name [104] (command 3), each
also through an agent as [103, 78, agent id, service(, sub)].

The devices of the store answer SNMP with their own profile's community;
the store file's "snmp" section adds canned values per address, including
deliberately wrong ones (a value of another BER tag, a variable left out of
the reply) for the client's bad-input tests.
"""

from . import consts, m2
from .faults import error_reply

SNMP_PATH = (34, 2)
RESOLVER_PATH = (14,)
OBJECT_NAME_PATH = (104,)
RESOLVER_CMD, OBJECT_NAME_CMD = 4, 3
AGENT_PREFIX = (consts.LISTS, 78)
AGENT_LIST = 60

SNMP_VARS, SNMP_ADDRESS, SNMP_COMMUNITY, SNMP_VERSION = 104, 101, 5, 100
V_OID, V_TAG, V_INT, V_IP, V_STRING, V_OIDVALUE, V_COUNTER64 = 1, 2, 3, 4, 5, 6, 7
TAG_NO_SUCH_OBJECT = 0x80
SYS_DESCR, SYS_UPTIME, SYS_NAME = "1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.5.0"
VERSION_NONE = consts.BADID

DEVICE_LIST = 15
CONFIG_LIST, CONFIG_PROFILE = 3, 0x100FA9
DEV_ADDRESSES, DEV_DNS_NAMES, DEV_PROFILE = 0x101F40, 0x101F41, 0x101F4E
PROFILE_VERSION, PROFILE_COMMUNITY = 0x113C68, 0x113C69


def through_agent(store, path):
    """The service path a request names, also when it goes through an agent
    of the store: [103, 78, agent, 34, 2] is [34, 2].  Any other path (an
    unknown agent's included) comes back unchanged."""
    path = tuple(path)
    if len(path) > 3 and path[:2] == AGENT_PREFIX:
        rest = path[3:]
        lst = store.lists.get(AGENT_LIST)
        if rest in (SNMP_PATH, RESOLVER_PATH, OBJECT_NAME_PATH) and lst is not None \
                and path[2] in lst.objects:
            return rest
    return path


def devices_with(store, addr):
    lst = store.lists.get(DEVICE_LIST)
    if lst is None:
        return
    for oid in lst.order:
        obj = lst.objects[oid]
        if addr in obj.u32s(DEV_ADDRESSES, []):
            yield oid, obj


def default_profile(store):
    """The server's default SNMP profile id (the configuration's), for
    devices whose own is -1."""
    lst = store.lists.get(CONFIG_LIST)
    if lst is None or not lst.order:
        return consts.BADID
    return lst.objects[lst.order[0]].u32(CONFIG_PROFILE, consts.BADID)


def resolve(store, msg):
    """Resolver: the DNS names of the devices with the address, and every
    address of those devices (the names apply to all of them)."""
    addr = msg.u32(4)
    if addr is None:
        return error_reply(consts.ERROR_MISSING, "no address")
    names, addrs = [], []
    for oid, obj in devices_with(store, addr):
        dns = obj.get(m2.STRING_ARRAY, DEV_DNS_NAMES, [])
        if not dns:
            continue
        names += dns
        addrs += [a for a in obj.u32s(DEV_ADDRESSES, []) if a not in addrs]
    reply = m2.Message()
    reply.set(m2.STRING_ARRAY, 5, names)
    reply.set_u32s(6, addrs)
    return reply


def object_name(store, msg):
    addr = msg.u32(3)
    if addr is None:
        return error_reply(consts.ERROR_MISSING, "no address")
    for oid, obj in devices_with(store, addr):
        return m2.Message().set_string(consts.STD_NAME, obj.string(consts.STD_NAME, ""))
    return error_reply(consts.ERROR_UNKNOWNID, "no object with this address")


def oid_parts(text):
    parts = text.strip(".").split(".")
    if not all(p.isdigit() for p in parts):
        raise ValueError("not an OID: %r" % text)
    return [int(p) for p in parts]


def snmp_value(desc):
    """A variable message from its JSON form: {"tag": 4, "string": "x"},
    {"tag": 2, "int": 5}, {"tag": 64, "ip": "10.0.0.1"}, {"tag": 6, "oid": "1.3.6"},
    {"tag": 70, "counter64": 7}; {"missing": true} leaves the variable out
    of the reply (None here)."""
    if desc.get("missing"):
        return None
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
        for oid, dev in devices_with(store, addr):
            prof_id = dev.u32(DEV_PROFILE, consts.BADID)
            if prof_id in (0, consts.BADID):
                prof_id = default_profile(store)
            prof_list, prof = store.find(prof_id)
            if prof is None or prof.u32(PROFILE_VERSION, 0) == VERSION_NONE:
                return None
            name = dev.string(consts.STD_NAME, "")
            return {"community": prof.string(PROFILE_COMMUNITY, "quiver"), "values": {
                tuple(oid_parts(SYS_DESCR)): snmp_value({"tag": 4, "string": "device " + name}),
                tuple(oid_parts(SYS_UPTIME)): snmp_value({"tag": 67, "int": 123456}),
                tuple(oid_parts(SYS_NAME)): snmp_value({"tag": 4, "string": name}),
            }}
        return None

    def _agent(self, store, addr):
        agent = self._from_store(store, addr) or {"community": None, "values": {}}
        extra = self.agents.get(addr)
        if extra is not None:
            agent = {"community": extra["community"] or agent["community"],
                     "values": {**agent["values"], **extra["values"]}}
        return agent

    def values_of(self, store, addr):
        """(community, {oid tuple: value message or None}) of the address, None when nothing
        answers there."""
        agent = self._agent(store, addr)
        return None if agent["community"] is None else (agent["community"], agent["values"])

    def get(self, store, msg):
        addr = msg.u32(SNMP_ADDRESS)
        if addr is None:
            return error_reply(consts.ERROR_MISSING, "no address")
        agent = self._agent(store, addr)
        if agent["community"] is None or msg.string(SNMP_COMMUNITY) != agent["community"]:
            # A wrong community gets no SNMP answer; the server reports the time-out.
            return error_reply(consts.ERROR_TIMEOUT, "no answer from the device")
        out = []
        for var in msg.msgs(SNMP_VARS, []):
            oid = var.u32s(V_OID, [])
            values = agent["values"]
            if tuple(oid) in values and values[tuple(oid)] is None:
                continue
            value = values.get(tuple(oid))
            m = value.copy() if value is not None else m2.Message().set_u32(V_TAG, TAG_NO_SUCH_OBJECT)
            m.set_u32s(V_OID, oid)
            out.append(m)
        return m2.Message().set_msgs(SNMP_VARS, out)
