"""A seeded generator of MIB trees for store files: N "Mib Node" objects
under one root, with dense names on most of them, a few modules, and the
type, access and status numbers the client names.

    python3 -m testpeer.mibs N [SEED] > store.json
"""

import json
import random
import sys

TYPES = [0, 1, 2, 3, 5, 6, 7, 8, 11, 20, 21, 22]
ACCESS = [0, 18, 19, 21, 48]
STATUS = [0, 23, 57, 39]
FIRST_ID = 0x50000


def make_mib(count, seed=1, modules=3):
    """Objects of a store file: `modules` Mib Modules and `count` Mib Nodes
    whose parents always come before them (node 0 is the root)."""
    rng = random.Random(seed)
    objects = []
    module_ids = [FIRST_ID + i for i in range(modules)]
    for i, mid in enumerate(module_ids):
        objects.append({"type": "Mib Module", "id": mid, "name": "MODULE-%d-MIB" % i,
                        "fields": {"importIDs": module_ids[:i]}})
    node_ids = [FIRST_ID + modules + i for i in range(count)]
    children = {nid: [] for nid in node_ids}
    parents = {}
    numbers = {}
    for i, nid in enumerate(node_ids):
        if i == 0:
            parents[nid] = 0xFFFFFFFF
            numbers[nid] = 1
            continue
        # A parent among the last few hundred nodes keeps the tree a few levels deep.
        parent = node_ids[rng.randrange(max(0, i - 300), i)]
        parents[nid] = parent
        numbers[nid] = len(children[parent]) + 1
        children[parent].append(nid)
    dense = {nid: ("node%d" % i if rng.random() < 0.9 or i == 0 else "") for i, nid in enumerate(node_ids)}
    for i, nid in enumerate(node_ids):
        # The dense parent: the nearest ancestor with a dense name.
        dense_parent = parents[nid]
        while dense_parent != 0xFFFFFFFF and not dense[dense_parent]:
            dense_parent = parents[dense_parent]
        fields = {
            "parentID": parents[nid],
            "childrenIDs": children[nid],
            "denseName": dense[nid],
            "denseParentID": dense_parent,
            "oid": numbers[nid],
            "moduleIDs": [module_ids[rng.randrange(modules)]] if modules else [],
            "type": rng.choice(TYPES),
            "access": rng.choice(ACCESS),
            "status": rng.choice(STATUS),
            "description": "generated node %d" % i,
        }
        objects.append({"type": "Mib Node", "id": nid, "name": "node%d" % i, "fields": fields})
    return objects


def main(argv):
    count = int(argv[1]) if len(argv) > 1 else 100
    seed = int(argv[2]) if len(argv) > 2 else 1
    json.dump({"objects": make_mib(count, seed)}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
