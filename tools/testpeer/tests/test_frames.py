"""Frame layer and record stream, split at every byte."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from testpeer.frames import FrameReader, RecordReader, make_frames, make_record  # noqa: E402


class Frames(unittest.TestCase):
    def test_600_bytes_leave_as_255_255_90(self):
        data = bytes(range(256)) * 2 + bytes(88)
        wire = make_frames(data, 1)
        self.assertEqual(wire[0:2], b"\xff\x01")
        self.assertEqual(wire[257:259], b"\xff\x01")
        self.assertEqual(wire[514:516], b"\x5a\x01")
        self.assertEqual(len(wire), 600 + 6)
        self.assertEqual(FrameReader().feed(wire), [(1, data[:255]), (1, data[255:510]),
                                                     (1, data[510:])])

    def test_split_at_every_byte(self):
        data = bytes(range(200)) * 3
        wire = make_frames(data, 3, frame_size=100, same_proto=True, empty_every=2)
        want = FrameReader().feed(wire)
        self.assertEqual(b"".join(p for _, p in want), data)
        self.assertTrue(all(proto == 3 for proto, _ in want))
        self.assertIn((3, b""), want)
        for cut in range(len(wire) + 1):
            r = FrameReader()
            got = r.feed(wire[:cut]) + r.feed(wire[cut:])
            self.assertEqual(got, want, "cut at %d" % cut)
            self.assertEqual(r.pending, 0)

    def test_byte_by_byte(self):
        wire = make_frames(b"x" * 700, 1, frame_size=7)
        r = FrameReader()
        got = [f for b in wire for f in r.feed(bytes([b]))]
        self.assertEqual(b"".join(p for _, p in got), b"x" * 700)

    def test_same_proto_rules(self):
        r = FrameReader()
        # 0xFF first counts as 255; after a proto-2 frame it is 2.
        self.assertEqual(r.feed(b"\x01\xffa\x01\x02b\x01\xffc\x00\x01"),
                         [(255, b"a"), (2, b"b"), (2, b"c"), (1, b"")])

    def test_bad_frame_size(self):
        for size in (0, 256):
            with self.assertRaises(ValueError):
                make_frames(b"x", 1, frame_size=size)


class Records(unittest.TestCase):
    def test_records_split_anywhere(self):
        bodies = [b"M2", b"M2" + bytes(300), b"", b"M2\x01\x00\x00\x01"]
        stream = b"".join(make_record(b) for b in bodies)
        self.assertEqual(stream[:4], b"\x00\x02M2")
        for cut in range(len(stream) + 1):
            r = RecordReader()
            self.assertEqual(r.feed(stream[:cut]) + r.feed(stream[cut:]), bodies)

    def test_length_is_big_endian_and_bounded(self):
        self.assertEqual(make_record(b"a" * 0x1234)[:2], struct.pack(">H", 0x1234))
        make_record(bytes(0xFFFF))
        with self.assertRaises(ValueError):
            make_record(bytes(0x10000))


if __name__ == "__main__":
    unittest.main()
