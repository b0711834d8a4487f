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
        # 1040 is the map itself, 1100 a device: objects, but no map elements.
        for element in (0, 12345, 0xFFFFFFFF, 1040, 1100):
            self.assertError(self.expand(c, element), ERROR_UNKNOWNID)

    def test_every_element_gets_a_text_expanded_from_what_it_shows(self):
        c = self.client()
        add = lambda obj: self.call(control.handle, self.server, {"op": "add", "object": obj})["id"]
        submap = add({"type": "Network Map", "name": "Branch", "fields": {"type": "Network Map Element"}})
        self.call(control.handle, self.server, {"op": "set", "id": 1104, "fields": {"fields": {
            "status": 3, "netMapIDs": [submap], "macs": "02a0b1c2d3e4"}}})
        on_map = {"mapID": 1040, "type": 0, "itemX": 10, "itemY": 10}
        submap_item = add({"type": "Network Map Element", "list": 1040, "fields": dict(on_map, itemType=2,
                                                                                         itemID=submap)})
        static_item = add({"type": "Network Map Element", "list": 1040, "name": "rack",
                           "fields": dict(on_map, itemType=3, label="Rack 7 [Device.Name]")})
        gone = add({"type": "Device", "name": "gone", "fields": {"addresses": ["10.0.9.9"]}})
        gone_item = add({"type": "Network Map Element", "list": 1040, "fields": dict(on_map, itemType=0,
                                                                                       itemID=gone)})
        self.call(control.handle, self.server, {"op": "remove", "id": gone})
        cases = [
            # gw: its name, type, address, status and services, and its note.
            (1303, "Device gw (Router)\r\nIP: 10.0.0.1\r\nMAC: \r\nStatus: up\r\nServices: ping up\r\n"
                   "Notes:\r\nsample Note"),
            # srv-1, changed on the server: the text follows.
            (1307, "Device srv-1 (Server)\r\nIP: 10.0.1.11\r\nMAC: 02:A0:B1:C2:D3:E4\r\nStatus: down\r\n"
                   "Services: ping up, http up\r\nNotes:\r\n"),
            (1301, "Network Servers\r\nSubnets: 10.0.1.0/24\r\nNotes:\r\n"),
            (submap_item, "Network Map Branch\r\nUp: \r\nPartially down: \r\nDown: srv-1\r\nAcked: \r\n"
                          "Unknown: \r\nNotes:\r\n"),
            (static_item, "Rack 7 [Device.Name]"),
            (1323, "Link link gw\r\ngw - LAN"),
            # An item whose device is gone: its values are unknown.
            (gone_item, "Device ? (?)\r\nIP: ?\r\nMAC: ?\r\nNotes:\r\n?"),
        ]
        for element, text in cases:
            self.assertEqual(self.expand(c, element)[(pc.S, pc.NAME)], text, element)
        # The configuration's template is the one expanded.
        self.call(control.handle, self.server, {"op": "set", "id": 1000, "fields": {"fields": {
            "mapDeviceTooltip": "[Device.Name] is [Device.Status] at [Device.FirstAddress][snmp_name()]"}}})
        self.assertEqual(self.expand(c, 1307)[(pc.S, pc.NAME)], "srv-1 is down at 10.0.1.11")
        # A text set for the element wins over the expansion.
        self.call(control.handle, self.server, {"op": "tooltip", "element": 1307, "text": "fixed"})
        self.assertEqual(self.expand(c, 1307)[(pc.S, pc.NAME)], "fixed")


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
