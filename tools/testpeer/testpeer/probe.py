"""The probe service of the network tools (traceroute and ping): command
0x70001 on [22], or through an agent as [103, 78, agent, 22] where the agent
is an "Agent" of the store or a router-system device (else ERROR_BRKPATH).

Request fields: u32 1 target, 2 timeout or interval, 3 size, 5 TTL.  Reply
fields: u32 1 the address that answered, 3 size, 4 round trip in ms, 5 the
answer's TTL, string 14 a status ("TTL exceeded" from a hop on the way,
"timeout" when nobody answered).  Every reply is immediate.

Routes are data, set through the control channel:
{"op": "route", "target": "10.0.1.13", "hops": ["10.0.0.1", null],
 "reach": true, "rtt_ms": 2, "lose": [3]}
A probe with TTL t within the hops is answered by hop t ("TTL exceeded"; a
null hop gives status "timeout"); beyond the hops the target answers (empty
status) when "reach", else status "timeout".  Probes whose number (counted
from 1 since the route was set) is in "lose" get an error reply "timeout".
Without a route the target answers at once.
"""

from . import consts, m2
from .faults import error_reply

PROBE_SERVICE = 22
PROBE_CMD = 0x70001
AGENT_LIST, DEVICE_LIST = 60, 15
DEV_QENDROVA = 0x101F4A
F_TARGET, F_TIMEOUT, F_SIZE, F_RTT, F_TTL, F_STATUS = 1, 2, 3, 4, 5, 14
ANSWER_TTL = 64


class Route:
    def __init__(self, req):
        self.hops = [None if h is None else m2.ipv4(h) for h in req.get("hops", [])]
        self.reach = bool(req.get("reach", True))
        self.rtt = int(req.get("rtt_ms", 0)) & 0xFFFFFFFF
        self.lose = set(int(k) for k in req.get("lose", []))
        self.sent = 0


def _routes(server):
    if not hasattr(server, "probe_routes"):
        server.probe_routes = {}
    return server.probe_routes


def _agent_known(store, agent):
    agents = store.lists.get(AGENT_LIST)
    if agents is not None and agent in agents.objects:
        return True
    devices = store.lists.get(DEVICE_LIST)
    if devices is None or agent not in devices.objects:
        return False
    return bool(devices.objects[agent].boolean(DEV_QENDROVA, False))


def probe_path(store, path):
    """True for a probe path, None for another service's, False for a probe
    through an agent the store does not know."""
    path = tuple(path)
    if path == (PROBE_SERVICE,):
        return True
    if len(path) == 4 and path[:2] == (consts.LISTS, 78) and path[3] == PROBE_SERVICE:
        return _agent_known(store, path[2])
    return None


def handle(server, path, cmd, msg):
    """The reply to a request on a probe path, or None when the path is not one."""
    known = probe_path(server.store, path)
    if known is None:
        return None
    if not known:
        return error_reply(consts.ERROR_BRKPATH, "unknown agent")
    if cmd != PROBE_CMD:
        return error_reply(consts.ERROR_NOTIMP)
    target = msg.u32(F_TARGET)
    if target is None:
        return error_reply(consts.ERROR_MISSING, "no target")
    ttl = msg.u32(F_TTL, ANSWER_TTL)
    size = msg.u32(F_SIZE, 0)
    route = _routes(server).get(target)
    reply = m2.Message().set_u32(F_SIZE, size)
    if route is None:
        return reply.set_u32(F_TARGET, target).set_u32(F_RTT, 0).set_u32(F_TTL, ANSWER_TTL)
    route.sent += 1
    if route.sent in route.lose:
        return error_reply(consts.ERROR_TIMEOUT, "timeout")
    reply.set_u32(F_RTT, route.rtt)
    if 1 <= ttl <= len(route.hops):
        hop = route.hops[ttl - 1]
        if hop is None:
            return reply.set_u32(F_TARGET, 0).set_u32(F_RTT, 0).set_string(F_STATUS, "timeout")
        return reply.set_u32(F_TARGET, hop).set_u32(F_TTL, ANSWER_TTL).set_string(F_STATUS, "TTL exceeded")
    if not route.reach:
        return reply.set_u32(F_TARGET, 0).set_u32(F_RTT, 0).set_string(F_STATUS, "timeout")
    return reply.set_u32(F_TARGET, target).set_u32(F_TTL, max(1, ANSWER_TTL - len(route.hops)))


def set_route(server, req):
    target = m2.ipv4(req["target"])
    if req.get("remove"):
        _routes(server).pop(target, None)
    else:
        _routes(server)[target] = Route(req)
    return {}


CONTROL_OPS = {"route": set_route}
