"""Writes a large store for the test server: N devices with their services, SNMP interfaces,
networks and links on maps of at most 5,000 nodes, notifications and outages, in the
proportions of the sample network (make_sample.py).

    python3 make_store.py --devices 100000 --seed 1 > store.json

Every reference is a plain id, so the server loads it without resolving names; every name is
unique. The configuration, SNMP profiles, device and link types and probes are the sample's."""

import argparse
import json
import random
import sys

MAP_NODES = 5000
# Of every twenty devices of the sample: two routers and switches, eight servers (a second
# service each), ten others; three networks; one notification; three outage rows.
KINDS = ("Router", "Switch") + ("Server",) * 8 + ("Some Device",) * 10
TIME = 1700000000


class Ids:
    def __init__(self, first):
        self.next = first

    def take(self):
        oid = self.next
        self.next += 1
        return oid


def base_objects():
    """The sample's shared objects: configuration, profiles, types, probes."""
    objs = [
        {"type": "Server Configuration", "id": 1000, "name": "config",
         "fields": {"version": 1, "probeInterval": 30, "localAddrs": ["10.0.0.2"],
                    "snmpProfileID": 1001, "mapBackgroundColor": "0xFFFFFF",
                    "undoQueueSize": 30, "contentsPaneBehavior": 0}},
        {"type": "Snmp Profile", "id": 1001, "name": "public",
         "fields": {"version": 1, "community": "public", "port": 161}},
        {"type": "Snmp Profile", "id": 1002, "name": "none", "fields": {"version": -1}},
    ]
    for i, n in enumerate(["Router", "Switch", "Server", "Some Device"]):
        objs.append({"type": "Device Type", "id": 1010 + i, "name": n, "fields": {}})
    objs += [
        {"type": "Probe", "id": 1020, "name": "ping", "fields": {"typeID": 0}},
        {"type": "Probe", "id": 1021, "name": "http",
         "fields": {"typeID": 1, "defaultPort": 80}},
        {"type": "Link Type", "id": 1030, "name": "Ethernet",
         "fields": {"style": 0, "thickness": 2}},
    ]
    return objs


DEVICE_TYPE = {"Router": 1010, "Switch": 1011, "Server": 1012, "Some Device": 1013}


def address(k):
    """The k-th device address: 10.x.y.z, never a network or broadcast address."""
    return "10.%d.%d.%d" % (k // 62500 % 256, k // 250 % 250, 1 + k % 250)


def mac(k):
    return "02%010x" % k


def generate(devices, seed, map_nodes=MAP_NODES):
    rng = random.Random(seed)
    objs = base_objects()
    # The login panel shows the first map, as the sample's does.
    objs.append({"type": "Panel", "id": 1045, "name": "Main panel",
                 "fields": {"type": "Panel Element", "topElementID": 1046}})
    objs.append({"type": "Panel Element", "id": 1046, "name": "main-panel-top",
                 "fields": {"panelID": 1045, "objID": 1040}})
    outages = []
    ids = Ids(2000)
    maps = (devices + map_nodes - 1) // map_nodes
    k = 0
    for m in range(maps):
        map_id = 1040 if m == 0 else ids.take()
        objs.append({"type": "Network Map", "id": map_id, "name": "map-%03d" % m,
                     "fields": {"type": "Network Map Element", "defaultZoom": 100}})
        count = min(map_nodes, devices - k)
        networks = []
        for n in range(max(1, count * 3 // 20)):
            net_id, elem_id = ids.take(), ids.take()
            base = m * 4096 + n
            subnet = "172.%d.%d.0" % (16 + base // 256 % 16, base % 256)
            objs.append({"type": "Network", "id": net_id, "name": "net-%03d-%04d" % (m, n),
                         "fields": {"subnets": [subnet, "255.255.255.0"], "netMapID": map_id,
                                    "netMapElementID": elem_id}})
            objs.append({"type": "Network Map Element", "id": elem_id,
                         "name": "e-net-%03d-%04d" % (m, n),
                         "fields": {"mapID": map_id, "type": 0, "itemType": 1, "itemID": net_id,
                                    "itemX": 200 + 300 * (n % 16), "itemY": 100 + 400 * (n // 16)}})
            networks.append(elem_id)
        for i in range(count):
            kind = KINDS[k % len(KINDS)]
            dev_id, elem_id, link_id, link_elem = ids.take(), ids.take(), ids.take(), ids.take()
            probes = [1020] + ([1021] if kind == "Server" else [])
            status = 1 if rng.random() > 0.05 else 3
            objs.append({"type": "Device", "id": dev_id, "name": "dev-%06d" % k,
                         "fields": {"addresses": [address(k)],
                                    "dnsNames": ["dev-%06d.example.lan" % k], "macs": mac(k),
                                    "typeID": DEVICE_TYPE[kind],
                                    "snmpProfileID": 1002 if kind == "Some Device" else 1001,
                                    "netMapIDs": [map_id], "netMapElementIDs": [elem_id],
                                    "status": status, "servicesCount": len(probes),
                                    "servicesUp": len(probes) if status == 1 else 0,
                                    "servicesDown": 0 if status == 1 else len(probes),
                                    "customField1": "rack %d" % (k % 40)}})
            for p in probes:
                sid = ids.take()
                objs.append({"type": "Service", "id": sid, "name": "svc-%06d-%d" % (k, p),
                             "fields": {"deviceID": dev_id, "probeID": p, "status": status,
                                        "enabled": True}})
                if rng.random() < 0.15:
                    # The table's column order: service, device, map, time, status (0 resolved,
                    # 1 active), duration; one outage in ten is still active.
                    start = TIME - rng.randrange(86400 * 30)
                    duration = rng.randrange(60, 3600)
                    active = duration % 10 == 0
                    outages.append([sid, dev_id, map_id, start, 1 if active else 0, 0 if active else duration])
            if kind != "Some Device":
                for ifi in (1, 2):
                    objs.append({"type": "Snmp Interface", "id": ids.take(),
                                 "name": "if-%06d-%d" % (k, ifi),
                                 "fields": {"addr": address(k), "ifIndex": ifi, "type": 6,
                                            "mtu": 1500, "speed": 1000000000,
                                            "physAddress": mac(k * 2 + ifi),
                                            "adminStatus": 1, "operStatus": 1}})
            objs.append({"type": "Network Map Element", "id": elem_id, "name": "e-dev-%06d" % k,
                         "fields": {"mapID": map_id, "type": 0, "itemType": 0, "itemID": dev_id,
                                    "itemX": 50 + 45 * (i % 100), "itemY": 300 + 60 * (i // 100)}})
            objs.append({"type": "Network Map Element", "id": link_elem, "name": "l-dev-%06d" % k,
                         "fields": {"mapID": map_id, "type": 1, "linkFrom": elem_id,
                                    "linkTo": networks[i % len(networks)], "linkID": link_id}})
            objs.append({"type": "Link", "id": link_id, "name": "link-%06d" % k,
                         "fields": {"netMapID": map_id, "netMapElementID": link_elem,
                                    "typeID": 1030, "masteringType": 0, "speed": 1000000000}})
            if k % 20 == 0:
                objs.append({"type": "Notification", "id": ids.take(),
                             "name": "notify-%06d" % k,
                             "fields": {"mailServer": "10.0.1.25", "mailPort": 25,
                                        "mailTo": "ops-%d@example.lan" % k}})
            k += 1
    outages.sort(key=lambda r: (r[3], r[0]))
    return {"time": TIME, "objects": objs, "tables": {"18": outages}}


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--devices", type=int, required=True)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args(argv)
    if args.devices < 1:
        ap.error("--devices must be at least 1")
    # One write: dumping straight into the stream made a write call per token.
    sys.stdout.write(json.dumps(generate(args.devices, args.seed), separators=(",", ":")) + "\n")


if __name__ == "__main__":
    main()
