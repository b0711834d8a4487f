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
