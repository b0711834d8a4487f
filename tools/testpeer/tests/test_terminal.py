"""The terminal service: the console under a pseudo-terminal relayed to the
open's receiver, input, window sizes, ends and refusals, and the open's
password kept out of the traffic log."""

import unittest

from testpeer import control
from tests.common import PeerTest, pc

U, S, R, UA = pc.U, pc.S, pc.R, pc.UA
OPEN, CLOSE, INPUT, SIZE = 0xA0065, 0xA0066, 0xA0067, 0xA0068
ERROR_BRKPATH, ERROR_UNKNOWNID = 0xFE0002, 0xFE0004
RECEIVER = 1234


class Terminal(PeerTest):
    def setUp(self):
        super().setUp()
        self.call(self.server.add_object, {"type": "Device", "id": 2001, "name": "edge-r",
                                           "fields": {"qendrova": True, "user": "ops", "pwd": "s3cret-pw"}})
        self.c = self.client()

    def open(self, fields, device=2001):
        return self.c.request([103, 78, device, 76], OPEN, {(UA, pc.FROM): [RECEIVER], **fields})

    def read_until(self, text):
        """The output relayed to the receiver up to and including `text`;
        the error message that ends the terminal shows as "<end>"."""
        seen = b""
        while text.encode() not in seen:
            m = self.c.recv()
            self.assertEqual(m.get((UA, pc.TO)), [RECEIVER])
            if pc.is_error(m):
                seen += b"<end>"
            else:
                seen += m.get((R, 2), b"")
        return seen.decode()

    def post(self, cmd, tid, fields=None):
        self.c.post([103, 78, 2001, 76], cmd, {(U, pc.ID): tid, **(fields or {})})

    def terminals(self):
        return self.call(control.handle, self.server, {"op": "terminals"})["terminals"]

    def test_console_echo_size_and_exit(self):
        r = self.open({(S, 9): "10.0.0.9", (S, 10): "ops", (S, 1): "s3cret-pw", (S, 7): "vt102",
                       (U, 5): 0, (U, 6): 0, (U, 8): 1})
        self.assertFalse(pc.is_error(r), r)
        tid = r[(U, pc.ID)]
        self.assertIn("console 1 10.0.0.9", self.read_until("> "))
        self.post(SIZE, tid, {(U, 5): 100, (U, 6): 30})
        self.post(INPUT, tid, {(R, 2): b"hello\r"})
        self.assertIn("echo: hello", self.read_until("> "))
        self.post(INPUT, tid, {(R, 2): b"size\r"})
        self.assertIn("size 100x30", self.read_until("> "))
        info = self.terminals()
        self.assertEqual([(t["device"], t["kind"], t["address"], t["user"], t["password_ok"], t["sizes"], t["open"])
                          for t in info], [(2001, 1, "10.0.0.9", "ops", True, [[100, 30]], True)])
        self.post(INPUT, tid, {(R, 2): b"exit\r"})
        self.read_until("<end>")
        self.assertFalse(self.terminals()[0]["open"])
        # The password reached the service but never the log.
        log = "\n".join(e.text for e in self.server.traffic.since())
        self.assertNotIn("s3cret-pw", log)
        self.assertIn("***", log)

    def test_close_wrong_password_refusal_and_timed_end(self):
        r = self.open({(U, 8): 0, (S, 1): "wrong"})
        tid = r[(U, pc.ID)]
        self.read_until("> ")
        self.post(CLOSE, tid)
        self.read_until("<end>")
        self.assertEqual([(t["password_ok"], t["open"]) for t in self.terminals()], [(False, False)])
        self.call(control.handle, self.server, {"op": "terminal_faults", "refuse": "no terminals today"})
        r = self.open({(U, 8): 0})
        self.assertTrue(pc.is_error(r))
        self.assertEqual(r[(S, pc.ERRSTR)], "no terminals today")
        self.call(control.handle, self.server, {"op": "terminal_faults", "end_after_ms": 50})
        self.open({(U, 8): 0})
        self.read_until("<end>")

    def test_plain_devices_and_unknown_ids(self):
        # A device without the router system, an unknown one, an unknown terminal.
        self.assertError(self.open({(U, 8): 0}, device=1106), ERROR_BRKPATH)
        self.assertError(self.open({(U, 8): 0}, device=9999), ERROR_BRKPATH)
        r = self.c.request([103, 78, 2001, 76], INPUT, {(U, pc.ID): 77, (R, 2): b"x"})
        self.assertError(r, ERROR_UNKNOWNID)


if __name__ == "__main__":
    unittest.main()
