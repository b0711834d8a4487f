"""The large-store generator: a store the server loads, whose references all resolve."""

import collections
import importlib.util
import os
import unittest

from tests.common import ROOT
from testpeer.store import Store

_spec = importlib.util.spec_from_file_location(
    "make_store", os.path.join(ROOT, "data", "make_store.py"))
make_store = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(make_store)

# The fields of each type that name other objects.
REFERENCES = {
    "Server Configuration": {"snmpProfileID"},
    "Device": {"typeID", "snmpProfileID", "netMapIDs", "netMapElementIDs"},
    "Service": {"deviceID", "probeID"},
    "Network": {"netMapID", "netMapElementID"},
    "Network Map Element": {"mapID", "itemID", "linkFrom", "linkTo", "linkID"},
    "Link": {"netMapID", "netMapElementID", "typeID"},
    "Panel": {"topElementID"},
    "Panel Element": {"panelID", "objID"},
}


class MakeStore(unittest.TestCase):
    def setUp(self):
        self.data = make_store.generate(230, seed=7, map_nodes=50)

    def test_every_reference_resolves_and_names_are_unique(self):
        objs = self.data["objects"]
        ids = {o["id"] for o in objs}
        self.assertEqual(len(ids), len(objs))
        names = collections.Counter(o["name"] for o in objs)
        self.assertEqual([n for n, c in names.items() if c > 1], [])
        checked = 0
        for o in objs:
            for fname, value in o["fields"].items():
                if fname not in REFERENCES.get(o["type"], ()):
                    continue
                for v in value if isinstance(value, list) else [value]:
                    if v not in (0, -1, 0xFFFFFFFF):
                        checked += 1
                        if v not in ids:
                            self.fail("%s %d: %s names %d" % (o["type"], o["id"], fname, v))
        self.assertGreater(checked, 230 * 4)
        maps = {o["id"] for o in self.data["objects"] if o["type"] == "Network Map"}
        for row in self.data["tables"]["18"]:
            service, device, map_id, _, status, _ = row
            self.assertIn(service, ids)
            self.assertIn(device, ids)
            self.assertIn(map_id, maps)
            self.assertIn(status, (0, 1))

    def test_maps_hold_at_most_their_nodes_in_the_sample_proportions(self):
        by_type = collections.defaultdict(list)
        for o in self.data["objects"]:
            by_type[o["type"]].append(o)
        self.assertEqual(len(by_type["Device"]), 230)
        self.assertEqual(len(by_type["Network Map"]), 5)
        nodes = collections.Counter(e["fields"]["mapID"] for e in by_type["Network Map Element"]
                                    if e["fields"]["type"] == 0 and e["fields"]["itemType"] == 0)
        self.assertEqual(sorted(nodes.values()), [30, 50, 50, 50, 50])
        self.assertEqual(len(by_type["Link"]), 230)
        # Two services for each server (eight of every twenty devices), one for the rest.
        servers = sum(1 for k in range(230) if 2 <= k % 20 < 10)
        self.assertEqual(len(by_type["Service"]), 230 + servers)
        self.assertEqual(len(by_type["Notification"]), 12)
        self.assertIn(1040, {m["id"] for m in by_type["Network Map"]})

    def test_the_server_loads_it_and_the_seed_decides(self):
        store = Store()
        store.load(self.data)
        devices = store.lists[15].objects
        self.assertEqual(len(devices), 230)
        self.assertEqual(make_store.generate(230, seed=7, map_nodes=50), self.data)
        self.assertNotEqual(make_store.generate(230, seed=8, map_nodes=50)["tables"],
                            self.data["tables"])


if __name__ == "__main__":
    unittest.main()
