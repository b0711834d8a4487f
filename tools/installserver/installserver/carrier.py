"""Carriers of the frames: ordinary UDP sockets, or raw Ethernet frames on qemu's stream network
backend (a TCP connection carrying each Ethernet frame behind a 4-byte big-endian length), for
which the server builds and parses IPv4 and UDP itself. Nothing is sent beyond the socket given.
"""

import heapq
import select
import socket
import struct
import threading
import time

from .frame import PORT

SO_BINDTODEVICE = getattr(socket, "SO_BINDTODEVICE", 25)


class _Scheduler:
    """Datagrams waiting for their send time (the delay fault)."""

    def __init__(self):
        self._heap = []
        self._n = 0

    def add(self, outputs):
        now = time.monotonic()
        for delay, data in outputs:
            self._n += 1
            heapq.heappush(self._heap, (now + delay, self._n, data))

    def due(self):
        now = time.monotonic()
        out = []
        while self._heap and self._heap[0][0] <= now:
            out.append(heapq.heappop(self._heap)[2])
        return out

    def timeout(self, default):
        if not self._heap:
            return default
        return max(0.0, min(default, self._heap[0][0] - time.monotonic()))


class UdpCarrier:
    """Receives on `bind` (address, port) and sends every frame to `send_to`; by default the
    limited broadcast on port 5000 from port 5000, as the installer expects, optionally bound to
    one network device."""

    def __init__(self, engine, bind=("0.0.0.0", PORT), send_to=("255.255.255.255", PORT),
                 device=None):
        self.engine = engine
        self.send_to = send_to
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        if device:
            self.sock.setsockopt(socket.SOL_SOCKET, SO_BINDTODEVICE, device.encode() + b"\0")
        self.sock.bind(bind)
        self.address = self.sock.getsockname()
        self._stop = threading.Event()

    def stop(self):
        self._stop.set()

    def run(self):
        pending = _Scheduler()
        try:
            while not self._stop.is_set():
                ready, _, _ = select.select([self.sock], [], [], pending.timeout(0.05))
                if ready:
                    data = self.sock.recv(65536)
                    pending.add(self.engine.handle(data))
                for data in pending.due():
                    self.sock.sendto(data, self.send_to)
        finally:
            self.sock.close()


# Ethernet, IPv4 and UDP ---------------------------------------------------------------------

ETH_BROADCAST = b"\xff" * 6
ETHERTYPE_IPV4 = 0x0800
IP_MTU = 1500


def ip_checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def build_ipv4_frames(src_mac, payload, ident, src_ip=b"\0\0\0\0", dst_ip=b"\xff\xff\xff\xff",
                      src_port=PORT, dst_port=PORT, mtu=IP_MTU):
    """Ethernet frames carrying one UDP datagram to the limited broadcast, fragmented to `mtu`.
    The UDP checksum is computed (over the pseudo header), never left at 0."""
    udp_len = 8 + len(payload)
    pseudo = src_ip + dst_ip + struct.pack("!BBH", 0, 17, udp_len)
    header = struct.pack("!HHHH", src_port, dst_port, udp_len, 0)
    checksum = ip_checksum(pseudo + header + payload) or 0xFFFF
    datagram = struct.pack("!HHHH", src_port, dst_port, udp_len, checksum) + payload
    chunk = (mtu - 20) // 8 * 8
    frames = []
    for offset in range(0, len(datagram), chunk):
        piece = datagram[offset:offset + chunk]
        more = 0x2000 if offset + chunk < len(datagram) else 0
        ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(piece), ident & 0xFFFF,
                         more | (offset // 8), 64, 17, 0, src_ip, dst_ip)
        ip = ip[:10] + struct.pack("!H", ip_checksum(ip)) + ip[12:]
        frames.append(ETH_BROADCAST + src_mac + struct.pack("!H", ETHERTYPE_IPV4) + ip + piece)
    return frames


class Reassembler:
    """Collects IPv4 fragments; `add` returns (source MAC, UDP source port, UDP destination port,
    payload) once a UDP datagram is whole, else None. Frames that are not IPv4/UDP, carry bad
    header checksums or overlap strangely are dropped."""

    def __init__(self):
        self._parts = {}

    def add(self, frame):
        if len(frame) < 14 + 20 or struct.unpack_from("!H", frame, 12)[0] != ETHERTYPE_IPV4:
            return None
        src_mac = frame[6:12]
        ip = frame[14:]
        ihl = (ip[0] & 0x0F) * 4
        if ip[0] >> 4 != 4 or ihl < 20 or len(ip) < ihl or ip_checksum(ip[:ihl]) != 0:
            return None
        total = struct.unpack_from("!H", ip, 2)[0]
        if total < ihl or total > len(ip) or ip[9] != 17:
            return None
        ident, flags = struct.unpack_from("!HH", ip, 4)
        body = ip[ihl:total]
        offset = (flags & 0x1FFF) * 8
        more = bool(flags & 0x2000)
        if offset == 0 and not more:
            datagram = body
        else:
            key = (ip[12:16], ident)
            parts = self._parts.setdefault(key, {})
            parts[offset] = (body, more)
            datagram = self._joined(parts)
            if datagram is None:
                return None
            del self._parts[key]
        if len(datagram) < 8:
            return None
        sport, dport, ulen = struct.unpack_from("!HHH", datagram)
        if ulen < 8 or ulen > len(datagram):
            return None
        return src_mac, sport, dport, datagram[8:ulen]

    @staticmethod
    def _joined(parts):
        data = b""
        while True:
            if len(data) not in parts:
                return None
            body, more = parts[len(data)]
            data += body
            if not more:
                return data


class EthernetCarrier:
    """Raw Ethernet frames on a stream socket in qemu's framing (u32 big-endian length, frame).
    Listens on `listen` (host, port) and serves one connection at a time."""

    def __init__(self, engine, listen=("127.0.0.1", 0), mtu=IP_MTU):
        self.engine = engine
        self.mtu = mtu
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(listen)
        self.listener.listen(1)
        self.address = self.listener.getsockname()
        self._stop = threading.Event()
        self._ident = 0

    def stop(self):
        self._stop.set()

    def run(self):
        try:
            while not self._stop.is_set():
                ready, _, _ = select.select([self.listener], [], [], 0.05)
                if ready:
                    conn, _ = self.listener.accept()
                    with conn:
                        self.serve(conn)
        finally:
            self.listener.close()

    def serve(self, conn):
        pending = _Scheduler()
        reassembler = Reassembler()
        buffer = b""
        while not self._stop.is_set():
            ready, _, _ = select.select([conn], [], [], pending.timeout(0.05))
            if ready:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                buffer += chunk
                while len(buffer) >= 4:
                    n = struct.unpack_from("!I", buffer)[0]
                    if len(buffer) < 4 + n:
                        break
                    frame, buffer = buffer[4:4 + n], buffer[4 + n:]
                    got = reassembler.add(frame)
                    if got is not None and got[1] == PORT and got[2] == PORT:
                        pending.add(self.engine.handle(got[3]))
            for data in pending.due():
                self._ident += 1
                for eth in build_ipv4_frames(self.engine.mac, data, self._ident, mtu=self.mtu):
                    conn.sendall(struct.pack("!I", len(eth)) + eth)
