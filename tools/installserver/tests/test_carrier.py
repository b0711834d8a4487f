"""The two carriers: UDP sockets on loopback, and raw Ethernet frames in qemu's stream framing
(IPv4 and UDP built and parsed by the server, fragments included)."""

import socket
import struct
import threading
import unittest

from tests.common import INSTALLER, SERVER, raw
from installserver.carrier import (EthernetCarrier, Reassembler, UdpCarrier, build_ipv4_frames,
                                   ip_checksum)
from installserver.engine import Engine, Item
from installserver.frame import ZERO_MAC, decode


def running(carrier):
    t = threading.Thread(target=carrier.run, daemon=True)
    t.start()
    return t


class ChecksumTest(unittest.TestCase):
    def test_known_header(self):
        header = bytes.fromhex("450000730000400040110000c0a80001c0a800c7")
        self.assertEqual(ip_checksum(header), 0xB861)

    def test_fragments_reassemble_and_carry_valid_checksums(self):
        payload = bytes(range(256)) * 16  # 4096 bytes
        frames = build_ipv4_frames(SERVER, payload, 7)
        self.assertEqual(len(frames), 3)
        r = Reassembler()
        got = None
        for f in reversed(frames):  # out of order
            self.assertLessEqual(len(f), 14 + 1500)
            self.assertEqual(f[:6], b"\xff" * 6)
            self.assertEqual(ip_checksum(f[14:34]), 0)
            got = r.add(f) or got
        mac, sport, dport, data = got
        self.assertEqual((mac, sport, dport, data), (SERVER, 5000, 5000, payload))
        # The UDP checksum over the pseudo header (source 0.0.0.0, limited broadcast) sums to 0.
        udp = b"".join(f[34:] for f in frames)
        pseudo = bytes(4) + b"\xff" * 4 + struct.pack("!BBH", 0, 17, len(udp))
        self.assertEqual(ip_checksum(pseudo + udp), 0)

    def test_malformed_frames_are_dropped(self):
        good = build_ipv4_frames(SERVER, b"abc", 1)[0]
        bad_sum = good[:24] + b"\0\0" + good[26:]
        not_ip = good[:12] + b"\x08\x06" + good[14:]
        short_total = good[:16] + struct.pack("!H", 10) + good[18:]
        for frame in (b"", good[:30], bad_sum, not_ip, short_total):
            self.assertIsNone(Reassembler().add(frame))
        self.assertEqual(Reassembler().add(good)[3], b"abc")


class UdpCarrierTest(unittest.TestCase):
    def test_answers_on_loopback(self):
        client = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        client.bind(("127.0.0.1", 0))
        client.settimeout(5)
        self.addCleanup(client.close)
        engine = Engine(SERVER, driver=Item("d.pkg", b"xyz"))
        carrier = UdpCarrier(engine, bind=("127.0.0.1", 0), send_to=client.getsockname())
        t = running(carrier)
        self.addCleanup(t.join)
        self.addCleanup(carrier.stop)
        client.sendto(raw(INSTALLER, ZERO_MAC, 1, 0, b"DRVR\n6.1\0"), carrier.address)
        offer = decode(client.recv(4096))
        self.assertEqual((offer.payload, offer.seq, offer.receiver), (b"OFDR\n", 1, INSTALLER))
        client.sendto(raw(INSTALLER, SERVER, 1, 1, b"RETR"), carrier.address)
        self.assertEqual(decode(client.recv(4096)).payload, b"FILE\nd.pkg\n3\n")


class EthernetCarrierTest(unittest.TestCase):
    def test_stream_framing_both_ways(self):
        engine = Engine(SERVER, driver=Item("d.pkg", b"Q" * 4076))
        carrier = EthernetCarrier(engine)
        t = running(carrier)
        self.addCleanup(t.join)
        self.addCleanup(carrier.stop)
        conn = socket.create_connection(carrier.address, timeout=5)
        self.addCleanup(conn.close)

        def send(frame):
            for eth in build_ipv4_frames(INSTALLER, frame, 1):
                conn.sendall(struct.pack("!I", len(eth)) + eth)

        r = Reassembler()

        def receive():
            buf = b""
            while True:
                while len(buf) < 4 or len(buf) < 4 + struct.unpack_from("!I", buf)[0]:
                    buf += conn.recv(65536)
                n = struct.unpack_from("!I", buf)[0]
                eth, buf = buf[4:4 + n], buf[4 + n:]
                got = r.add(eth)
                if got:
                    return decode(got[3])

        send(raw(INSTALLER, ZERO_MAC, 1, 0, b"DRVR\n6.1\0"))
        self.assertEqual(receive().payload, b"OFDR\n")
        send(raw(INSTALLER, SERVER, 1, 1, b"RETR"))
        self.assertEqual(receive().payload, b"FILE\nd.pkg\n4076\n")
        send(raw(INSTALLER, SERVER, 2, 2, b"RETR"))
        block = receive()  # a 4096-byte datagram, three fragments on the wire
        self.assertEqual((block.seq, block.payload), (3, b"Q" * 4076))


if __name__ == "__main__":
    unittest.main()
