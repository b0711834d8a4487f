"""A small client for the tests, with its own codec.

It shares no code with the server, so that a fault in the server's codec or
framing shows up as a disagreement instead of cancelling itself out.  A
message here is a dict {(top byte of the key, field id): value}.
"""

import socket
import ssl
import struct

B, U, Q, A6, S, M, R = 0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30
BA, UA, QA, A6A, SA, MA, RA = 0x80, 0x88, 0x90, 0x98, 0xA0, 0xA8, 0xB0

TO, FROM, TYPE, STATUS, REPLYEXP, REQID, CMD, ERRNO, ERRSTR = (
    0xFF0001, 0xFF0002, 0xFF0003, 0xFF0004, 0xFF0005, 0xFF0006, 0xFF0007, 0xFF0008, 0xFF0009)
ID, OBJS, GETALLID, NEXTID, FILTER, NAME, DEAD = (
    0xFE0001, 0xFE0002, 0xFE0003, 0xFE0005, 0xFE000C, 0xFE0010, 0xFE0013)
GETOBJ, SETOBJ, GETALL, ADDOBJ, REMOVEOBJ, MOVEOBJ = (
    0xFE0002, 0xFE0003, 0xFE0004, 0xFE0005, 0xFE0006, 0xFE0007)
NOTIFY, GET, SUBSCRIBE, UNSUBSCRIBE = 0xFE000B, 0xFE000D, 0xFE0012, 0xFE0013
BADID = 0xFFFFFFFF


class Malformed(Exception):
    pass


def encode(msg):
    """Client writer order: arrays (SYS_TO, SYS_FROM first), bools, u32, rest."""
    out = bytearray(b"\x4d\x32")
    keys = list(msg)
    arrays = [k for k in keys if k[0] >= 0x80]
    arrays.sort(key=lambda k: 0 if k == (UA, TO) else 1 if k == (UA, FROM) else 2)
    for kind, fid in arrays:
        vals = msg[(kind, fid)]
        out += struct.pack("<IH", kind << 24 | fid, len(vals))
        for v in vals:
            if kind == BA:
                out.append(1 if v else 0)
            elif kind == UA:
                out += struct.pack("<I", v)
            elif kind == QA:
                out += struct.pack("<Q", v)
            elif kind == A6A:
                out += v
            else:
                body = encode(v) if kind == MA else v.encode() if kind == SA else v
                out += struct.pack("<H", len(body)) + body
    for (kind, fid), v in msg.items():
        if kind == B:
            out += struct.pack("<I", fid | (0x01000000 if v else 0))
    for (kind, fid), v in msg.items():
        if kind == U:
            if v < 256:
                out += struct.pack("<IB", 0x09000000 | fid, v)
            else:
                out += struct.pack("<II", 0x08000000 | fid, v)
    for (kind, fid), v in msg.items():
        if kind == Q:
            out += struct.pack("<IQ", 0x10000000 | fid, v)
        elif kind == A6:
            out += struct.pack("<I", 0x18000000 | fid) + v
        elif kind in (S, M, R):
            body = encode(v) if kind == M else v.encode() if kind == S else v
            if len(body) < 256:
                out += struct.pack("<IB", (kind | 1) << 24 | fid, len(body)) + body
            else:
                out += struct.pack("<IH", kind << 24 | fid, len(body)) + body
    return bytes(out)


def decode(data):
    if not data:
        return {}
    if data[:2] != b"M2":
        raise Malformed("mark")
    msg, pos, n = {}, 2, len(data)

    def take(k):
        nonlocal pos
        if pos + k > n:
            raise Malformed("truncated at %d" % pos)
        pos += k
        return data[pos - k:pos]

    while pos < n:
        key = struct.unpack("<I", take(4))[0]
        top, short, fid = key >> 24 & 0xF8, key >> 24 & 1, key & 0xFFFFFF
        if top == B:
            v = bool(short)
        elif top == U:
            v = take(1)[0] if short else struct.unpack("<I", take(4))[0]
        elif top == Q:
            v = struct.unpack("<Q", take(8))[0]
        elif top == A6:
            v = take(16)
        elif top in (S, M, R):
            ln = take(1)[0] if short else struct.unpack("<H", take(2))[0]
            body = take(ln)
            v = decode(body) if top == M else body.decode("utf-8", "surrogateescape") if top == S else body
        elif top in (BA, UA, QA, A6A, SA, MA, RA):
            count = struct.unpack("<H", take(2))[0]
            v = []
            for _ in range(count):
                if top == BA:
                    v.append(take(1)[0] != 0)
                elif top == UA:
                    v.append(struct.unpack("<I", take(4))[0])
                elif top == QA:
                    v.append(struct.unpack("<Q", take(8))[0])
                elif top == A6A:
                    v.append(take(16))
                else:
                    ln = struct.unpack("<H", take(2))[0]
                    body = take(ln)
                    v.append(decode(body) if top == MA else body.decode("utf-8", "surrogateescape") if top == SA else body)
        else:
            raise Malformed("kind 0x%02x" % top)
        msg[(top, fid)] = v
    return msg


def ipv4(text):
    return int.from_bytes(bytes(int(p) for p in text.split(".")), "little")


def frames(data, proto, size=255):
    out = bytearray()
    for i in range(0, len(data), size):
        piece = data[i:i + size]
        out += bytes((len(piece), proto)) + piece
    return bytes(out)


class Client:
    """Blocking client.  The socket time-out only turns a hang into a failure;
    no test outcome depends on it."""

    def __init__(self, port, tls=False, ciphers="ADH-AES128-SHA:ADH-AES256-GCM-SHA384:@SECLEVEL=0",
                 max_version=ssl.TLSVersion.TLSv1_2, min_version=None, timeout=20):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.proto = 3 if tls else 1
        self.inbuf = bytearray()
        self.prev = 255
        self.plain = bytearray()
        self.foreign = []          # frames of other protos: (proto, payload)
        self.queue = []            # messages read but not yet asked for
        self.reqid = 0
        self.tls = None
        if tls:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
            ctx.check_hostname = False
            ctx.verify_mode = ssl.CERT_NONE
            ctx.maximum_version = max_version
            if min_version is not None:
                ctx.minimum_version = min_version
            ctx.set_ciphers(ciphers)
            self.bio_in, self.bio_out = ssl.MemoryBIO(), ssl.MemoryBIO()
            self.tls = ctx.wrap_bio(self.bio_in, self.bio_out)
            try:
                self._handshake()
            except BaseException:
                self.sock.close()
                raise

    def close(self):
        self.sock.close()

    # -- bytes ------------------------------------------------------------------
    def _recv_frames(self):
        """Read from the socket until at least one whole frame arrived; return
        the payloads of our proto (frames of other protos are kept aside)."""
        while True:
            out = []
            while len(self.inbuf) >= 2 and len(self.inbuf) >= 2 + self.inbuf[0]:
                n, p = self.inbuf[0], self.inbuf[1]
                p = self.prev if p == 0xFF else p
                self.prev = p
                payload = bytes(self.inbuf[2:2 + n])
                del self.inbuf[:2 + n]
                if p == self.proto:
                    out.append(payload)
                else:
                    self.foreign.append((p, payload))
            if out:
                return out
            data = self.sock.recv(65536)
            if not data:
                raise EOFError("server closed the connection")
            self.inbuf += data

    def _flush_tls(self, frame_size=255):
        data = self.bio_out.read()
        if data:
            self.sock.sendall(frames(data, 3, frame_size))

    def _handshake(self):
        while True:
            try:
                self.tls.do_handshake()
                self._flush_tls()
                return
            except ssl.SSLWantReadError:
                self._flush_tls()
                for payload in self._recv_frames():
                    self.bio_in.write(payload)

    def send_bytes(self, data, frame_size=255, split=None):
        """Send plaintext stream bytes, framed; `split` = n sends n-byte pieces."""
        if self.tls:
            self.tls.write(data)
            wire = frames(self.bio_out.read(), 3, frame_size)
        else:
            wire = frames(data, 1, frame_size)
        if split:
            for i in range(0, len(wire), split):
                self.sock.sendall(wire[i:i + split])
        else:
            self.sock.sendall(wire)

    def _fill_plain(self):
        for payload in self._recv_frames():
            if self.tls:
                self.bio_in.write(payload)
                while True:
                    try:
                        chunk = self.tls.read(65536)
                    except ssl.SSLWantReadError:
                        break
                    if not chunk:
                        break
                    self.plain += chunk
            else:
                self.plain += payload

    def recv_record(self):
        while True:
            if len(self.plain) >= 2:
                n = struct.unpack(">H", self.plain[:2])[0]
                if len(self.plain) >= 2 + n:
                    body = bytes(self.plain[2:2 + n])
                    del self.plain[:2 + n]
                    return body
            self._fill_plain()

    # -- messages -----------------------------------------------------------------
    def send(self, msg, **kw):
        body = encode(msg)
        self.send_bytes(struct.pack(">H", len(body)) + body, **kw)

    def recv(self):
        if self.queue:
            return self.queue.pop(0)
        return decode(self.recv_record())

    def request(self, path, cmd, fields=None, **kw):
        """Send a request with a reply expected and return its reply; other
        messages that arrive first are kept for `next_notification`."""
        self.reqid += 1
        msg = {(UA, TO): list(path), (U, REQID): self.reqid, (U, TYPE): 1, (B, REPLYEXP): True}
        if cmd is not None:
            msg[(U, CMD)] = cmd
        msg.update(fields or {})
        self.send(msg, **kw)
        kept = []
        while True:
            m = decode(self.recv_record())
            if m.get((U, REQID)) == self.reqid:
                self.queue = kept + self.queue
                return m
            kept.append(m)

    def post(self, path, cmd, fields=None):
        """A request without a reply (subscribe, unsubscribe)."""
        msg = {(UA, TO): list(path), (U, CMD): cmd}
        msg.update(fields or {})
        self.send(msg)

    def login(self, user="admin", password=""):
        return self.request([13, 4], 1, {(S, 1): user, (U, 7): 11, (S, 3): password})

    def get_all(self, path, filt=7, single=None):
        """Read a whole list page by page; returns (objects, replies)."""
        cursor, objs, replies = BADID, [], []
        while True:
            f = {(U, GETALLID): cursor, (U, FILTER): filt}
            if single is not None:
                f[(U, ID)] = single
            r = self.request(path, GETALL, f)
            replies.append(r)
            if is_error(r):
                return objs, replies
            page = r.get((MA, OBJS), [])
            objs += page
            cursor = r.get((U, GETALLID), BADID)
            if cursor == BADID or not page:
                return objs, replies


def is_error(reply):
    return reply.get((U, STATUS), 1) == 2
