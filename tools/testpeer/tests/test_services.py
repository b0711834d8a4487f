"""File store, packed-row tables and address name lookups."""

import struct
import unittest

from testpeer.filetrans import control_file_faults
from tests.common import PeerTest, pc

U, S, B, UA, RA, R, Q = pc.U, pc.S, pc.B, pc.UA, pc.RA, pc.R, pc.Q
FILES = [72, 1]
ROWS, COUNT, ARGS = 0x1003F4, 0x1003F5, 0x1003F7
ERROR_MISSING, ERROR_FAILED, ERROR_UNKNOWNID = 0xFE0005, 0xFE0006, 0xFE0004


def row(*cols):
    return struct.pack(">6I", *cols)


class Files(PeerTest):
    def test_upload_then_download(self):
        c = self.client()
        data = bytes(range(256)) * 39 + b"tail"            # 9988 bytes
        h = c.request(FILES, 1, {(S, 1): "/zorv/files/a.bin"})[(U, pc.ID)]
        for i in range(0, len(data), 4096):
            chunk = data[i:i + 4096]
            fields = {(U, pc.ID): h, (R, 5): chunk}
            if len(chunk) < 4096:
                fields[(B, 6)] = True
            self.assertFalse(pc.is_error(c.request(FILES, 2, fields)))
        self.assertEqual(self.server.files.files["/zorv/files/a.bin"], data)

        r = c.request(FILES, 3, {(S, 1): "/zorv/files/a.bin"})
        h, size = r[(U, pc.ID)], r[(Q, 14)]
        self.assertEqual(size, len(data))
        got, last = b"", False
        while not last:
            r = c.request(FILES, 4, {(U, pc.ID): h, (U, 2): 4096})
            got += r[(R, 5)]
            last = r[(B, 6)]
        self.assertEqual(got, data)
        # The end of the file freed the handle: neither a read nor a close finds it.
        self.assertError(c.request(FILES, 4, {(U, pc.ID): h, (U, 2): 4096}), ERROR_UNKNOWNID)
        self.assertError(c.request(FILES, 5, {(U, pc.ID): h}), ERROR_UNKNOWNID)
        self.assertEqual(self.server.files.handles, {})
        self.assertEqual(self.server.files.closed, [])

    def test_the_last_chunk_frees_the_handle_and_its_number_comes_back(self):
        self.call(self.server.put_file, "/f/short", {"text": "abc"})
        self.call(self.server.put_file, "/f/long", {"text": "x" * 5000})
        c = self.client()

        def open_read(path):
            return c.request(FILES, 3, {(S, 1): path})[(U, pc.ID)]

        def read(h):
            return c.request(FILES, 4, {(U, pc.ID): h, (U, 2): 4096})

        first = open_read("/f/short")
        other = open_read("/f/long")
        self.assertNotEqual(first, other)
        self.assertEqual(read(first)[(B, 6)], True)
        # The freed number is the next one given out, to another file.
        again = open_read("/f/long")
        self.assertEqual(again, first)
        self.assertEqual(read(again)[(R, 5)], b"x" * 4096)
        # A handle closed half-way is freed by the close, which is answered.
        self.assertFalse(pc.is_error(c.request(FILES, 5, {(U, pc.ID): other})))
        self.assertError(c.request(FILES, 5, {(U, pc.ID): other}), ERROR_UNKNOWNID)
        last = read(again)
        self.assertEqual((len(last[(R, 5)]), last[(B, 6)]), (5000 - 4096, True))
        # An upload's last chunk frees its handle as well.
        w = c.request(FILES, 1, {(S, 1): "/f/up"})[(U, pc.ID)]
        self.assertFalse(pc.is_error(c.request(FILES, 2, {(U, pc.ID): w, (R, 5): b"d", (B, 6): True})))
        self.assertError(c.request(FILES, 5, {(U, pc.ID): w}), ERROR_UNKNOWNID)
        files = self.server.files
        self.assertEqual((files.handles, files.closed, files.freed), ({}, [other], [first, again, w]))

    def test_a_dripping_store_answers_each_read_with_at_most_its_chunk(self):
        self.call(self.server.put_file, "/f/drip", {"text": "abc"})
        self.call(control_file_faults, self.server, {"path": "/f/drip", "chunk": 1})
        c = self.client()
        h = c.request(FILES, 3, {(S, 1): "/f/drip"})[(U, pc.ID)]
        got = []
        for _ in range(3):
            r = c.request(FILES, 4, {(U, pc.ID): h, (U, 2): 4096})
            got.append((r[(R, 5)], r[(B, 6)]))
        self.assertEqual(got, [(b"a", False), (b"b", False), (b"c", True)])
        # Without a number the store answers as asked again.
        self.call(control_file_faults, self.server, {"path": "/f/drip"})
        h = c.request(FILES, 3, {(S, 1): "/f/drip"})[(U, pc.ID)]
        self.assertEqual(c.request(FILES, 4, {(U, pc.ID): h, (U, 2): 4096})[(R, 5)], b"abc")

    def test_empty_file_and_errors(self):
        self.call(self.server.put_file, "/zorv/files/empty", {"text": ""})
        c = self.client()
        r = c.request(FILES, 3, {(S, 1): "/zorv/files/empty"})
        self.assertEqual(r[(Q, 14)], 0)
        r = c.request(FILES, 4, {(U, pc.ID): r[(U, pc.ID)], (U, 2): 4096})
        self.assertEqual((r[(R, 5)], r[(B, 6)]), (b"", True))
        self.assertError(c.request(FILES, 3, {(S, 1): "/nope"}), ERROR_FAILED)
        self.assertError(c.request(FILES, 1, {}), ERROR_MISSING)
        self.assertError(c.request(FILES, 2, {(U, pc.ID): 999}), ERROR_UNKNOWNID)


class Tables(PeerTest):
    def test_fetch_pages_and_notifications(self):
        rows = [row(i, 0, 0, i, 0, 0) for i in range(2561)]
        self.call(self.server.load_services, {"tables": {"18": [r.hex() for r in rows]}})
        c = self.client()
        c.post([103, 18], pc.SUBSCRIBE, {(UA, pc.FROM): [1009], (S, 0x1003F6): "outages"})
        r = c.request([103, 18], pc.GETALL, {(S, 0x1003F6): "outages", (UA, ARGS): [0]})
        self.assertEqual(r[(U, COUNT)], 2560)
        self.assertEqual(r[(R, ROWS)], b"".join(rows[:2560]))
        r = c.request([103, 18], pc.GETALL, {(UA, ARGS): [2560]})
        self.assertEqual((r[(U, COUNT)], r[(R, ROWS)]), (1, rows[2560]))

        self.call(self.server.table_rows, 18, "add", [[7, 1, 2, 9, 0, 0]])
        self.call(self.server.table_rows, 18, "change", [[7, 5, 5, 9, 5, 5]])
        self.call(self.server.table_rows, 18, "remove", [[7, 0, 0, 9, 0, 0]])
        self.call(self.server.table_rows, 18, "reset")
        got = [c.recv() for _ in range(4)]
        self.assertEqual([m[(U, pc.CMD)] for m in got], [pc.ADDOBJ, pc.SETOBJ, pc.REMOVEOBJ, 19])
        self.assertTrue(all(m[(UA, pc.TO)] == [1009] for m in got))
        self.assertEqual(got[1][(R, ROWS)], row(7, 5, 5, 9, 5, 5))
        self.assertEqual(self.server.tables[18].rows, [])

    def test_bad_rows_are_refused(self):
        for rows in ([[1, 2, 3]], ["00"]):
            with self.assertRaises(ValueError):
                self.call(self.server.table_rows, 18, "add", rows)


class Lookups(PeerTest):
    def test_resolver_and_object_name(self):
        c = self.client()
        gw = pc.ipv4("10.0.0.1")
        r = c.request([14], 4, {(U, 4): gw})
        self.assertEqual((r[(pc.SA, 5)], r[(UA, 6)]), (["gw.example.lan"], [gw]))
        self.assertEqual(c.request([104], 3, {(U, 3): gw})[(S, pc.NAME)], "gw")
        r = c.request([14], 4, {(U, 4): pc.ipv4("192.0.2.1")})
        self.assertEqual(r[(pc.SA, 5)], [])
        self.assertError(c.request([104], 3, {(U, 3): pc.ipv4("192.0.2.1")}), ERROR_UNKNOWNID)


class Snmp(PeerTest):
    def get(self, c, addr, community, oids):
        return c.request([34, 2], None, {
            (pc.MA, 104): [{(UA, 1): [int(p) for p in o.split(".")]} for o in oids],
            (U, 101): pc.ipv4(addr), (U, 100): 1, (S, 5): community})

    def test_system_group_from_the_store_and_canned_values(self):
        self.call(self.server.load_services, {"snmp": {"10.0.1.11": {"values": {
            "1.3.6.1.2.1.2.1.0": {"tag": 2, "int": 3},
            "1.3.6.1.2.1.4.20.1.1.10.0.1.11": {"tag": 64, "ip": "10.0.1.11"}}}}})
        c = self.client()
        r = self.get(c, "10.0.1.11", "public",
                     ["1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.2.1.0", "1.3.6.1.2.1.4.20.1.1.10.0.1.11",
                      "1.3.6.1.2.1.1.3.0", "1.3.6.1.9.9"])
        vs = r[(pc.MA, 104)]
        self.assertEqual((vs[0][(U, 2)], vs[0][(S, 5)]), (4, "srv-1"))
        self.assertEqual((vs[1][(U, 2)], vs[1][(U, 3)]), (2, 3))
        self.assertEqual(vs[2][(U, 4)], pc.ipv4("10.0.1.11"))
        self.assertEqual(vs[3][(U, 2)], 67)
        self.assertEqual(vs[4][(U, 2)], 0x80)
        self.assertEqual(vs[4][(UA, 1)], [1, 3, 6, 1, 9, 9])

    def test_wrong_community_and_devices_without_snmp_time_out(self):
        c = self.client()
        self.assertError(self.get(c, "10.0.1.11", "private", ["1.3.6.1.2.1.1.5.0"]), 0xFE000D)
        # pc-1 uses the profile of version "none".
        self.assertError(self.get(c, "10.0.0.101", "public", ["1.3.6.1.2.1.1.5.0"]), 0xFE000D)


if __name__ == "__main__":
    unittest.main()
