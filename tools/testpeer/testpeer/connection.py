"""A client's connection to the simulated server: frames, records and TLS in,
and the writer task out, which is where writes are split, held or doubled for
fault tests.  What a record asks for is the server's (server.py)."""

import asyncio
import os
import socket
import ssl
import traceback

from . import consts, m2
from .frames import (FrameReader, RecordReader, make_frames, make_record,
                     PROTO_PLAIN, PROTO_TLS)

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DH = os.path.join(os.path.dirname(HERE), "data", "dh2048.pem")

# Anonymous Diffie-Hellman with AES only; these suites need security level 0
# and do not exist in TLS 1.3.  Anonymous TLS keeps the traffic from
# eavesdroppers but does not stop a man in the middle.
TLS_CIPHERS = ("ADH-AES256-GCM-SHA384:ADH-AES128-GCM-SHA256:ADH-AES256-SHA256:"
               "ADH-AES128-SHA256:ADH-AES256-SHA:ADH-AES128-SHA:@SECLEVEL=0")


def make_tls_context(dh_file=DEFAULT_DH):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.maximum_version = ssl.TLSVersion.TLSv1_2
    ctx.set_ciphers(TLS_CIPHERS)
    ctx.load_dh_params(dh_file)
    ctx.options |= getattr(ssl, "OP_SINGLE_DH_USE", 0)
    return ctx


class Connection:
    def __init__(self, server, cid, reader, writer):
        self.server = server
        self.cid = cid
        self.reader = reader
        self.writer = writer
        self.frames = FrameReader()
        self.records = RecordReader()
        self.proto = PROTO_TLS if server.tls_context else PROTO_PLAIN
        self.tls = None
        self.handshaken = False
        self.pending_plain = []
        if server.tls_context:
            self.tls_in = ssl.MemoryBIO()
            self.tls_out = ssl.MemoryBIO()
            self.tls = server.tls_context.wrap_bio(self.tls_in, self.tls_out, server_side=True)
        self.logged_in = False
        self.user = None
        self.subs = set()          # (path, handler id)
        self.held = []
        self.closed = False
        self.out_queue = asyncio.Queue()
        self.writer_task = None

    # -- input ------------------------------------------------------------------
    async def run(self):
        sock = self.writer.get_extra_info("socket")
        if sock is not None:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # With no write buffer allowance, drain() waits until the kernel has each
        # piece, so split writes really leave as separate sends.
        self.writer.transport.set_write_buffer_limits(0)
        self.writer_task = asyncio.ensure_future(self._write_loop())
        try:
            while not self.closed:
                data = await self.reader.read(65536)
                if not data:
                    self.log("event", "peer closed the connection")
                    break
                self.on_bytes(data)
        except (ConnectionError, OSError) as e:
            self.log("event", "receive failed: %s" % e)
        except Exception as e:    # a fault of this server ends this connection only
            self.log("event", "internal error: %s" % "".join(
                traceback.format_exception_only(type(e), e)).strip())
        finally:
            self.close()
            await self.writer_task

    def on_bytes(self, data):
        for proto, payload in self.frames.feed(data):
            if self.closed:
                return
            if proto != self.proto:
                self.log("event", "ignore frame proto:%d, len:%d" % (proto, len(payload)))
                continue
            if self.tls is not None:
                self.tls_in.write(payload)
                self._pump_tls()
            else:
                self.on_plain(payload)

    def _pump_tls(self):
        try:
            if not self.handshaken:
                try:
                    self.tls.do_handshake()
                except ssl.SSLWantReadError:
                    return
                finally:
                    self._flush_tls()
                self.handshaken = True
                self.log("event", "tls %s %s" % (self.tls.version(), self.tls.cipher()[0]))
                pending, self.pending_plain = self.pending_plain, []
                for data in pending:
                    self._send_plain(data)
            while not self.closed:
                try:
                    data = self.tls.read(65536)
                except ssl.SSLWantReadError:
                    break
                if not data:
                    break
                self.on_plain(data)
        except ssl.SSLZeroReturnError:
            self.log("event", "tls closed by peer")
            self.close()
        except ssl.SSLError as e:
            self.log("event", "tls failed: %s" % e)
            self._flush_tls()
            self.close()

    def on_plain(self, data):
        for body in self.records.feed(data):
            if self.closed:
                return
            try:
                msg = m2.Message.decode(body)
            except m2.M2Error as e:
                # Dropped whole: a half-read request is never acted on.
                shown = body[:256].hex() + ("..." if len(body) > 256 else "")
                self.log("in", "malformed record (%s): %s" % (e, shown))
                continue
            self.log("in", self.server.describe(msg, msg.u32s(consts.SYS_TO, [])), msg)
            self.server.dispatch(self, msg)

    # -- output -------------------------------------------------------------------
    def send(self, msg, path=()):
        """Send a message; `path` is the list path it speaks of, for the log."""
        if self.closed:
            return
        if self.server.faults.silent:
            self.log("event", "silent, not sent: " + self.server.describe(msg, path), msg)
            return
        body = msg.encode(self.server.faults.long_forms)
        self.log("out", self.server.describe(msg, path), msg)
        self._send_plain(make_record(body))

    def send_record_body(self, body, note):
        self.log("out", note)
        self._send_plain(make_record(body))

    def _send_plain(self, data):
        if self.tls is None:
            self.write_frames(data, PROTO_PLAIN)
            return
        if not self.handshaken:
            self.pending_plain.append(data)
            return
        try:
            self.tls.write(data)
        except ssl.SSLError as e:
            self.log("event", "tls write failed: %s" % e)
            self.close()
            return
        self._flush_tls()

    def _flush_tls(self):
        data = self.tls_out.read()
        if data:
            self.write_frames(data, PROTO_TLS)

    def write_frames(self, data, proto):
        f = self.server.faults
        self.write_raw(make_frames(data, proto, f.frame_size, f.same_proto, f.empty_every))

    def write_raw(self, data):
        if self.closed:
            return
        for piece in self.server.faults.split(data):
            self.out_queue.put_nowait(piece)

    async def _write_loop(self):
        try:
            while True:
                piece = await self.out_queue.get()
                if piece is None:
                    break
                self.writer.write(piece)
                await self.writer.drain()
        except (ConnectionError, OSError) as e:
            self.log("event", "send failed: %s" % e)
        finally:
            self.writer.close()
            self.server.forget(self)

    def close(self):
        """Close after the bytes already queued have left."""
        if not self.closed:
            self.closed = True
            self.log("event", "closing")
            self.out_queue.put_nowait(None)

    def release_held(self):
        held, self.held = self.held, []
        for msg, path in held:
            self.send(msg, path)
        return len(held)

    def log(self, direction, text, msg=None):
        self.server.traffic.add(self.cid, direction, text, msg)

