"""The bandwidth test service: start, scripted polls (the last step
repeating), stop, the password check and its mask in the traffic log."""

import unittest

from testpeer import control
from tests.common import PeerTest, pc

B, U, S, QA, M = pc.B, pc.U, pc.S, pc.QA, pc.M
POLL, START, STOP = 1, 2, 3
ERROR_BRKPATH, ERROR_UNKNOWNID = 0xFE0002, 0xFE0004


class Bandwidth(PeerTest):
    def setUp(self):
        super().setUp()
        self.call(self.server.add_object, {"type": "Device", "id": 2001, "name": "edge-a",
                                           "fields": {"qendrova": True}})
        self.call(self.server.add_object, {"type": "Device", "id": 2002, "name": "edge-b",
                                           "fields": {"qendrova": True, "pwd": "pw-b9x", "addresses": ["10.9.0.2"]}})
        self.c = self.client()

    def request(self, cmd, fields, device=2001):
        return self.c.request([103, 78, device, 29], cmd, fields)

    def test_scripted_polls_and_stop(self):
        self.call(control.handle, self.server, {"op": "script", "job": "bandwidth", "device": 2001, "steps": [
            {"status": 0}, {"status": 5, "tx": [1000, 5000000000], "rx": []}, {"status": 8}]})
        r = self.request(START, {(U, 30): pc.ipv4("10.9.0.2"), (S, 34): "pw-b9x"})
        tid = r[(U, pc.ID)]
        polls = [self.request(POLL, {(U, pc.ID): tid}) for _ in range(4)]
        self.assertEqual([p.get((U, 20)) for p in polls], [0, 5, 8, 8])
        self.assertEqual(polls[1].get((QA, 1)), [1000, 5000000000])
        self.assertEqual(polls[1].get((QA, 11)), [])
        self.assertIsNone(polls[0].get((QA, 1)))
        self.assertFalse(pc.is_error(self.request(STOP, {(U, pc.ID): tid})))
        jobs = self.call(control.handle, self.server, {"op": "jobs"})["jobs"]
        self.assertEqual([(j["job"], j["device"], j["running"], j["polls"], j["password_ok"]) for j in jobs],
                         [("bandwidth", 2001, False, 4, True)])
        log = "\n".join(e.text for e in self.server.traffic.since())
        self.assertNotIn("pw-b9x", log)
        self.assertIn("'***'", log)

    def test_refusals(self):
        self.assertError(self.request(START, {(U, 30): 1}, device=1106), ERROR_BRKPATH)
        self.assertError(self.request(POLL, {(U, pc.ID): 99}), ERROR_UNKNOWNID)
        r = self.request(START, {(U, 30): pc.ipv4("10.9.0.2"), (S, 34): "wrong"})
        self.assertEqual(self.request(POLL, {(U, pc.ID): r[(U, pc.ID)]}).get((U, 20)), 5)
        jobs = self.call(control.handle, self.server, {"op": "jobs"})["jobs"]
        self.assertFalse(jobs[0]["password_ok"])


TORCH_PATH = [103, 78, 2001, 45, 5]
INTERVAL = 0xFE0011
# Field ids of the torch row type, by name.
ROW = {"ethProto": 8, "ipProto": 9, "vlan": 12, "src": 2, "dst": 5, "sport": 10, "dport": 11,
       "txBytes": 14, "rxBytes": 15, "txPackets": 16, "rxPackets": 17}


class Torch(PeerTest):
    def setUp(self):
        super().setUp()
        self.call(self.server.add_object, {"type": "Device", "id": 2001, "name": "edge-a",
                                           "fields": {"qendrova": True}})
        self.c = self.client()

    def rows(self, jid, filt=5):
        objs, replies = self.c.get_all(TORCH_PATH, filt=filt, single=jid)
        self.assertFalse(pc.is_error(replies[-1]))
        return sorted((o[(U, pc.ID)], {n: o.get((U, f)) for n, f in ROW.items() if (U, f) in o}) for o in objs)

    def test_start_polls_by_script_and_stop(self):
        self.call(control.handle, self.server, {"op": "script", "job": "torch", "device": 2001, "steps": [
            [{"ethProto": 2048, "ipProto": 6, "src": "10.0.0.1", "sport": 80, "txBytes": 1000},
             {"id": 7, "ethProto": 2054, "rxPackets": 3}],
            [{"id": 7, "ethProto": 2054, "rxPackets": 4}]]})
        r = self.c.request(TORCH_PATH, 1, {(U, 1): 12, (B, 107): True, (B, 108): False,
                                           (U, 2): pc.ipv4("10.0.0.0"), (U, INTERVAL): 10000})
        jid = r[(U, pc.ID)]
        self.assertFalse(pc.is_error(self.c.request(TORCH_PATH, pc.SUBSCRIBE, {})))
        first = self.rows(jid)
        self.assertEqual(first, [
            (1, {"ethProto": 2048, "ipProto": 6, "src": pc.ipv4("10.0.0.1"), "sport": 80, "txBytes": 1000}),
            (7, {"ethProto": 2054, "rxPackets": 3})])
        # The last step repeats; a filter without the row fields' bit leaves ids only.
        self.assertEqual(self.rows(jid), [(7, {"ethProto": 2054, "rxPackets": 4})])
        self.assertEqual(self.rows(jid), [(7, {"ethProto": 2054, "rxPackets": 4})])
        self.assertEqual(self.rows(jid, filt=1), [(7, {})])
        self.assertFalse(pc.is_error(self.c.request(TORCH_PATH, 2, {(U, pc.ID): jid})))
        jobs = self.call(control.handle, self.server, {"op": "jobs"})["jobs"]
        self.assertEqual([(j["job"], j["device"], j["running"], j["polls"]) for j in jobs],
                         [("torch", 2001, False, 4)])
        self.assertEqual(jobs[0]["fields"], {"1": 12, "107": True, "108": False,
                                             "2": pc.ipv4("10.0.0.0"), str(INTERVAL): 10000})

    def test_refusals(self):
        cases = [([103, 78, 1106, 45, 5], 1, {}, ERROR_BRKPATH),
                 (TORCH_PATH, pc.GETALL, {(U, pc.ID): 99}, ERROR_UNKNOWNID),
                 (TORCH_PATH, 2, {}, ERROR_UNKNOWNID)]
        for path, cmd, fields, err in cases:
            with self.subTest(path=path, cmd=cmd):
                self.assertError(self.c.request(path, cmd, fields), err)
        # Without a script a poll has no rows.
        jid = self.c.request(TORCH_PATH, 1, {})[(U, pc.ID)]
        self.assertEqual(self.rows(jid), [])


if __name__ == "__main__":
    unittest.main()
