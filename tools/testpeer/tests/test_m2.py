"""The server's M2 codec against fixed bytes and against the tests' own codec."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from testpeer import consts, m2  # noqa: E402
from testpeer.m2 import Message, M2Error  # noqa: E402
from tests import peerclient as pc  # noqa: E402

H = bytes.fromhex

# SYS_TO = [13, 4], SYS_TYPE = 1, STD_NAME = "ab".
EXAMPLE = H("4d32 010 0ff88 0200 0d000000 04000000 0300ff09 01 1000fe21 02 6162".replace(" ", ""))
# The login request for "admin"/"secret" as the client writes it.
LOGIN = H("4d32 0100ff88 0200 0d000000 04000000 0500ff01 07000009 0b 0300ff09 01"
          " 0600ff09 01 0700ff09 01 03000021 06".replace(" ", "")) + b"secret" + \
    H("01000021 05".replace(" ", "")) + b"admin"


def every_kind():
    m = Message()
    m.set(m2.BOOL, 0x100001, True).set(m2.BOOL, 0x100002, False)
    m.set(m2.U32, 0x100003, 7).set(m2.U32, 0x100004, 0xDEADBEEF)
    m.set(m2.U64, 0x100005, 1 << 40)
    m.set(m2.ADDR6, 0x100006, bytes(range(16)))
    m.set(m2.STRING, 0x100007, "text").set(m2.STRING, 0x100008, "x" * 300)
    m.set(m2.MESSAGE, 0x100009, Message().set_u32(1, 2))
    m.set(m2.RAW, 0x10000A, b"\x00\xff" * 200)
    m.set(m2.BOOL_ARRAY, 0x10000B, [True, False, True])
    m.set(m2.U32_ARRAY, consts.SYS_FROM, [1001]).set(m2.U32_ARRAY, consts.SYS_TO, [103, 15])
    m.set(m2.U64_ARRAY, 0x10000C, [0, 1 << 63])
    m.set(m2.ADDR6_ARRAY, 0x10000D, [bytes(16), bytes([1] * 16)])
    m.set(m2.STRING_ARRAY, 0x10000E, ["", "a", "b" * 256])
    m.set(m2.MESSAGE_ARRAY, 0x10000F, [Message(), Message().set_string(2, "n")])
    m.set(m2.RAW_ARRAY, 0x100010, [b"", b"\x01"])
    return m


class KnownBytes(unittest.TestCase):
    def test_example_encodes_and_decodes(self):
        m = Message().set_u32s(consts.SYS_TO, [13, 4]).set_u32(consts.SYS_TYPE, 1)
        m.set_string(consts.STD_NAME, "ab")
        self.assertEqual(m.encode(), EXAMPLE)
        self.assertEqual(len(EXAMPLE), 28)
        self.assertEqual(Message.decode(EXAMPLE), m)

    def test_login_request_decodes(self):
        self.assertEqual(len(LOGIN), 61)
        m = Message.decode(LOGIN)
        self.assertEqual(m.u32s(consts.SYS_TO), [13, 4])
        self.assertEqual(m.string(1), "admin")
        self.assertEqual(m.string(3), "secret")
        self.assertEqual(m.u32(7), 11)
        self.assertEqual(m.u32(consts.SYS_CMD), 1)
        self.assertTrue(m.boolean(consts.SYS_REPLYEXP))
        self.assertEqual(m.u32(consts.SYS_REQID), 1)
        # Re-encoding may order the fields differently; the content is the same.
        self.assertEqual(Message.decode(m.encode()), m)
        self.assertEqual(len(m.encode()), 61)

    def test_short_and_long_boundaries(self):
        cases = [(m2.U32, 255, 5), (m2.U32, 256, 8), (m2.STRING, "s" * 255, 4 + 1 + 255),
                 (m2.STRING, "s" * 256, 4 + 2 + 256), (m2.RAW, b"r" * 255, 4 + 1 + 255),
                 (m2.RAW, b"r" * 256, 4 + 2 + 256), (m2.U64, 1, 12)]
        for kind, value, size in cases:
            with self.subTest(kind=kind, size=size):
                self.assertEqual(len(Message().set(kind, 1, value).encode()), 2 + size)

    def test_empty(self):
        self.assertEqual(Message().encode(), b"M2")
        self.assertEqual(Message.decode(b"M2"), Message())
        self.assertEqual(Message.decode(b""), Message())

    def test_sys_to_and_from_come_first(self):
        data = every_kind().encode()
        self.assertEqual(data[2:6], H("0100ff88"))
        self.assertEqual(data[6 + 2 + 8:6 + 2 + 8 + 4], H("0200ff88"))


class RoundTrips(unittest.TestCase):
    def test_every_kind_short_and_long(self):
        m = every_kind()
        for long_forms in (False, True):
            with self.subTest(long_forms=long_forms):
                data = m.encode(long_forms)
                self.assertEqual(Message.decode(data), m)
        self.assertGreater(len(m.encode(True)), len(m.encode(False)))

    def test_tests_codec_agrees(self):
        m = every_kind()
        theirs = pc.decode(m.encode())
        self.assertEqual(theirs[(pc.S, 0x100007)], "text")
        self.assertEqual(theirs[(pc.MA, 0x10000F)][1], {(pc.S, 2): "n"})
        self.assertEqual(Message.decode(pc.encode(theirs)), m)
        self.assertEqual(pc.decode(m.encode(True)), theirs)

    def test_repeated_key_last_wins_and_bits_ignored(self):
        # u64 with bit 24 set, an array with bit 24 set, a bool array byte of 2,
        # and a u32 given twice.
        data = (b"M2" + H("05000011") + (9).to_bytes(8, "little")
                + H("06000089 0100") + (3).to_bytes(4, "little")
                + H("07000080 0200 0200")
                + H("08000009 01") + H("08000009 02".replace(" ", "")))
        m = Message.decode(data.replace(b" ", b""))
        self.assertEqual(m.get(m2.U64, 5), 9)
        self.assertEqual(m.u32s(6), [3])
        self.assertEqual(m.get(m2.BOOL_ARRAY, 7), [True, False])
        self.assertEqual(m.u32(8), 2)

    def test_mode_2_and_raw_tail(self):
        body = Message().set_u32(5, 1).encode()[2:]
        self.assertEqual(Message.decode(body, mode=2).u32(5), 1)
        tail_field = H("0900000a") + (7).to_bytes(4, "little")   # u32 9 with bit 25
        m = Message.decode(b"M2" + body + tail_field, mode=1)
        self.assertEqual(m.raw_tail, tail_field)
        self.assertFalse(m.has(m2.U32, 9))
        self.assertEqual(Message.decode(b"M2" + body + tail_field).u32(9), 7)


class Malformed(unittest.TestCase):
    CASES = {
        "no mark": b"M3",
        "one byte": b"M",
        "1 stray byte": b"M2\x00",
        "3 stray bytes": b"M2\x00\x00\x00",
        "kind 0x38": b"M2" + H("01000038"),
        "kind 0xb8": b"M2" + H("010000b8 0000".replace(" ", "")),
        "short u32 without value": b"M2" + H("01000009"),
        "string past end": b"M2" + H("01000021 05".replace(" ", "")) + b"abc",
        "long string past end": b"M2" + H("01000020 0001".replace(" ", "")) + b"abc",
        "array count past end": b"M2" + H("01000088 0300".replace(" ", "")) + bytes(8),
        "element length past end": b"M2" + H("010000a0 0100 0500".replace(" ", "")) + b"ab",
        "nested without mark": b"M2" + H("01000029 02".replace(" ", "")) + b"XX",
        "addr6 short": b"M2" + H("01000018") + bytes(15),
    }

    def test_each_case_fails_with_partial_fields(self):
        prefix = Message().set_u32(99, 1).encode()
        for name, data in self.CASES.items():
            with self.subTest(name):
                with self.assertRaises(M2Error):
                    Message.decode(data)
                if data.startswith(b"M2"):
                    with self.assertRaises(M2Error) as cm:
                        Message.decode(prefix + data[2:])
                    self.assertEqual(cm.exception.partial.u32(99), 1)

    def test_encoder_refuses_oversized_values(self):
        for kind, value in [(m2.STRING, "x" * 65536), (m2.U32_ARRAY, [0] * 65536),
                            (m2.U32, 1 << 32), (m2.ADDR6, b"\x00")]:
            with self.subTest(kind=kind):
                with self.assertRaises(ValueError):
                    Message().set(kind, 1, value).encode()


class Names(unittest.TestCase):
    def test_field_names_and_error_texts(self):
        self.assertEqual(consts.field_name(0x20FE0001), "STD_ID")
        self.assertEqual(consts.field_name(0xFE0030), "std::48")
        self.assertEqual(consts.field_name(7), "7")
        self.assertEqual(consts.field_name(0x100005), "zorv::5")
        self.assertEqual(consts.field_name(0x020005), "131072::5")
        self.assertEqual(consts.error_text(consts.ERROR_UNKNOWN), "std failure: unknown error (1)")
        self.assertEqual(consts.error_text(0xFE0008), "std failure: ??? (8)")
        self.assertEqual(consts.error_text(0xFE0020), "std failure: 32")
        self.assertEqual(consts.error_text(5), "global failure: 5")
        self.assertEqual(consts.error_text(0xFD0003), "local failure: 3")
        self.assertEqual(consts.error_text(0x100001), "undefined failure: 1")
        self.assertEqual(consts.error_text(consts.ERROR_UNKNOWNID, "gone"), "gone (4)")

    def test_ipv4_is_octets_in_wire_order(self):
        self.assertEqual(m2.ipv4("192.168.0.1"), 0x0100A8C0)
        self.assertEqual(m2.ipv4_text(0x0100A8C0), "192.168.0.1")


if __name__ == "__main__":
    unittest.main()
