"""Writes a store file with one network map of NODES device nodes on a grid, LINKS links between
random pairs of them and parent lists on about a third of the devices (each parent an earlier
device, so the parents form no cycle), for map tests and benchmarks. The same SEED gives the
same file.

usage: python3 make_map.py NODES LINKS SEED > map.json
"""

import json
import math
import random
import sys

MAP_ID = 1040
DEVICE_BASE = 100000
ELEMENT_BASE = 400000
LINK_BASE = 800000
SPACING = 60


def make(nodes, links, seed):
    rng = random.Random(seed)
    objs = []

    def obj(type_name, oid, name, **fields):
        objs.append({"type": type_name, "id": oid, "name": name, "fields": fields})

    obj("Server Configuration", 1000, "config", version=1, mapBackgroundColor="0xFFFFFF")
    obj("Device Type", 1010, "Router")
    obj("Device Type", 1011, "Host")
    obj("Link Type", 1030, "Ethernet", style=0, thickness=2)
    obj("Link Type", 1031, "Wireless", style=1, thickness=1)
    obj("Network Map", MAP_ID, "Generated", type="Network Map Element", defaultZoom=100)
    columns = max(1, int(math.ceil(math.sqrt(nodes * 16 / 9))))
    for i in range(nodes):
        parents = []
        if i > 0 and rng.random() < 1 / 3:
            parents = [DEVICE_BASE + rng.randrange(i)]
        obj("Device", DEVICE_BASE + i, "dev-%d" % i, addresses=["10.%d.%d.%d" % (i >> 16, (i >> 8) & 255, i & 255)],
            typeID=1010 if i % 10 == 0 else 1011, netMapIDs=[MAP_ID], netMapElementIDs=[ELEMENT_BASE + i],
            parentIDs=parents, status=1 + rng.randrange(4))
        obj("Network Map Element", ELEMENT_BASE + i, "e-dev-%d" % i, mapID=MAP_ID, type=0, itemType=0,
            itemID=DEVICE_BASE + i, itemX=SPACING // 2 + SPACING * (i % columns),
            itemY=SPACING // 2 + SPACING * (i // columns))
    for k in range(links if nodes > 1 else 0):
        a = rng.randrange(nodes)
        b = rng.randrange(nodes - 1)
        b += b >= a
        eid = ELEMENT_BASE + nodes + k
        obj("Network Map Element", eid, "l-%d" % k, mapID=MAP_ID, type=1, linkFrom=ELEMENT_BASE + a,
            linkTo=ELEMENT_BASE + b, linkID=LINK_BASE + k, linkUsage=rng.randrange(101))
        obj("Link", LINK_BASE + k, "link %d" % k, netMapID=MAP_ID, netMapElementID=eid,
            typeID=1030 if k % 4 else 1031)
    return {"objects": objs}


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        sys.exit(2)
    nodes, links, seed = (int(v) for v in sys.argv[1:])
    json.dump(make(nodes, links, seed), sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
