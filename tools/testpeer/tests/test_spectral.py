"""The spectral scan service: start, poll and stop on a router-system device's
interface, scripted scans (faults as data, stall, error, repeat), generated
scans, and the log."""

import unittest

from testpeer import control
from tests.common import PeerTest, pc

U, Q, R, UA, MA = pc.U, pc.Q, pc.R, pc.UA, pc.MA
DEVICE = 2001
PATH = [103, 78, DEVICE, 88, 18]
ERROR_BRKPATH, ERROR_FAILED = 0xFE0002, 0xFE0006


def signed(raw):
    return [b - 256 if b > 127 else b for b in raw]


class Spectral(PeerTest):
    def setUp(self):
        super().setUp()
        self.call(self.server.add_object, {"type": "Device", "id": DEVICE, "name": "edge-r",
                                           "fields": {"qendrova": True}})
        self.call(self.server.add_object, {"type": "Device", "id": 2002, "name": "plain"})

    def control(self, **req):
        return self.call(control.handle, self.server, req)

    def test_start_poll_stop_with_scripted_scans(self):
        self.control(op="spectral", per_poll=2, then="error", scans=[
            {"time_us": 1000000, "from": 2400, "to": 2500, "max": [-50, 127, -120], "avg": [-60, 127, -128],
             "interferers": [[3, 70, 2400000, 2401000]]},
            {"time_us": 5000000000, "from": 5150, "to": 5850, "max": [-40], "avg": []},
            {"time_us": 900000, "from": 2500, "to": 2500, "max": [-30], "avg": [-31],
             "interferer_arrays": [[1, 2], [5], [1, 2], [3, 4]]},
        ])
        c = self.client()
        r = c.request(PATH, 1, {(U, pc.ID): 7, (U, 7): 0, (U, 5): 2400, (U, 6): 2500, (U, 17): 250})
        self.assertFalse(pc.is_error(r))
        first = c.request(PATH, 6, {(U, pc.ID): 7})
        scans = first.get((MA, pc.OBJS))
        self.assertEqual(len(scans), 2)
        self.assertEqual(scans[0][(Q, 12)], 1000000)
        self.assertEqual(signed(scans[0][(R, 11)]), [-50, 127, -120])
        self.assertEqual(signed(scans[0][(R, 10)]), [-60, 127, -128])
        self.assertEqual((scans[0][(U, 5)], scans[0][(U, 6)]), (2400, 2500))
        self.assertEqual(scans[0][(UA, 13)], [3])
        self.assertEqual(scans[0][(UA, 16)], [2401000])
        self.assertEqual(scans[1][(Q, 12)], 5000000000)
        self.assertEqual(scans[1][(R, 10)], b"")
        second = c.request(PATH, 6, {(U, pc.ID): 7})
        odd = second.get((MA, pc.OBJS))[0]
        self.assertEqual(odd[(UA, 14)], [5])   # unequal arrays sent as given
        self.assertEqual(odd[(U, 6)], 2500)
        self.assertTrue(pc.is_error(c.request(PATH, 6, {(U, pc.ID): 7})))
        self.assertFalse(pc.is_error(c.request(PATH, 2, {(U, pc.ID): 7})))
        log = self.control(op="spectral_log")
        self.assertEqual(log["starts"], [[DEVICE, 7, 0, 2400, 2500, 250]])
        self.assertEqual((log["polls"], log["stops"], log["scans"]), (3, 1, 3))

    def test_repeat_moves_times_on(self):
        self.control(op="spectral", then="repeat", scans=[
            {"time_us": 100, "max": [-50]}, {"time_us": 200, "max": [-51]}])
        c = self.client()
        times = [c.request(PATH, 6, {(U, pc.ID): 7})[(MA, pc.OBJS)][0][(Q, 12)] for _ in range(4)]
        self.assertEqual(times, [100, 200, 100200, 100300])

    def test_generated_scans_carry_their_carriers(self):
        self.control(op="spectral", generate={"bins": 40, "rate": 50, "noise": -95,
                                              "carriers": [[20, 4, -30]], "seed": 3})
        c = self.client()
        got = []
        while len(got) < 3:
            r = c.request(PATH, 6, {(U, pc.ID): 7})
            got += r.get((MA, pc.OBJS), [])
        for s in got:
            mx = signed(s[(R, 11)])
            self.assertEqual(len(mx), 40)
            self.assertGreaterEqual(max(mx), -32)
            self.assertLessEqual(mx[0], -92)
        self.assertLess(got[0][(Q, 12)], got[1][(Q, 12)])

    def test_only_router_system_devices(self):
        c = self.client()
        for device in (2002, 9999):
            r = c.request([103, 78, device, 88, 18], 6, {(U, pc.ID): 7})
            self.assertEqual(r.get((U, pc.ERRNO)), ERROR_BRKPATH)


if __name__ == "__main__":
    unittest.main()
