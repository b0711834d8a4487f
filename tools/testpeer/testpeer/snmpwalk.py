"""SNMP walk service: one get or get-next per request on [34] command 2, also
through an agent as [103, 78, agent, 34], over an agent's sorted bindings.

Agents are loaded from the text `snmpwalk -On` prints (control op
"snmp_walk", or a store "snmp" entry's "walk" file); a store device without one
walks the values its SNMP get answers.  Past the last binding
the agent answers one binding of the asked OID with tag 0x82 (end of the MIB
view); the agent's "end" fault changes that answer: "view" (the same, named),
"error" (an error reply), "wrap" (the first binding again), "empty" (a reply
without bindings).  The traffic log shows the SNMPv3 secrets (fields 11, 12)
as "***".
"""

import re
import time

from . import consts, m2, probe
from .faults import error_reply
from .snmp import (SNMP_ADDRESS, SNMP_COMMUNITY, SNMP_VARS, V_COUNTER64, V_INT, V_IP, V_OID,
                   V_OIDVALUE, V_STRING, V_TAG)

WALK_SERVICE = 34
WALK_CMD = 2
F_NEXT = 103
SECRET_FIELDS = (11, 12)
TAG_NO_SUCH_OBJECT, TAG_END_OF_MIB_VIEW = 0x80, 0x82
ENDS = ("view", "error", "wrap", "empty")

_LINE = re.compile(r"^\.?(\d+(?:\.\d+)*)\s*=\s*(.*)$")
_TYPED = re.compile(r"^([A-Za-z][A-Za-z0-9 -]*):\s?(.*)$", re.S)
_NUMBER = re.compile(r"-?\d+")
_NO_VALUE = ("No more variables", "No Such Object", "No Such Instance")


def walk_path(store, path):
    """True for a walk path, None for another service's, False for a walk
    through an agent the store does not know."""
    path = tuple(path)
    if path == (WALK_SERVICE,):
        return True
    if len(path) == 4 and path[:2] == (consts.LISTS, 78) and path[3] == WALK_SERVICE:
        return probe._agent_known(store, path[2])
    return None


def _number(text):
    """The number of an INTEGER or Timeticks text: "up(1)" -> 1, "(123) 0:00:01.23" -> 123."""
    m = re.search(r"\((-?\d+)\)", text)
    if m is None:
        m = _NUMBER.search(text)
    if m is None:
        raise ValueError("no number in %r" % text)
    return int(m.group(m.lastindex or 0))


def _string(text):
    text = text.strip()
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        return text[1:-1].replace('\\"', '"').encode("latin-1", "replace")
    return text.encode("latin-1", "replace")


def binding(oid, kind, value):
    """The binding message of one `snmpwalk` value of type kind (its text
    before the colon, "" for a bare quoted string)."""
    m = m2.Message().set_u32s(V_OID, list(oid))
    kind = kind.strip()
    if kind in ("", "STRING"):
        m.set_u32(V_TAG, 4).set(m2.STRING, V_STRING, _string(value))
    elif kind == "Hex-STRING":
        raw = bytes(int(h, 16) for h in value.split())
        m.set_u32(V_TAG, 4).set(m2.STRING, V_STRING, raw)
    elif kind in ("INTEGER", "Counter32", "Gauge32", "Timeticks", "UInteger32", "Unsigned32"):
        tag = {"INTEGER": 2, "Counter32": 65, "Gauge32": 66, "Timeticks": 67}.get(kind, 71)
        m.set_u32(V_TAG, tag).set_u32(V_INT, _number(value) & 0xFFFFFFFF)
    elif kind == "Counter64":
        m.set_u32(V_TAG, 70).set(m2.U64, V_COUNTER64, int(value.split()[0]))
    elif kind in ("IpAddress", "Network Address"):
        parts = value.strip().replace(":", ".").split(".")
        if len(parts) == 4 and all(len(p) == 2 for p in parts) and ":" in value:
            parts = [str(int(p, 16)) for p in parts]
        m.set_u32(V_TAG, 64).set_u32(V_IP, m2.ipv4(".".join(parts)))
    elif kind == "OID":
        m.set_u32(V_TAG, 6).set_u32s(V_OIDVALUE, [int(p) for p in value.strip().strip(".").split(".") if p])
    elif kind == "Opaque":
        m.set_u32(V_TAG, 68).set(m2.STRING, V_STRING, _string(value))
    elif kind == "NULL" or value == "NULL":
        m.set_u32(V_TAG, 5)
    else:
        raise ValueError("unknown value type %r" % kind)
    return m


def parse_walk(text):
    """[(oid tuple, binding message)] of `snmpwalk -On` output, sorted by OID:
    lines not starting with an OID continue the one before, "No more
    variables" lines are skipped."""
    records = []
    for line in text.splitlines():
        if line.startswith("No more variables") or line.startswith("End of MIB"):
            continue
        if _LINE.match(line) and line.startswith("."):
            records.append(line)
        elif records:
            records[-1] += "\n" + line
        elif line.strip():
            raise ValueError("not an snmpwalk line: %r" % line)
    out = {}
    for rec in records:
        m = _LINE.match(rec.split("\n", 1)[0])
        oid = tuple(int(p) for p in m.group(1).split("."))
        rest = rec[rec.index("=") + 1:].strip()
        if rest.startswith(_NO_VALUE):
            # The agent's end of view or a missing instance, printed after the OID it was asked.
            continue
        if rest.startswith('"') or rest == "":
            kind, value = "", rest
        elif rest == "NULL":
            kind, value = "NULL", ""
        else:
            t = _TYPED.match(rest)
            if t is None:
                raise ValueError("no value type in %r" % rec)
            kind, value = t.group(1), t.group(2)
        if kind == "Hex-STRING":
            value = " ".join(value.split())
        out[oid] = binding(oid, kind, value)
    return sorted(out.items())


class WalkAgents:
    """The walkable agents by address: community, sorted bindings, end fault."""

    def __init__(self):
        self.agents = {}

    def add(self, address, community, text, end=None):
        if end is not None and end not in ENDS:
            raise ValueError("unknown end %r" % end)
        bindings = parse_walk(text)
        self.agents[m2.ipv4(address)] = {"community": community, "bindings": bindings, "end": end}
        return len(bindings)

    def walk(self, msg, fallback=None):
        """The reply to a walk request; `fallback(addr)` answers the agent of an address no
        walk was loaded for (or None)."""
        addr = msg.u32(SNMP_ADDRESS)
        if addr is None:
            return error_reply(consts.ERROR_MISSING, "no address")
        agent = self.agents.get(addr)
        if agent is None and fallback is not None:
            agent = fallback(addr)
        if agent is None or msg.string(SNMP_COMMUNITY) != agent["community"]:
            # As for a get: a device that does not answer is the server's time-out.
            return error_reply(consts.ERROR_TIMEOUT, "no answer from the device")
        wanted = msg.msgs(SNMP_VARS, [])
        if not wanted:
            return error_reply(consts.ERROR_MISSING, "no variable")
        asked = tuple(wanted[0].u32s(V_OID, []))
        bindings = agent["bindings"]
        if not msg.boolean(F_NEXT, False):
            for oid, value in bindings:
                if oid == asked:
                    return m2.Message().set_msgs(SNMP_VARS, [value.copy()])
            m = m2.Message().set_u32s(V_OID, list(asked)).set_u32(V_TAG, TAG_NO_SUCH_OBJECT)
            return m2.Message().set_msgs(SNMP_VARS, [m])
        for oid, value in bindings:
            if oid > asked:
                return m2.Message().set_msgs(SNMP_VARS, [value.copy()])
        end = agent["end"]
        if end == "error":
            return error_reply(consts.ERROR_FAILED, "agent error")
        if end == "empty":
            return m2.Message().set_msgs(SNMP_VARS, [])
        if end == "wrap" and bindings:
            return m2.Message().set_msgs(SNMP_VARS, [bindings[0][1].copy()])
        m = m2.Message().set_u32s(V_OID, list(asked)).set_u32(V_TAG, TAG_END_OF_MIB_VIEW)
        return m2.Message().set_msgs(SNMP_VARS, [m])


def agents(server):
    if not hasattr(server, "snmp_walk_agents"):
        server.snmp_walk_agents = WalkAgents()
    return server.snmp_walk_agents


def device_agent(server, addr):
    """The walkable agent of a store device without a loaded walk: the values its SNMP get
    answers (the system group with its profile's community, and the store's canned values)."""
    known = server.snmp.values_of(server.store, addr)
    if known is None:
        return None
    community, values = known
    bindings = []
    for oid, value in sorted(values.items()):
        if value is not None:
            bindings.append((oid, value.copy().set_u32s(V_OID, list(oid))))
    return {"community": community, "bindings": bindings, "end": None}


def handle(server, path, cmd, msg):
    """The reply to a request on a walk path, or None when the path is not one."""
    known = walk_path(server.store, path)
    if known is None:
        return None
    if not known:
        return error_reply(consts.ERROR_BRKPATH, "unknown agent")
    if cmd != WALK_CMD:
        return error_reply(consts.ERROR_NOTIMP)
    return agents(server).walk(msg, lambda addr: device_agent(server, addr))


def mask_secrets(msg, path):
    """The message as the traffic log may show it: the SNMPv3 secrets of an
    SNMP request replaced by "***"."""
    path = tuple(path)
    if not (path[:1] == (WALK_SERVICE,) or (len(path) >= 4 and path[:2] == (consts.LISTS, 78)
                                            and path[3] == WALK_SERVICE)):
        return msg
    fields = [f for f in SECRET_FIELDS if msg.has(m2.STRING, f)]
    if not fields:
        return msg
    msg = msg.copy()
    for f in fields:
        msg.set_string(f, "***")
    return msg


POLL_CMD = 30
F_POLL_AGENT, F_POLL_ADDRESS, F_POLL_PROFILE = 0x1003FC, 0x1003FD, 0x10040D
BADID = 0xFFFFFFFF


def _field(t, name):
    f = t.by_name.get(name)
    return None if f is None else (f.kind, f.fid)


def is_row_list(lst):
    """Whether the list holds rows the server polls by SNMP (they carry agent,
    address and update time)."""
    t = lst.elem_type
    return all(_field(t, n) is not None for n in ("agentID", "addr", "updateTime"))


def _config_agent(store):
    for lst in store.lists.values():
        if lst.elem_type.name == "Server Configuration":
            key = _field(lst.elem_type, "agentID")
            for obj in lst.objects.values():
                return obj.fields.get(key, 0) if key else 0
    return 0


def poll_table(server, lst, msg, after):
    """Command 30 on an SNMP row list: the rows polled by the agent from the
    address get the server's time as their update time and are announced.
    An agent of -1 is the configuration's agent, as the client reads it."""
    agent = msg.u32(F_POLL_AGENT, BADID)
    address = msg.u32(F_POLL_ADDRESS)
    if address is None:
        return error_reply(consts.ERROR_MISSING, "no address to poll")
    if agent == BADID:
        agent = _config_agent(server.store)
    t = lst.elem_type
    k_agent, k_addr, k_time = _field(t, "agentID"), _field(t, "addr"), _field(t, "updateTime")
    now = server.store.clock if server.store.clock is not None else time.time()
    changed = []
    for oid in lst.order:
        obj = lst.objects[oid]
        if obj.fields.get(k_agent, BADID) == agent and obj.fields.get(k_addr, 0) == address:
            obj.fields[k_time] = int(now) & 0xFFFFFFFF
            changed.append(oid)
    polls(server).append({"list": lst.list_id, "agent": agent, "address": m2.ipv4_text(address),
                          "profile": msg.u32(F_POLL_PROFILE, BADID), "rows": len(changed)})
    if changed:
        after.append(lambda: server.announce(lst, changed))
    return m2.Message()


def polls(server):
    """The table polls asked so far, oldest first."""
    if not hasattr(server, "snmp_polls"):
        server.snmp_polls = []
    return server.snmp_polls


def snmp_polls(server, req):
    return {"polls": polls(server)}


def load(server, data):
    """Store "snmp" entries with "walk": FILE (text of `snmpwalk -On`)."""
    for addr, desc in data.get("snmp", {}).items():
        if "walk" in desc:
            with open(desc["walk"], encoding="utf-8", errors="replace") as f:
                agents(server).add(addr, desc.get("community", "public"), f.read(), desc.get("end"))


def snmp_walk(server, req):
    try:
        n = agents(server).add(req["address"], req.get("community", "public"), req["text"], req.get("end"))
    except (KeyError, ValueError) as e:
        return {"error": str(e)}
    return {"bindings": n}


CONTROL_OPS = {"snmp_walk": snmp_walk, "snmp_polls": snmp_polls}
