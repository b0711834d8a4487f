"""Database tables: named queries, page faults, silent status fields."""

import struct
import unittest

from tests.common import PeerTest, pc
from testpeer import control

U, S, UA, R = pc.U, pc.S, pc.UA, pc.R
ROWS, COUNT, QUERY, ARGS = 0x1003F4, 0x1003F5, 0x1003F6, 0x1003F7
ERROR_NOTIMP, ERROR_MISSING = 0xFE0003, 0xFE0005
STATS_TX = 0x101011


def row(*cols):
    return struct.pack(">6I", *cols)


class Tables(PeerTest):
    def ctl(self, **req):
        return self.call(control.handle, self.server, req)

    def fetch(self, c, query, args):
        return c.request([103, 18], pc.GETALL, {(S, QUERY): query, (UA, ARGS): args})

    def test_queries_select_rows(self):
        rows = [row(1100 + i % 2, 0, i, 7, 0, 0) for i in range(5)]
        self.call(self.server.load_services, {"tables": {"18": [r.hex() for r in rows]}})
        c = self.client()
        r = self.fetch(c, "outages", [1])
        self.assertEqual((r[(U, COUNT)], r[(R, ROWS)]), (4, b"".join(rows[1:])))
        r = self.fetch(c, "outages of object", [0, 1101])
        self.assertEqual((r[(U, COUNT)], r[(R, ROWS)]), (2, rows[1] + rows[3]))
        r = self.fetch(c, "outages of object", [1, 1100])
        self.assertEqual(r[(R, ROWS)], rows[2] + rows[4])
        self.assertError(self.fetch(c, "outages of object", [0]), ERROR_MISSING)
        self.assertError(self.fetch(c, "select * from outages", [0]), ERROR_NOTIMP)
        self.assertEqual(self.ctl(op="table_info", table=18), {"rows": 5, "fetches": 5})

    def test_page_faults(self):
        self.call(self.server.load_services, {"tables": {"18": [row(1, 2, 3, 4, 5, 6).hex()]}})
        c = self.client()
        self.ctl(op="table_fault", table=18, extra_bytes=5, count=2560)
        r = self.fetch(c, "outages", [0])
        self.assertEqual((r[(U, COUNT)], r[(R, ROWS)]), (2560, row(1, 2, 3, 4, 5, 6) + bytes(5)))
        self.ctl(op="table_fault", table=18)
        self.assertEqual(self.fetch(c, "outages", [0])[(U, COUNT)], 1)
        with self.assertRaises(ValueError):
            self.ctl(op="table_fault", table=18, bogus=1)

    def test_page_offsets(self):
        # Rows newest first by time: (service 1, time 10 + i).
        rows = [row(1, 0, 0, 10 + i, 0, 0) for i in range(5)]
        self.call(self.server.load_services, {"tables": {"18": [r.hex() for r in rows]}})
        c = self.client()
        self.ctl(op="table_fault", table=18, page_offsets=[1, 0, 3])
        times = lambda args: [r[3] for r in self.page(c, "byTime", args)]
        # Whatever the cursor, each listed fetch starts at its offset; then the cursor counts.
        self.assertEqual(times([1, 0, 12, 0]), [13, 12, 11, 10])
        self.assertEqual(times([1, 0, 12, 0]), [14, 13, 12, 11, 10])
        self.assertEqual(times([0xFFFFFFFF, 0, 2147483647, 0]), [11, 10])
        self.assertEqual(times([1, 0, 12, 0]), [11, 10])
        with self.assertRaises(ValueError):
            self.ctl(op="table_fault", table=18, page_offsets=[-1])

    def page(self, c, query, args):
        r = self.fetch(c, query, args)
        data = r[(R, ROWS)]
        self.assertEqual(len(data), 24 * r[(U, COUNT)])
        return [struct.unpack_from(">6I", data, i) for i in range(0, len(data), 24)]

    def test_outage_queries_page_by_cursor(self):
        # (service, device, map, time, status, duration); two services share time 500.
        table = [(1, 10, 100, 300, 0, 5), (2, 10, 100, 500, 1, 0), (3, 11, 100, 500, 0, 7),
                 (1, 11, 101, 700, 0, 9), (2, 10, 101, 900, 0, 1)]
        self.call(self.server.load_services, {"tables": {"18": [row(*r).hex() for r in table]}})
        c = self.client()
        top, none = 2147483647, 0xFFFFFFFF
        cases = [
            # query, arguments, rows by index into the table
            ("byTime", [none, 0, top, 0], [4, 3, 2, 1, 0]),
            ("byTime", [3, 0, 500, 0], [1, 0]),  # strictly after (service 3, time 500)
            ("byTime", [2, 0, 500, 0], [0]),
            ("byServiceIDAndTime", [2, 0, top, 0], [4, 1]),
            ("byServiceIDAndTime", [2, 0, 900, 0], [1]),
            ("byDeviceIDAndTime", [10, 0, none, top], [4, 1, 0]),
            ("byDeviceIDAndTime", [11, 0, 1, 700], [2]),
            ("byMapIDAndTime", [100, 0, none, top], [2, 1, 0]),
            ("byMapIDAndTime", [100, 0, 3, 500], [1, 0]),
            ("byMapIDAndTime", [102, 0, none, top], []),
        ]
        for query, args, want in cases:
            with self.subTest(query=query, args=args):
                self.assertEqual(self.page(c, query, args), [table[i] for i in want])
        self.assertError(self.fetch(c, "byTime", [1, 0]), ERROR_MISSING)

    def test_full_pages_continue_after_their_last_row(self):
        rows = [row(i % 7, 1, 1, 1000 + i // 3, 0, 0) for i in range(3000)]
        self.call(self.server.load_services, {"tables": {"18": [r.hex() for r in rows]}})
        c = self.client()
        first = self.page(c, "byTime", [0xFFFFFFFF, 0, 2147483647, 0])
        self.assertEqual(len(first), 2560)
        last = first[-1]
        second = self.page(c, "byTime", [last[0], 0, last[3], 0])
        self.assertEqual(len(first) + len(second), 3000)
        keys = [(r[3], r[0]) for r in first + second]
        self.assertEqual(keys, sorted(keys, reverse=True))
        self.assertEqual(len(set(keys)), len(keys))

    def test_table_changes_after_a_page(self):
        self.call(self.server.load_services, {"tables": {"18": [row(1, 1, 1, 100, 0, 0).hex()]}})
        c = self.client()
        c.post([103, 18], pc.SUBSCRIBE, {(UA, pc.FROM): [1009], (S, QUERY): "byTime"})
        self.ctl(op="after_page", table=18, page=2,
                 ops=[{"action": "add", "rows": [[2, 1, 1, 50, 1, 0]]},
                      {"action": "remove", "rows": [[1, 1, 1, 100, 0, 0]]}])
        args = [0xFFFFFFFF, 0, 2147483647, 0]
        self.assertEqual(len(self.page(c, "byTime", args)), 1)
        self.assertEqual(len(self.page(c, "byTime", args)), 1)  # the second page, then the change
        got = [c.recv() for _ in range(2)]
        self.assertEqual([m[(U, pc.CMD)] for m in got], [pc.ADDOBJ, pc.REMOVEOBJ])
        self.assertEqual(self.page(c, "byTime", args), [(2, 1, 1, 50, 1, 0)])
        with self.assertRaises(ValueError):
            self.ctl(op="after_page", table=18, page=1, ops=[{"action": "drop"}])

    def test_remove_resolved_keeps_active_and_other_scopes(self):
        table = [(1, 10, 100, 300, 0, 5), (2, 10, 100, 500, 1, 0), (3, 11, 100, 600, 0, 7),
                 (4, 10, 101, 700, 0, 9)]
        cases = [  # mode, id, rows left
            (1, 10, [1, 2]),
            (0, 3, [0, 1, 3]),
            (2, 101, [0, 1, 2]),
            (3, 0xFFFFFFFF, [1]),
        ]
        for mode, scope, left in cases:
            with self.subTest(mode=mode):
                self.call(self.server.load_services, {"tables": {"18": [row(*r).hex() for r in table]}})
                c = self.client()
                c.post([103, 18], pc.SUBSCRIBE, {(UA, pc.FROM): [1009], (S, QUERY): "byTime"})
                r = c.request([103, 18], 1, {(U, 0x100606): mode, (U, 0x100607): scope})
                self.assertFalse(pc.is_error(r))
                # One notice names every removed row.
                notice = c.recv()
                self.assertEqual(notice[(U, pc.CMD)], pc.REMOVEOBJ)
                gone = [row(*r) for i, r in enumerate(table) if i not in left]
                self.assertEqual(notice[(R, ROWS)], b"".join(gone))
                self.assertEqual(self.server.tables[18].rows, [row(*table[i]) for i in left])

    def test_status_changes_silently(self):
        c = self.client()
        config = self.server.store.lists[3].order[0]
        c.post([103, 3], pc.SUBSCRIBE, {(UA, pc.FROM): [1005]})
        self.ctl(op="status", id=config, fields={"statsTx": 123456789})
        r = c.request([103, 3], pc.GETOBJ, {(U, pc.ID): config, (U, pc.FILTER): 2})
        self.assertEqual(r[(pc.Q, STATS_TX)], 123456789)
        # Nothing was announced: the next record is the reply to this request.
        self.assertFalse(pc.is_error(c.request([24, 2], pc.GET)))
        self.assertEqual(c.queue, [])


if __name__ == "__main__":
    unittest.main()
