"""The probe service of traceroute and ping: answers per TTL along a route
set as data, lost probes, unreached targets, and the agent paths."""

import unittest

from testpeer import control
from tests.common import PeerTest, pc

U, S = pc.U, pc.S
PROBE = 0x70001
ERROR_BRKPATH, ERROR_TIMEOUT = 0xFE0002, 0xFE000D
TARGET = "10.0.1.13"


def probe(c, ttl, path=(22,), target=TARGET, size=64):
    return c.request(list(path), PROBE, {(U, 1): pc.ipv4(target), (U, 2): 1000, (U, 3): size, (U, 5): ttl})


def answer(r):
    """(address, status) of a reply, or ("error", errno) for an error reply."""
    if pc.is_error(r):
        return ("error", r.get((U, pc.ERRNO)))
    return (r.get((U, 1)), r.get((S, 14), ""))


class Routes(PeerTest):
    def route(self, **req):
        self.call(control.handle, self.server, dict(op="route", target=TARGET, **req))

    def test_hops_then_target_along_a_route(self):
        self.route(hops=["10.0.0.1", None, "10.0.0.2"], reach=True, rtt_ms=3)
        c = self.client()
        rows = [answer(probe(c, t)) for t in range(1, 6)]
        self.assertEqual(rows, [
            (pc.ipv4("10.0.0.1"), "TTL exceeded"),
            (0, "timeout"),
            (pc.ipv4("10.0.0.2"), "TTL exceeded"),
            (pc.ipv4(TARGET), ""),
            (pc.ipv4(TARGET), ""),
        ])
        r = probe(c, 9, size=100)
        self.assertEqual((r.get((U, 4)), r.get((U, 3))), (3, 100))

    def test_unreached_target_and_lost_probes(self):
        self.route(hops=["10.0.0.1"], reach=False, lose=[2, 4])
        c = self.client()
        rows = [answer(probe(c, t)) for t in (1, 1, 2, 2, 2)]
        self.assertEqual(rows, [
            (pc.ipv4("10.0.0.1"), "TTL exceeded"),
            ("error", ERROR_TIMEOUT),
            (0, "timeout"),
            ("error", ERROR_TIMEOUT),
            (0, "timeout"),
        ])

    def test_without_route_the_target_answers_at_once(self):
        c = self.client()
        self.assertEqual(answer(probe(c, 1, target="192.0.2.7")), (pc.ipv4("192.0.2.7"), ""))
        self.assertTrue(pc.is_error(c.request([22], PROBE, {(U, 5): 1})))

    def test_agent_paths(self):
        self.call(self.server.add_object, {"type": "Agent", "id": 7, "name": "branch"})
        self.call(self.server.add_object, {"type": "Device", "id": 2001, "name": "edge-r",
                                           "fields": {"qendrova": True}})
        c = self.client()
        for agent in (7, 2001):
            self.assertEqual(answer(probe(c, 1, path=(103, 78, agent, 22))), (pc.ipv4(TARGET), ""))
        # A plain device and an unknown id relay nothing.
        for agent in (1106, 9999):
            self.assertError(probe(c, 1, path=(103, 78, agent, 22)), ERROR_BRKPATH)


if __name__ == "__main__":
    unittest.main()
