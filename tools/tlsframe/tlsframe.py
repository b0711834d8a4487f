#!/usr/bin/env python3
"""Frame adapter between the client's frame layer and `openssl s_server`.

The client carries TLS records inside proto-3 frames ([length 0..255][proto][data]); OpenSSL's
own server speaks bare TLS. For every connection this adapter starts one anonymous-DH
`openssl s_server -nocert`, unwraps the client's frames towards it and wraps its bytes into
proto-3 frames back. The server's standard output (the plaintext it received) is fed back into
its standard input, so the server echoes every byte: a TLS peer that the client's authors did
not write.

    python3 tools/tlsframe/tlsframe.py --port 0
    -> tlsframe: listening on 127.0.0.1:PORT

Stop it with SIGTERM.
"""

import argparse
import signal
import socket
import subprocess
import sys
import threading
import time

PROTO_TLS = 3
SAME_PROTO = 0xFF
CIPHERS = "ADH-AES256-GCM-SHA384:ADH-AES128-GCM-SHA256:ADH-AES128-SHA:@SECLEVEL=0"


def log(text):
    print("tlsframe: " + text, file=sys.stderr, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class FrameParser:
    """Cuts a byte stream into frames; keeps an incomplete one for the next chunk."""

    def __init__(self):
        self.buffer = bytearray()
        self.previous = SAME_PROTO

    def feed(self, data):
        self.buffer += data
        frames = []
        pos = 0
        while len(self.buffer) - pos >= 2:
            length = self.buffer[pos]
            if len(self.buffer) - pos < 2 + length:
                break
            proto = self.buffer[pos + 1]
            if proto == SAME_PROTO:
                proto = self.previous
            self.previous = proto
            frames.append((proto, bytes(self.buffer[pos + 2:pos + 2 + length])))
            pos += 2 + length
        del self.buffer[:pos]
        return frames


def frame(data):
    out = bytearray()
    for pos in range(0, len(data), 255):
        piece = data[pos:pos + 255]
        out += bytes((len(piece), PROTO_TLS)) + piece
    return bytes(out)


def connect_with_retries(port, bound_seconds=30):
    """s_server needs a moment to listen; retry until it does (the bound only stops a hang)."""
    deadline = time.monotonic() + bound_seconds
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port))
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.02)


def serve(client, openssl, ciphers, dhparam):
    port = free_port()
    command = [openssl, "s_server", "-accept", "127.0.0.1:%d" % port, "-naccept", "1", "-nocert",
               "-cipher", ciphers, "-tls1_2", "-quiet"]
    if dhparam:
        command += ["-dhparam", dhparam]
    server = subprocess.Popen(
        command,
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        upstream = connect_with_retries(port)
    except OSError as e:
        log("s_server did not listen: %s" % e)
        server.kill()
        client.close()
        return

    def echo():
        # The plaintext the server received goes back in as what it shall send.
        try:
            while True:
                data = server.stdout.read1(65536)
                if not data:
                    break
                server.stdin.write(data)
                server.stdin.flush()
        except (OSError, ValueError):
            pass

    def down():
        try:
            while True:
                data = upstream.recv(65536)
                if not data:
                    break
                client.sendall(frame(data))
        except OSError:
            pass
        try:
            client.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    threads = [threading.Thread(target=echo, daemon=True), threading.Thread(target=down, daemon=True)]
    for t in threads:
        t.start()
    parser = FrameParser()
    try:
        while True:
            data = client.recv(65536)
            if not data:
                break
            for proto, payload in parser.feed(data):
                if proto == PROTO_TLS:
                    upstream.sendall(payload)
                else:
                    log("ignore frame proto:%d, len:%d" % (proto, len(payload)))
    except OSError:
        pass
    try:
        upstream.shutdown(socket.SHUT_WR)
    except OSError:
        pass
    threads[1].join()
    upstream.close()
    client.close()
    server.terminate()
    server.wait()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--openssl", default="openssl")
    parser.add_argument("--cipher", default=CIPHERS)
    parser.add_argument("--dhparam", default=None, help="a DH group file for the server (PEM)")
    args = parser.parse_args(argv)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(8)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("tlsframe: listening on 127.0.0.1:%d" % listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, args.openssl, args.cipher, args.dhparam), daemon=True).start()


if __name__ == "__main__":
    main()
