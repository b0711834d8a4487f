"""The 20-byte frame header of the remote installation exchange and its payload tags.

Header, all integers little-endian: sender MAC (6), receiver MAC (6, zero in broadcasts), two
zero bytes, payload length (u16), sequence (u16), acknowledged sequence (u16); then the payload.
One frame is one UDP datagram on port 5000.
"""

import struct

HEADER = 20
MAX_FRAME = 4096
MAX_PAYLOAD = MAX_FRAME - HEADER
PORT = 5000
ZERO_MAC = bytes(6)

_HEADER = struct.Struct("<6s6sHHHH")


class Frame:
    __slots__ = ("sender", "receiver", "seq", "ack", "payload")

    def __init__(self, sender, receiver, seq, ack, payload=b""):
        self.sender = bytes(sender)
        self.receiver = bytes(receiver)
        self.seq = seq & 0xFFFF
        self.ack = ack & 0xFFFF
        self.payload = bytes(payload)

    def encode(self):
        if len(self.payload) > MAX_PAYLOAD:
            raise ValueError("payload of %d bytes exceeds %d" % (len(self.payload), MAX_PAYLOAD))
        return _HEADER.pack(self.sender, self.receiver, 0, len(self.payload), self.seq,
                            self.ack) + self.payload

    def copy(self, **changes):
        f = Frame(self.sender, self.receiver, self.seq, self.ack, self.payload)
        for k, v in changes.items():
            setattr(f, k, v)
        return f

    def tag(self):
        return payload_tag(self.payload)

    def __repr__(self):
        return "Frame(%s->%s seq=%d ack=%d %r)" % (mac_text(self.sender), mac_text(self.receiver),
                                                   self.seq, self.ack, self.payload[:24])


def decode(data):
    """The frame in `data`, or None when it is shorter than a header or its length field does
    not match the datagram's size."""
    if len(data) < HEADER:
        return None
    sender, receiver, _zero, length, seq, ack = _HEADER.unpack_from(data)
    if len(data) - HEADER != length:
        return None
    return Frame(sender, receiver, seq, ack, data[HEADER:])


def payload_tag(payload):
    """The four-letter tag a payload starts with, or "" for data and empty payloads."""
    head = payload[:4]
    if len(head) == 4 and all(0x41 <= b <= 0x5A for b in head):
        return head.decode("ascii")
    return ""


def mac_text(mac):
    return ":".join("%02X" % b for b in mac)


def parse_mac(text):
    parts = text.split(":")
    if len(parts) != 6:
        raise ValueError("not a hardware address: %r" % text)
    return bytes(int(p, 16) for p in parts)
