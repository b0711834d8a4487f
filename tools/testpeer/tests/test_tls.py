"""TLS mode: anonymous DH with AES, TLS 1.2 at most, records inside proto-3
frames, against Python's own ssl client."""

import shutil
import ssl
import subprocess
import unittest

from testpeer.connection import DEFAULT_DH
from tests.common import PeerTest, logged, pc, wait_for

U, S = pc.U, pc.S
DEVICES = [103, 15]


class Tls(PeerTest):
    tls = True
    server_options = {"page_size": 6}

    def test_handshake_login_and_lists(self):
        c = self.client()
        self.assertEqual(c.tls.version(), "TLSv1.2")
        self.assertTrue(c.tls.cipher()[0].startswith("ADH-AES"))
        objs, replies = c.get_all(DEVICES)
        self.assertEqual(len(objs), 20)
        self.assertEqual(len(replies), 4)
        wait_for(logged(self.server, "tls TLSv1.2 ADH-AES"), "the handshake entry")

    def test_gcm_suite(self):
        c = self.client(ciphers="ADH-AES256-GCM-SHA384:@SECLEVEL=0")
        self.assertEqual(c.tls.cipher()[0], "ADH-AES256-GCM-SHA384")
        self.assertEqual(c.request([24, 2], pc.GET)[(S, 22)], "6.43")

    def test_records_split_across_tiny_frames_both_ways(self):
        for k, v in dict(frame_size=1, split_every=7, same_proto=True).items():
            setattr(self.server.faults, k, v)
        c = self.client(login=False)
        r = c.request([13, 4], 1, {(S, 1): "admin", (U, 7): 11, (S, 3): ""}, frame_size=1)
        self.assertFalse(pc.is_error(r))
        self.assertEqual(len(c.get_all(DEVICES)[0]), 20)

    def test_client_without_anonymous_suites_is_refused(self):
        with self.assertRaises((ssl.SSLError, EOFError)):
            pc.Client(self.peer.port, tls=True, ciphers="AES128-SHA:ECDHE-RSA-AES128-SHA")
        wait_for(logged(self.server, "tls failed"), "the failed handshake")

    def test_tls13_only_client_is_refused(self):
        with self.assertRaises((ssl.SSLError, EOFError)):
            pc.Client(self.peer.port, tls=True, max_version=ssl.TLSVersion.TLSv1_3,
                      min_version=ssl.TLSVersion.TLSv1_3)

    def test_plain_frames_are_ignored(self):
        c = self.client()
        c.sock.sendall(pc.frames(b"\x00\x02M2", 1))
        self.assertEqual(c.request([24, 2], pc.GET)[(S, 22)], "6.43")
        wait_for(logged(self.server, "ignore frame proto:1"), "the ignored frame")

    def test_garbage_tls_records_end_the_connection(self):
        c = self.client()
        c.sock.sendall(pc.frames(b"\x17\x03\x03\x00\x05hello", 3))
        with self.assertRaises((EOFError, ConnectionError, ssl.SSLError)):
            while True:     # the alert may come first; then the end of the stream
                c.recv()
        wait_for(logged(self.server, "tls failed"), "the failure entry")


class DhParameters(unittest.TestCase):
    @unittest.skipUnless(shutil.which("openssl"), "needs the openssl tool")
    def test_shipped_parameters_have_2048_bits(self):
        out = subprocess.run(["openssl", "dhparam", "-in", DEFAULT_DH, "-noout", "-text"],
                             capture_output=True, text=True, check=True).stdout
        self.assertIn("(2048 bit)", out)


if __name__ == "__main__":
    unittest.main()
