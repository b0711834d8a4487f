"""The map element tooltip service and the MIB tree generator."""

import unittest

from tests.common import PeerTest, pc
from testpeer import control, mibs
from testpeer.store import Store

TOOLTIP = [103, 74]
ERROR_UNKNOWNID = 0xFE0004


class Tooltips(PeerTest):
    def expand(self, c, element):
        return c.request(TOOLTIP, 20, {(pc.U, pc.ID): element})

    def test_texts_from_the_store_file_and_the_control_channel(self):
        self.call(self.server.load_services, {"tooltips": {"77": "from the store"}})
        c = self.client()
        cases = [
            (77, "from the store"),
        ]
        for element, text in cases:
            self.assertEqual(self.expand(c, element)[(pc.S, pc.NAME)], text)
        self.call(control.handle, self.server, {"op": "tooltip", "element": 78, "text": "line 1\r\nline 2"})
        self.assertEqual(self.expand(c, 78)[(pc.S, pc.NAME)], "line 1\r\nline 2")
        # An error number instead of a text: an error reply with it.
        self.call(control.handle, self.server, {"op": "tooltip", "element": 77, "errno": 0xFE0006})
        self.assertError(self.expand(c, 77), 0xFE0006)

    def test_unknown_elements_are_refused(self):
        c = self.client()
        for element in (0, 12345, 0xFFFFFFFF):
            self.assertError(self.expand(c, element), ERROR_UNKNOWNID)


class MibGenerator(unittest.TestCase):
    def test_seeded_trees_load_and_end_at_the_root(self):
        for count, seed in ((1, 1), (50, 2), (2000, 3)):
            objects = mibs.make_mib(count, seed)
            self.assertEqual(objects, mibs.make_mib(count, seed), "same seed, same tree")
            nodes = {o["id"]: o["fields"] for o in objects if o["type"] == "Mib Node"}
            self.assertEqual(len(nodes), count)
            for nid, fields in nodes.items():
                seen, at = set(), nid
                while at != 0xFFFFFFFF:
                    self.assertNotIn(at, seen)
                    seen.add(at)
                    at = nodes[at]["parentID"]
                for child in fields["childrenIDs"]:
                    self.assertEqual(nodes[child]["parentID"], nid)
            store = Store()
            store.load({"objects": objects})
            self.assertEqual(len(store.lists[53].order), count)


if __name__ == "__main__":
    unittest.main()
