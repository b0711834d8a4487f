"""The map generator: its counts, the grid, links between distinct nodes of the map, parents
that name earlier devices only, the same file for the same seed; and the store it writes loads
into the server."""

import json
import os
import subprocess
import sys
import unittest

from testpeer.store import Store
from tests.common import ROOT

SCRIPT = os.path.join(ROOT, "data", "make_map.py")


def generate(*args):
    out = subprocess.run([sys.executable, SCRIPT] + [str(a) for a in args], capture_output=True, text=True,
                         check=True)
    return json.loads(out.stdout)


class MakeMapTest(unittest.TestCase):
    def test_counts_grid_links_and_parents(self):
        data = generate(50, 80, 7)
        objs = data["objects"]
        elements = [o for o in objs if o["type"] == "Network Map Element"]
        nodes = [o for o in elements if o["fields"]["type"] == 0]
        links = [o for o in elements if o["fields"]["type"] == 1]
        devices = {o["id"]: o for o in objs if o["type"] == "Device"}
        self.assertEqual((len(nodes), len(links), len(devices)), (50, 80, 50))
        self.assertEqual(len([o for o in objs if o["type"] == "Link"]), 80)
        places = {(n["fields"]["itemX"], n["fields"]["itemY"]) for n in nodes}
        self.assertEqual(len(places), 50)
        node_ids = {n["id"] for n in nodes}
        for link in links:
            f = link["fields"]
            self.assertIn(f["linkFrom"], node_ids)
            self.assertIn(f["linkTo"], node_ids)
            self.assertNotEqual(f["linkFrom"], f["linkTo"])
        with_parents = [d for d in devices.values() if d["fields"]["parentIDs"]]
        self.assertTrue(0 < len(with_parents) < 50)
        for d in with_parents:
            for p in d["fields"]["parentIDs"]:
                self.assertLess(p, d["id"])
                self.assertIn(p, devices)
        self.assertEqual(generate(50, 80, 7), data)
        self.assertNotEqual(generate(50, 80, 8), data)

    def test_the_store_loads(self):
        store = Store()
        store.load(generate(10, 12, 1))
        lst, obj = store.find(400000)
        self.assertIsNotNone(obj)

    def test_usage(self):
        out = subprocess.run([sys.executable, SCRIPT, "1"], capture_output=True, text=True)
        self.assertEqual(out.returncode, 2)


if __name__ == "__main__":
    unittest.main()
