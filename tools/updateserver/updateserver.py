#!/usr/bin/env python3
"""updateserver: a stand-in for the update web server the client fetches its packages from.

Serves the files below --root over plain HTTP/1.1 on loopback (GET only), one log line per
request on stdout: "<method> <path> <status> <bytes>". A missing file gets 404 with a short body;
a path with a ".." component or a NUL gets 400. Once listening it writes {"port": P} to
--ready-file. Python 3 standard library only.

--fault makes every reply to a package request go wrong in one way, for the client's tests:
  split-head   the head in two writes, cut inside its final CR LF CR LF, with a pause between
  no-length    no Content-Length header; the body follows and the connection closes
  zero-length  Content-Length: 0 and no body
  slow-body    the body in 100-byte writes with a pause after each
  short-body   half of the body, then the connection closes
  stall-body   the head and 100 bytes of the body, then nothing until the client closes
  not-found    404 with a body, even for files that exist
A request path "/fault/<name>/<path>" applies that fault to <path> alone, so that one server
serves every case of a test.
"""

import argparse
import http.server
import json
import os
import socketserver
import sys
import time

FAULTS = ("split-head", "no-length", "zero-length", "slow-body", "short-body", "stall-body", "not-found")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "updateserver"
    sys_version = ""

    def log_message(self, fmt, *args):  # the one line per request is written by reply()
        pass

    def reply(self, status, body, fault=None, length=True):
        head = "HTTP/1.1 %d %s\r\n" % (status, self.responses.get(status, ("",))[0])
        head += "Content-Type: application/octet-stream\r\n"
        if length:
            head += "Content-Length: %d\r\n" % (0 if fault == "zero-length" else len(body))
        head += "Connection: close\r\n\r\n"
        head = head.encode("ascii")
        sent = 0
        try:
            if fault == "split-head":
                self.wfile.write(head[:-2])
                self.wfile.flush()
                time.sleep(0.2)
                self.wfile.write(head[-2:])
            else:
                self.wfile.write(head)
            if fault == "zero-length":
                pass
            elif fault == "slow-body":
                for i in range(0, len(body), 100):
                    self.wfile.write(body[i:i + 100])
                    self.wfile.flush()
                    sent += len(body[i:i + 100])
                    time.sleep(0.01)
            elif fault == "stall-body":
                self.wfile.write(body[:100])
                self.wfile.flush()
                sent = 100
                # Silent until the client gives up and closes (bounded, so the thread ends).
                self.connection.settimeout(600)
                try:
                    self.rfile.read(1)
                except OSError:
                    pass
            elif fault == "short-body":
                self.wfile.write(body[:len(body) // 2])
                sent = len(body) // 2
            else:
                self.wfile.write(body)
                sent = len(body)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True
        print("%s %s %d %d" % (self.command, self.path, status, sent), flush=True)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        parts = [p for p in path.split("/") if p]
        if any(p == ".." for p in parts) or "\0" in path or "\\" in path:
            self.reply(400, b"bad path\n")
            return
        fault = self.server.fault
        if len(parts) > 2 and parts[0] == "fault" and parts[1] in FAULTS:
            fault, parts = parts[1], parts[2:]
        target = os.path.join(self.server.root, *parts)
        if fault == "not-found" or not os.path.isfile(target):
            self.reply(404, b"<html><body>404 not found</body></html>\n")
            return
        with open(target, "rb") as f:
            body = f.read()
        # The signature beside a package is served plainly, so that a fault hits the package.
        if target.endswith(".sig"):
            fault = None
        self.reply(200, body, fault, length=fault != "no-length")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True, help="folder whose files are served")
    parser.add_argument("--port", type=int, default=0, help="port, 0 for any free one")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--ready-file", help='write {"port": P} here once listening')
    parser.add_argument("--fault", choices=FAULTS)
    args = parser.parse_args()
    server = Server((args.host, args.port), Handler)
    server.root = os.path.abspath(args.root)
    server.fault = args.fault
    port = server.server_address[1]
    if args.ready_file:
        tmp = args.ready_file + ".tmp"
        with open(tmp, "w") as f:
            json.dump({"port": port}, f)
        os.replace(tmp, args.ready_file)
    print("updateserver: serving %s on %s:%d" % (server.root, args.host, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
