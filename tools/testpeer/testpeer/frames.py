"""Frame layer and record stream.

TCP bytes are cut into frames: [length 0..255][proto][payload].  Proto 1
carries the record stream in the clear, proto 3 carries TLS records, and
0xFF means "the proto of the previous frame".  Inside, records are a u16
big-endian length followed by that many bytes of M2 flat form.  Neither a
record nor a TLS record has to line up with frame boundaries.
"""

import struct

PROTO_PLAIN = 1
PROTO_TLS = 3
PROTO_SAME = 0xFF
MAX_FRAME = 255


class FrameReader:
    """Reassembles frames from arbitrary chunks of the byte stream."""

    def __init__(self):
        self._buf = bytearray()
        self.previous = 255

    def feed(self, data):
        """Add bytes; return the list of complete frames as (proto, payload)."""
        self._buf += data
        frames = []
        pos = 0
        buf = self._buf
        while len(buf) - pos >= 2:
            n = buf[pos]
            if len(buf) - pos < 2 + n:
                break
            proto = buf[pos + 1]
            if proto == PROTO_SAME:
                proto = self.previous
            self.previous = proto
            frames.append((proto, bytes(buf[pos + 2:pos + 2 + n])))
            pos += 2 + n
        del buf[:pos]
        return frames

    @property
    def pending(self):
        return len(self._buf)


def make_frames(data, proto, frame_size=MAX_FRAME, same_proto=False, empty_every=0):
    """Cut data into frames of at most frame_size bytes.

    `same_proto` writes 0xFF as the proto of every frame after the first,
    `empty_every` = k puts an empty frame after every k-th frame; both only
    exercise the reader's tolerance, the client itself never writes them."""
    if not 1 <= frame_size <= MAX_FRAME:
        raise ValueError("frame size must be 1..255")
    out = bytearray()
    count = 0
    for start in range(0, len(data), frame_size):
        piece = data[start:start + frame_size]
        p = PROTO_SAME if (same_proto and count) else proto
        out += bytes((len(piece), p)) + piece
        count += 1
        if empty_every and count % empty_every == 0:
            out += bytes((0, proto))
    return bytes(out)


class RecordReader:
    """Splits the record stream (u16 big-endian length + body) into bodies."""

    def __init__(self):
        self._buf = bytearray()

    def feed(self, data):
        self._buf += data
        records = []
        pos = 0
        buf = self._buf
        while len(buf) - pos >= 2:
            (n,) = struct.unpack_from(">H", buf, pos)
            if len(buf) - pos < 2 + n:
                break
            records.append(bytes(buf[pos + 2:pos + 2 + n]))
            pos += 2 + n
        del buf[:pos]
        return records

    @property
    def pending(self):
        return len(self._buf)


def make_record(body):
    if len(body) > 0xFFFF:
        raise ValueError("record too long: %d bytes" % len(body))
    return struct.pack(">H", len(body)) + body
