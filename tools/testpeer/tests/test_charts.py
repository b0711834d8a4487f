"""Chart value tables 69-72: the bySourceID query and its 64-bit arguments,
paging backwards through time, notices per source, the store file's rows,
generated rows and the faults."""

import math
import struct
import unittest

from tests.common import PeerTest, pc
from testpeer import charts, control

U, S, UA, R = pc.U, pc.S, pc.UA, pc.R
ROWS, COUNT, QUERY, ARGS = 0x1003F4, 0x1003F5, 0x1003F6, 0x1003F7
ERROR_NOTIMP, ERROR_MISSING = 0xFE0003, 0xFE0005
ADD, SET, REMOVE = 0xFE0005, 0xFE0003, 0xFE0006


def row(source, time, value):
    return struct.pack(">IId", source, time, value)


def split(data):
    return [struct.unpack(">IId", data[i:i + 16]) for i in range(0, len(data), 16)]


class ChartTables(PeerTest):
    def ctl(self, **req):
        return self.call(control.handle, self.server, req)

    def fetch(self, c, table, source, limit=1 << 32, query="bySourceID"):
        return c.request([103, table], pc.GETALL, {
            (S, QUERY): query,
            (UA, ARGS): [source & 0xFFFFFFFF, source >> 32, limit & 0xFFFFFFFF, limit >> 32]})

    def subscribe(self, c, table, source, handler):
        c.post([103, table], pc.SUBSCRIBE, {(S, QUERY): "bySourceID", (UA, pc.FROM): [handler],
                                            (UA, ARGS): [source, 0, 0, 1]})

    def test_pages_go_back_through_time_newest_first(self):
        self.ctl(op="chart_generate", source=5, table=69, start=1000, step=10, count=5000)
        self.ctl(op="chart_rows", table=69, action="add", rows=[[6, 1500, 1.5]])
        c = self.client()
        r = self.fetch(c, 69, 5)
        got = split(r[(R, ROWS)])
        self.assertEqual(r[(U, COUNT)], 3840)
        self.assertEqual(len(r[(R, ROWS)]), 61440)
        self.assertEqual([t for _, t, _ in got[:2]], [1000 + 4999 * 10, 1000 + 4998 * 10])
        self.assertTrue(all(s == 5 for s, _, _ in got))
        oldest = got[-1][1]
        r = self.fetch(c, 69, 5, oldest)
        rest = split(r[(R, ROWS)])
        self.assertEqual(len(rest), 5000 - 3840)
        self.assertEqual(rest[0][1], oldest - 10)
        self.assertEqual(rest[-1][1], 1000)
        self.assertAlmostEqual(rest[-1][2], charts.generated_value(0))
        self.assertEqual(split(self.fetch(c, 69, 6)[(R, ROWS)]), [(6, 1500, 1.5)])
        self.assertEqual(self.fetch(c, 69, 6, 1500)[(U, COUNT)], 0)
        self.assertEqual(self.fetch(c, 70, 5)[(U, COUNT)], 0)
        # A source beyond 32 bits names no rows.
        self.assertEqual(self.fetch(c, 69, 5 + (1 << 32))[(U, COUNT)], 0)
        self.assertError(self.fetch(c, 69, 5, query="other"), ERROR_NOTIMP)
        self.assertError(c.request([103, 69], pc.GETALL, {(S, QUERY): "bySourceID", (UA, ARGS): [5]}),
                         ERROR_MISSING)

    def test_store_rows_and_special_values(self):
        self.call(self.server.load_services, {"tables": {
            "70": [[7, 600, 1], [7, 0, "nan"], [7, 1200, "inf"], [7, 1800, "-inf"]],
            "18": [row(1, 2, 3)[:0].hex() or "00" * 24]}})
        c = self.client()
        got = split(self.fetch(c, 70, 7)[(R, ROWS)])
        self.assertEqual([t for _, t, _ in got], [1800, 1200, 600, 0])
        self.assertEqual(got[0][2], -math.inf)
        self.assertEqual(got[1][2], math.inf)
        self.assertTrue(math.isnan(got[3][2]))
        self.assertEqual(self.ctl(op="table_info", table=70)["rows"], 4)
        self.assertEqual(self.ctl(op="table_info", table=18)["rows"], 1)
        for bad in ([7, 0], [7, -1, 0], [7, 0, "many"], [7, 0, True]):
            with self.assertRaises(ValueError):
                self.call(self.server.load_services, {"tables": {"69": [bad]}})

    def test_notices_reach_the_sources_subscribers(self):
        c = self.client()
        self.subscribe(c, 69, 5, 1001)
        self.subscribe(c, 69, 6, 1002)
        self.assertFalse(pc.is_error(c.request([24, 2], pc.GET)))
        self.ctl(op="chart_rows", table=69, action="add", rows=[[5, 100, 1], [6, 100, 2], [5, 200, 3]])
        m = c.recv()
        self.assertEqual((m[(UA, pc.TO)], m[(U, pc.CMD)]), ([1001], ADD))
        self.assertEqual(split(m[(R, ROWS)]), [(5, 100, 1.0), (5, 200, 3.0)])
        m = c.recv()
        self.assertEqual((m[(UA, pc.TO)], split(m[(R, ROWS)])), ([1002], [(6, 100, 2.0)]))
        self.ctl(op="chart_rows", table=69, action="change", rows=[[6, 100, 9]])
        m = c.recv()
        self.assertEqual((m[(UA, pc.TO)], m[(U, pc.CMD)], split(m[(R, ROWS)])), ([1002], SET, [(6, 100, 9.0)]))
        self.ctl(op="chart_rows", table=69, action="remove", rows=[[5, 100, 0]])
        m = c.recv()
        self.assertEqual((m[(UA, pc.TO)], m[(U, pc.CMD)]), ([1001], REMOVE))
        self.assertEqual(split(self.fetch(c, 69, 5)[(R, ROWS)]), [(5, 200, 3.0)])
        # A reset goes to everybody.
        self.ctl(op="chart_rows", table=69, action="reset")
        self.assertEqual({c.recv()[(UA, pc.TO)][0], c.recv()[(UA, pc.TO)][0]}, {1001, 1002})
        self.assertEqual(self.fetch(c, 69, 5)[(U, COUNT)], 0)
        # After unsubscribing nothing comes.
        c.post([103, 69], pc.UNSUBSCRIBE, {(S, QUERY): "bySourceID", (UA, pc.FROM): [1002],
                                           (UA, ARGS): [6, 0, 0, 1]})
        self.assertFalse(pc.is_error(c.request([24, 2], pc.GET)))
        self.ctl(op="chart_rows", table=69, action="add", rows=[[6, 300, 1], [5, 300, 1]])
        self.assertEqual(c.recv()[(UA, pc.TO)], [1001])
        self.assertFalse(pc.is_error(c.request([24, 2], pc.GET)))
        self.assertEqual(c.queue, [])

    def test_faults(self):
        c = self.client()
        self.ctl(op="chart_rows", table=71, action="add", rows=[[5, 7200, 1], [5, 14400, 2], [5, 0, 0]])
        self.ctl(op="table_fault", table=71, unsorted=True)
        self.assertEqual([t for _, t, _ in split(self.fetch(c, 71, 5)[(R, ROWS)])], [0, 7200, 14400])
        self.ctl(op="table_fault", table=71, extra_bytes=3, count=9)
        r = self.fetch(c, 71, 5)
        self.assertEqual((r[(U, COUNT)], len(r[(R, ROWS)])), (9, 51))
        self.ctl(op="table_fault", table=71, notify_all=True)
        self.subscribe(c, 71, 6, 1003)
        self.assertFalse(pc.is_error(c.request([24, 2], pc.GET)))
        self.ctl(op="chart_rows", table=71, action="add", rows=[[5, 21600, 3]])
        self.assertEqual(split(c.recv()[(R, ROWS)]), [(5, 21600, 3.0)])
        with self.assertRaises(ValueError):
            self.ctl(op="table_fault", table=71, bogus=1)
        with self.assertRaises(ValueError):
            self.ctl(op="chart_rows", table=73, action="add", rows=[])
        with self.assertRaises(ValueError):
            self.ctl(op="chart_generate", source=1, table=69, count=1000001)
        with self.assertRaises(ValueError):
            self.ctl(op="chart_generate", source=1, table=69, start=0xFFFFFFF0, step=10, count=3)
        # Stale pages: the newest rows of a page but one again, and one row a second older than
        # the limit asked, for as many fetches as said.
        self.ctl(op="chart_generate", source=8, table=69, start=1000, step=10, count=5000)
        self.ctl(op="table_fault", table=69, stale_pages=2)
        for limit in (1 << 32, 2000):
            r = self.fetch(c, 69, 8, limit)
            got = split(r[(R, ROWS)])
            self.assertEqual((r[(U, COUNT)], len(got)), (3840, 3840))
            self.assertEqual([t for _, t, _ in got[:2]], [1000 + 4999 * 10, 1000 + 4998 * 10])
            self.assertEqual(got[-1][1], limit - 1)
        self.assertEqual(split(self.fetch(c, 69, 8, 1020)[(R, ROWS)])[0][1], 1010)
        self.ctl(op="table_fault", table=69)
        # The outage table keeps its own faults.
        self.ctl(op="table_fault", table=18, extra_bytes=1)
        self.assertEqual(self.server.tables[18].faults, {"extra_bytes": 1})

    def test_a_million_rows(self):
        self.assertEqual(self.ctl(op="chart_generate", source=9, table=69, start=0, step=1,
                                  count=1000000)["rows"], 1000000)
        c = self.client()
        r = self.fetch(c, 69, 9, 500000)
        got = split(r[(R, ROWS)])
        self.assertEqual((got[0][1], got[-1][1]), (499999, 499999 - 3839))


if __name__ == "__main__":
    unittest.main()
