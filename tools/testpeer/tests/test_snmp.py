"""SNMP get and the address name lookups, directly and through an agent,
with the deliberately wrong answers the client's bad-input tests use."""

import unittest

from tests.common import PeerTest, pc

U, S, UA, SA, MA = pc.U, pc.S, pc.UA, pc.SA, pc.MA
ERROR_BRKPATH, ERROR_TIMEOUT = 0xFE0002, 0xFE000D
SYS_NAME = [1, 3, 6, 1, 2, 1, 1, 5, 0]


def get(c, path, addr, community, oids):
    return c.request(path, None, {
        (MA, 104): [{(UA, 1): o} for o in oids],
        (U, 101): pc.ipv4(addr), (U, 100): 1, (S, 5): community})


class ThroughAgents(PeerTest):
    def test_known_agent_routes_every_service_and_unknown_one_breaks(self):
        self.call(self.server.add_object, {"type": "Agent", "id": 7, "name": "branch"})
        c = self.client()
        gw = pc.ipv4("10.0.0.1")
        r = get(c, [103, 78, 7, 34, 2], "10.0.0.1", "public", [SYS_NAME])
        self.assertEqual(r[(MA, 104)][0][(S, 5)], "gw")
        self.assertEqual(c.request([103, 78, 7, 14], 4, {(U, 4): gw})[(SA, 5)], ["gw.example.lan"])
        self.assertEqual(c.request([103, 78, 7, 104], 3, {(U, 3): gw})[(S, pc.NAME)], "gw")
        self.assertError(get(c, [103, 78, 8, 34, 2], "10.0.0.1", "public", [SYS_NAME]), ERROR_BRKPATH)
        self.assertError(c.request([103, 78, 8, 14], 4, {(U, 4): gw}), ERROR_BRKPATH)


class Answers(PeerTest):
    def test_resolver_names_apply_to_every_address_of_the_device(self):
        self.call(self.server.add_object, {"type": "Device", "name": "edge", "fields": {
            "addresses": ["10.5.0.1", "10.6.0.1"], "dnsNames": ["edge.example.lan", "edge-b.example.lan"]}})
        c = self.client()
        r = c.request([14], 4, {(U, 4): pc.ipv4("10.6.0.1")})
        self.assertEqual(r[(SA, 5)], ["edge.example.lan", "edge-b.example.lan"])
        self.assertEqual(r[(UA, 6)], [pc.ipv4("10.5.0.1"), pc.ipv4("10.6.0.1")])

    def test_device_on_the_servers_default_profile_answers(self):
        self.call(self.server.add_object, {"type": "Device", "name": "dflt", "fields": {
            "addresses": ["10.7.0.1"], "snmpProfileID": -1}})
        c = self.client()
        r = get(c, [34, 2], "10.7.0.1", "public", [SYS_NAME])
        self.assertEqual(r[(MA, 104)][0][(S, 5)], "dflt")

    def test_canned_wrong_tags_and_missing_variables(self):
        self.call(self.server.load_services, {"snmp": {"10.0.0.1": {"values": {
            "1.3.6.1.2.1.1.5.0": {"tag": 2, "int": 9},
            "1.3.6.1.2.1.1.1.0": {"missing": True}}}}})
        c = self.client()
        r = get(c, [34, 2], "10.0.0.1", "public", [SYS_NAME])
        self.assertEqual((r[(MA, 104)][0][(U, 2)], r[(MA, 104)][0][(U, 3)]), (2, 9))
        r = get(c, [34, 2], "10.0.0.1", "public", [[1, 3, 6, 1, 2, 1, 1, 1, 0]])
        self.assertEqual(r[(MA, 104)], [])
        self.assertError(get(c, [34, 2], "10.0.0.1", "wrong", [SYS_NAME]), ERROR_TIMEOUT)


if __name__ == "__main__":
    unittest.main()
