"""Device discovery on the "Network Map" list: command 32 takes a "Discover
Info" request whose id is a map and starts one scan per range of its
`scanNetworks`, each a "Discover Info" entry of that map with `scanning` set,
`scanString` "<first>-<last>" and `scanProgress` 0.

The control channel drives the scans: {"op": "scan", "progress": P} moves
every running scan to P (100 ends it and places the store file's "discovered"
devices whose address lies in the scan's range on the map, each with an
element), {"op": "scans"} answers the requests received and the scans."""

import ipaddress

from . import consts, m2
from .store import StoreError
from .types import lookup

DISCOVER_CMD = 32
MAP_LIST = 10


class _State:
    def __init__(self):
        self.found = []
        self.requests = []
        self.scans = []


def _state(server):
    state = getattr(server, "discovery", None)
    if state is None:
        state = server.discovery = _State()
    return state


def load(server, data):
    found = data.get("discovered", [])
    if not isinstance(found, list) or not all(isinstance(d, dict) and "type" in d for d in found):
        raise ValueError("discovered must be a list of objects")
    _state(server).found = list(found)


def _order(wire):
    """The address as an ordered number (the wire keeps the octets in order)."""
    return int(ipaddress.IPv4Address(m2.ipv4_text(wire)))


def command(server, msg, lst, after):
    map_id = msg.u32(consts.STD_ID, consts.BADID)
    if map_id not in lst.objects:
        raise StoreError(consts.ERROR_UNKNOWNID, "unknown map %d" % map_id)
    info = lookup("Discover Info")
    fields = {}
    for f in info.fields:
        if f.kind is None or f.name.startswith("sys-"):
            continue
        value = msg.get(f.kind, f.fid)
        if value is not None:
            fields[f.name] = f.to_json(value)
    _state(server).requests.append({"map": map_id, "fields": fields})
    ranges = msg.get(m2.U32_ARRAY, info.by_name["scanNetworks"].fid, [])
    # A range is a pair; a lone last address is no range.
    for i in range(0, len(ranges) - 1, 2):
        first, last = ranges[i], ranges[i + 1]
        text = "%s-%s" % (m2.ipv4_text(first), m2.ipv4_text(last))
        after.append(lambda first=first, last=last, text=text: _start(server, map_id, first, last, text))
    return m2.Message()


def _start(server, map_id, first, last, text):
    oid = server.add_object({"type": "Discover Info", "name": text, "fields": {
        "netMapID": map_id, "scanning": True, "scanString": text, "scanProgress": 0,
        "singleTime": True, "network.first": m2.ipv4_text(first),
        "network.second": m2.ipv4_text(last)}})
    _state(server).scans.append({"id": oid, "map": map_id, "first": first, "last": last,
                                  "range": text, "progress": 0, "scanning": True})


def _found_in(server, scan):
    low, high = _order(scan["first"]), _order(scan["last"])
    out = []
    for desc in _state(server).found:
        addresses = desc.get("fields", {}).get("addresses", [])
        if any(isinstance(a, str) and low <= int(ipaddress.IPv4Address(a)) <= high for a in addresses):
            out.append(desc)
    return out


def _finish(server, scan):
    placed = 0
    for desc in _found_in(server, scan):
        name = desc.get("name")
        if name is not None and name in server.store.names():
            continue
        device = server.add_object(dict(desc))
        server.add_object({"type": "Network Map Element", "fields": {
            "mapID": scan["map"], "type": 0, "itemType": 0, "itemID": device,
            "itemX": 60 + 80 * (placed % 8), "itemY": 60 + 60 * (placed // 8)}})
        placed += 1


def scan(server, req):
    progress = req.get("progress")
    if not isinstance(progress, int) or isinstance(progress, bool) or not 0 <= progress <= 100:
        raise ValueError("progress must be 0..100")
    moved = 0
    for s in _state(server).scans:
        if not s["scanning"] or server.store.find(s["id"])[0] is None:
            continue
        s["progress"] = progress
        s["scanning"] = progress < 100
        server.set_object(s["id"], {"fields": {"scanProgress": progress, "scanning": s["scanning"]}})
        if not s["scanning"]:
            _finish(server, s)
        moved += 1
    return {"moved": moved}


def scans(server, req):
    return {"requests": list(_state(server).requests),
            "scans": [{k: s[k] for k in ("id", "map", "range", "progress", "scanning")}
                      for s in _state(server).scans]}


CONTROL_OPS = {
    "scan": scan,
    "scans": scans,
}
