"""The server's side of the exchange, independent of the carrier: one received datagram in, the
datagrams to send (each with a delay) out.

Sessions are kept per installer hardware address. A DRVR broadcast starts a driver session
(answered with OFDR), a DSCV broadcast a main session (answered with OFFR); both answers carry
sequence 1 and acknowledgement 0 and are addressed to the installer. After that every addressed
request with the next sequence number is answered once with the server's next sequence number;
a request that repeats the last sequence number gets the cached answer again, byte for byte, so
that lost answers can be retransmitted without advancing the file walk.
"""

import time

from .frame import MAX_PAYLOAD, ZERO_MAC, Frame, decode, mac_text

LONG_OFFER_DELAY = 0.2
ROGUE_DISCOVERY_DELAY = 0.05


class Item:
    """One file the server hands out: its announced name and its bytes."""

    def __init__(self, name, data):
        self.name = name
        self.data = bytes(data)


class Faults:
    """Fault switches. Answer numbers count transmissions (1 = the first datagram the server
    sends, retransmissions from the cache included), so a dropped answer is followed by its
    resend under the next number."""

    def __init__(self):
        self.drop = set()           # transmissions not sent
        self.delay = {}             # transmission -> seconds
        self.wrong_seq = set()      # sent with a sequence number 5 too high
        self.wrong_sender = set()   # sent from another hardware address
        self.unaddressed = set()    # sent with a zero receiver
        self.long_offer = False     # OFFR line of 513 characters first, the real offer 0.2 s later
        self.keep = "no"            # "yes": "keep\n"; "noeol": "keep" without its line end
        self.rogue = False          # a second server: answers discovery late, injects copies
        self.ignore = {}            # request tag -> how many to leave unanswered (-1: all)
        self.silent_after = None    # leave every request unanswered once this many were sent
        self.headers = {}           # file name -> the whole FILE payload sent in its place


class Session:
    def __init__(self, peer, kind, items, headers=None):
        self.peer = peer
        self.headers = headers or {}
        self.kind = kind            # "driver" or "main"
        self.server_seq = 1         # the discovery answer was sequence 1
        self.installer_seq = 0      # the last request sequence processed
        self.cached = None          # the last answer, resent on a repeated request
        self.items = list(items)
        self.index = 0
        self.current = None
        self.offset = 0
        self.terminated = False

    def next_retr(self, block_size):
        if self.current is None:
            if self.index >= len(self.items):
                return b"DONE"
            self.current = self.items[self.index]
            self.index += 1
            self.offset = 0
            if self.current.name in self.headers:
                return self.headers[self.current.name]
            return b"FILE\n%s\n%d\n" % (self.current.name.encode(), len(self.current.data))
        block = self.current.data[self.offset:self.offset + block_size]
        self.offset += len(block)
        if not block:
            self.current = None
        return block


class Engine:
    def __init__(self, mac, driver=None, files=(), offer="test installation", faults=None,
                 block_size=MAX_PAYLOAD, rogue_mac=b"\x02\x00\x00\x00\x0e\x0e", log=None,
                 clock=time.monotonic):
        if not 1 <= block_size <= MAX_PAYLOAD:
            raise ValueError("block size must be 1..%d" % MAX_PAYLOAD)
        self.mac = bytes(mac)
        self.driver = driver
        self.files = list(files)
        self.offer = offer
        self.faults = faults or Faults()
        self.block_size = block_size
        self.rogue_mac = bytes(rogue_mac)
        self.log = log
        self.clock = clock
        self.sessions = {}
        self.transmissions = 0
        self.terminated = []        # installer addresses that got TERM
        self._ignored = {}

    # Logging ------------------------------------------------------------------------------

    def _record(self, direction, frame, note=""):
        if self.log is not None:
            self.log.record(direction, frame, note)

    # Input -------------------------------------------------------------------------------

    def handle(self, data):
        """Returns [(delay seconds, datagram bytes)] to send for one received datagram."""
        frame = decode(data)
        if frame is None:
            if self.log is not None:
                self.log.note("in", "malformed datagram of %d bytes" % len(data))
            return []
        if frame.sender in (self.mac, self.rogue_mac):
            return []  # our own broadcasts (and the rogue's), looped back
        self._record("in", frame)
        if frame.receiver == ZERO_MAC:
            return self._broadcast(frame)
        if frame.receiver != self.mac:
            return []
        return self._addressed(frame)

    def _broadcast(self, frame):
        tag = frame.tag()
        if tag == "DRVR":
            if self.driver is None:
                return []
            session = Session(frame.sender, "driver", [self.driver])
            payload = b"OFDR\n"
        elif tag == "DSCV":
            session = Session(frame.sender, "main", self.files, self.faults.headers)
            payload = self._offer_payload()
        else:
            return []
        self.sessions[frame.sender] = session
        answer = Frame(self.mac, frame.sender, 1, 0, payload)
        session.cached = None
        out = []
        if tag == "DSCV" and self.faults.long_offer:
            out += self._transmit(answer.copy(payload=b"OFFR\n" + b"L" * 513 + b"\n"))
            out += [(d + LONG_OFFER_DELAY, b) for d, b in self._transmit(answer)]
        else:
            out += self._transmit(answer)
        if self.faults.rogue:
            rogue = answer.copy(sender=self.rogue_mac, payload=payload)
            out.append((ROGUE_DISCOVERY_DELAY, rogue.encode()))
            self._record("rogue", rogue)
        return out

    def _offer_payload(self):
        payload = b"OFFR\n" + self.offer.encode() + b"\n"
        if self.faults.keep == "yes":
            payload += b"keep\n"
        elif self.faults.keep == "noeol":
            payload += b"keep"
        return payload

    def _addressed(self, frame):
        session = self.sessions.get(frame.sender)
        if session is None:
            if self.log is not None:
                self.log.note("in", "no session for %s" % mac_text(frame.sender))
            return []
        if self.faults.silent_after is not None and self.transmissions >= self.faults.silent_after:
            if self.log is not None:
                self.log.note("in", "%s left unanswered: silent" % frame.tag())
            return []
        if frame.seq == session.installer_seq and session.cached is not None:
            return self._transmit(session.cached, "repeat")
        if frame.seq != (session.installer_seq + 1) & 0xFFFF:
            if self.log is not None:
                self.log.note("in", "out of order: seq %d after %d" % (frame.seq, session.installer_seq))
            return []
        tag = frame.tag()
        left = self.faults.ignore.get(tag, 0)
        if left != 0:
            if left > 0:
                self.faults.ignore[tag] = left - 1
            if self.log is not None:
                self.log.note("in", "%s left unanswered" % tag)
            return []
        payload = self._answer(session, tag)
        if payload is None:
            return []
        session.installer_seq = frame.seq
        session.server_seq = (session.server_seq + 1) & 0xFFFF
        answer = Frame(self.mac, session.peer, session.server_seq, frame.seq, payload)
        session.cached = answer
        out = []
        if self.faults.rogue:
            rogue = answer.copy(sender=self.rogue_mac, payload=b"ROGUE")
            out.append((0.0, rogue.encode()))
            self._record("rogue", rogue)
        return out + self._transmit(answer)

    def _answer(self, session, tag):
        if session.kind == "driver":
            return session.next_retr(self.block_size) if tag == "RETR" else None
        if tag == "YACK":
            return b""
        if tag == "STRT":
            session.index, session.current = 0, None
            return b""
        if tag == "RETR":
            return session.next_retr(self.block_size)
        if tag == "WTRM":
            if not session.terminated:
                session.terminated = True
                self.terminated.append(session.peer)
            return b"TERM"
        return None

    # Output -------------------------------------------------------------------------------

    def _transmit(self, frame, note=""):
        self.transmissions += 1
        n = self.transmissions
        f = self.faults
        if n in f.drop:
            self._record("drop", frame, note)
            return []
        if n in f.wrong_seq:
            frame = frame.copy(seq=(frame.seq + 5) & 0xFFFF)
            note = (note + " wrong-seq").strip()
        if n in f.wrong_sender:
            frame = frame.copy(sender=self.rogue_mac)
            note = (note + " wrong-sender").strip()
        if n in f.unaddressed:
            frame = frame.copy(receiver=ZERO_MAC)
            note = (note + " unaddressed").strip()
        self._record("out", frame, note)
        return [(f.delay.get(n, 0.0), frame.encode())]
