"""Helpers of the installation server's tests: an installer stand-in that builds frames."""

import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)

from installserver.frame import ZERO_MAC, Frame, decode  # noqa: E402

SERVER = bytes.fromhex("020000000001")
INSTALLER = bytes.fromhex("0200000000aa")


def raw(sender, receiver, seq, ack, payload):
    """A frame built by hand, independently of Frame.encode."""
    return sender + receiver + b"\0\0" + struct.pack("<HHH", len(payload), seq, ack) + payload


class Installer:
    """Numbers its requests the way the installer does after a discovery answer."""

    def __init__(self, engine, mac=INSTALLER):
        self.engine = engine
        self.mac = mac
        self.seq = 0
        self.last = 0

    def broadcast(self, payload):
        self.seq, self.last = 0, 0
        return self._frames(self.engine.handle(raw(self.mac, ZERO_MAC, 1, 0, payload)))

    def discover(self, payload):
        answers = self.broadcast(payload)
        self.seq, self.last = 0, answers[0].seq
        return answers

    def request(self, payload, repeat=False):
        if not repeat:
            self.seq = (self.seq + 1) & 0xFFFF
        answers = self._frames(self.engine.handle(
            raw(self.mac, SERVER, self.seq, self.last, payload)))
        for a in answers:
            if a.sender == SERVER and a.seq == (self.last + 1) & 0xFFFF:
                self.last = a.seq
        return answers

    @staticmethod
    def _frames(outputs):
        return [decode(data) for _delay, data in outputs]
