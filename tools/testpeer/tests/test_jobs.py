"""The bandwidth test service: start, scripted polls (the last step
repeating), stop, the password check and its mask in the traffic log."""

import unittest

from testpeer import control
from tests.common import PeerTest, pc

U, S, QA = pc.U, pc.S, pc.QA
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


if __name__ == "__main__":
    unittest.main()
