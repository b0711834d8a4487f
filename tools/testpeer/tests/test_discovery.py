"""Discovery: command 32 on the map list starts a scan per range as a
"Discover Info" of the map; the control channel moves the scans, places the
store file's discover devices of a finished range on the map and answers the
requests by field name; an unknown map is refused."""

import unittest

from testpeer import consts, control, discovery
from tests.common import PeerTest, pc

U, S, UA, B = pc.U, pc.S, pc.UA, pc.B
MAPS, INFOS = [103, 10], [103, 11]
SCAN_NETWORKS, HOPS, NET_MAP_ID, SCANNING, SCAN_STRING, SCAN_PROGRESS = (
    0x106590, 0x106593, 0x106598, 0x1065AA, 0x1065AB, 0x1065AC)
ITEM_ID = 0x105DC4
MAP = 1040
ELEMENTS, MAP_ID = [103, 74], 0x105DC0


class Discovery(PeerTest):
    def setUp(self):
        super().setUp()
        discovery.load(self.server, {"discovered": [
            {"type": "Device", "name": "found-1", "fields": {"addresses": ["192.168.1.20"]}},
            {"type": "Device", "name": "found-2", "fields": {"addresses": ["192.168.1.30"]}},
            {"type": "Device", "name": "far", "fields": {"addresses": ["172.16.0.1"]}}]})

    def control(self, req):
        return self.call(control.handle, self.server, req)

    def discover(self, c, map_id, ranges):
        return c.request(MAPS, 32, {(U, pc.ID): map_id, (UA, SCAN_NETWORKS): ranges, (U, HOPS): 3})

    def infos(self, c):
        rows = c.get_all(INFOS)[0]
        return {r[(S, SCAN_STRING)]: r for r in rows if "-" in r.get((S, SCAN_STRING), "")}

    def test_scans_per_range_progress_and_found_devices(self):
        c = self.client()
        ranges = [pc.ipv4("192.168.1.0"), pc.ipv4("192.168.1.255"),
                  pc.ipv4("10.9.0.0"), pc.ipv4("10.9.0.3"), pc.ipv4("10.1.1.1")]
        self.assertFalse(pc.is_error(self.discover(c, MAP, ranges)))
        answer = self.control({"op": "scans"})
        self.assertEqual(len(answer["requests"]), 1)
        request = answer["requests"][0]
        self.assertEqual(request["map"], MAP)
        self.assertEqual(request["fields"]["hops"], 3)
        self.assertEqual(request["fields"]["scanNetworks"][:2], ["192.168.1.0", "192.168.1.255"])
        # The maskless last address is no range.
        self.assertEqual([(s["range"], s["progress"], s["scanning"]) for s in answer["scans"]],
                         [("192.168.1.0-192.168.1.255", 0, True), ("10.9.0.0-10.9.0.3", 0, True)])
        infos = self.infos(c)
        self.assertEqual(sorted(infos), ["10.9.0.0-10.9.0.3", "192.168.1.0-192.168.1.255"])
        for row in infos.values():
            self.assertEqual((row[(U, NET_MAP_ID)], row[(B, SCANNING)], row[(U, SCAN_PROGRESS)]),
                             (MAP, True, 0))
        def on_map():
            return [e for e in c.get_all(ELEMENTS)[0] if e.get((U, MAP_ID)) == MAP]
        elements = len(on_map())
        self.control({"op": "scan", "progress": 40})
        self.assertEqual({k: r[(U, SCAN_PROGRESS)] for k, r in self.infos(c).items()},
                         {"10.9.0.0-10.9.0.3": 40, "192.168.1.0-192.168.1.255": 40})
        self.assertEqual(len(on_map()), elements)
        self.control({"op": "scan", "progress": 100})
        self.assertTrue(all(not r[(B, SCANNING)] for r in self.infos(c).values()))
        names = {d[(S, pc.NAME)]: d[(U, pc.ID)] for d in c.get_all([103, 15])[0]}
        self.assertIn("found-1", names)
        self.assertIn("found-2", names)
        self.assertNotIn("far", names, "outside every range")
        placed = {e.get((U, ITEM_ID)) for e in on_map()}
        self.assertTrue({names["found-1"], names["found-2"]} <= placed)
        self.assertEqual(len(on_map()), elements + 2)
        # Ended scans move no more.
        self.assertEqual(self.control({"op": "scan", "progress": 50}), {"moved": 0})

    def test_unknown_map_and_bad_progress(self):
        c = self.client()
        self.assertError(self.discover(c, 987654, [1, 2]), consts.ERROR_UNKNOWNID)
        self.assertEqual(self.control({"op": "scans"}), {"requests": [], "scans": []})
        for bad in (101, -1, "50", True):
            with self.assertRaises(ValueError):
                self.control({"op": "scan", "progress": bad})


if __name__ == "__main__":
    unittest.main()
