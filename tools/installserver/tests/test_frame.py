"""The frame header: byte layout, length checks, tags."""

import unittest

from tests.common import INSTALLER, SERVER, raw
from installserver.frame import Frame, decode, mac_text, parse_mac, payload_tag


class FrameTest(unittest.TestCase):
    def test_encode_matches_hand_built_bytes(self):
        f = Frame(SERVER, INSTALLER, 0x1234, 0xFFFF, b"FILE\nx\n1\n")
        self.assertEqual(f.encode(), raw(SERVER, INSTALLER, 0x1234, 0xFFFF, b"FILE\nx\n1\n"))
        self.assertEqual(f.encode()[14:20], bytes([9, 0, 0x34, 0x12, 0xFF, 0xFF]))

    def test_decode_refuses_short_and_mis_sized(self):
        good = raw(SERVER, INSTALLER, 1, 0, b"OFDR")
        for data in (b"", good[:19], good[:-1], good + b"x"):
            with self.subTest(n=len(data)):
                self.assertIsNone(decode(data))
        self.assertEqual(decode(good).payload, b"OFDR")

    def test_sequence_is_kept_modulo_2_16(self):
        self.assertEqual(Frame(SERVER, INSTALLER, 65536 + 3, 65535 + 2, b"").seq, 3)

    def test_oversized_payload_is_refused(self):
        with self.assertRaises(ValueError):
            Frame(SERVER, INSTALLER, 1, 0, b"x" * 4077).encode()
        self.assertEqual(len(Frame(SERVER, INSTALLER, 1, 0, b"x" * 4076).encode()), 4096)

    def test_tags_and_addresses(self):
        self.assertEqual(payload_tag(b"TERM"), "TERM")
        self.assertEqual(payload_tag(b"\x00\x01ab"), "")
        self.assertEqual(payload_tag(b"OK"), "")
        self.assertEqual(mac_text(parse_mac("02:0a:00:00:00:FF")), "02:0A:00:00:00:FF")


if __name__ == "__main__":
    unittest.main()
