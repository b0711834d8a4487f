"""Command line of the test installation server."""

import argparse
import json
import os
import signal
import sys
import threading
import time

from .carrier import EthernetCarrier, UdpCarrier
from .engine import Engine, Faults, Item
from .frame import MAX_PAYLOAD, PORT, mac_text, parse_mac
from .traffic import TrafficLog


def _numbers(text):
    return {int(n) for n in text.split(",") if n}


def _item(text):
    name, sep, path = text.partition("=")
    if not sep:
        path, name = text, os.path.basename(text)
    with open(path, "rb") as f:
        return Item(name, f.read())


def parse_args(argv):
    p = argparse.ArgumentParser(prog="installserver", description=(
        "Test installation server: offers a driver file and an installation to the installer's "
        "remote mode and serves the files block by block, with fault switches."))
    carrier = p.add_mutually_exclusive_group()
    carrier.add_argument("--udp", action="store_true", help="UDP sockets (the default)")
    carrier.add_argument("--ethernet", metavar="HOST:PORT",
                         help="listen for qemu's stream network backend and speak raw Ethernet")
    p.add_argument("--bind", default="0.0.0.0", help="UDP address to receive on")
    p.add_argument("--port", type=int, default=PORT, help="UDP port to receive on (default 5000)")
    p.add_argument("--send-to", default="255.255.255.255:%d" % PORT, metavar="ADDR:PORT",
                   help="where UDP answers go (default the limited broadcast, port 5000)")
    p.add_argument("--device", help="bind the UDP socket to this network device")
    p.add_argument("--mac", help="the server's hardware address (default: the device's, else "
                   "02:00:00:00:00:01)")
    p.add_argument("--driver", type=_item, metavar="[NAME=]PATH", help="the driver file (OFDR)")
    p.add_argument("--file", type=_item, action="append", default=[], metavar="[NAME=]PATH",
                   help="a file of the installation, in order (repeatable)")
    p.add_argument("--offer", default="test installation", help="the offer line")
    p.add_argument("--keep", action="store_true", help="the offer says keep")
    p.add_argument("--keep-no-eol", action="store_true", help="'keep' without its line end")
    p.add_argument("--block-size", type=int, default=MAX_PAYLOAD)
    p.add_argument("--drop", type=_numbers, default=set(), metavar="N[,N]",
                   help="do not send these transmissions (counted from 1)")
    p.add_argument("--delay", action="append", default=[], metavar="N:SECONDS")
    p.add_argument("--wrong-seq", type=_numbers, default=set(), metavar="N[,N]")
    p.add_argument("--wrong-sender", type=_numbers, default=set(), metavar="N[,N]")
    p.add_argument("--unaddressed", type=_numbers, default=set(), metavar="N[,N]")
    p.add_argument("--long-offer", action="store_true",
                   help="answer DSCV with a 513-character offer first, the real one 0.2 s later")
    p.add_argument("--rogue", action="store_true",
                   help="a second server answers discovery late and injects copies of answers")
    p.add_argument("--ignore", action="append", default=[], metavar="TAG[:N]",
                   help="leave the first N requests with TAG unanswered (all without N)")
    p.add_argument("--silent-after", type=int, default=None, metavar="N",
                   help="answer nothing more once N transmissions were sent")
    p.add_argument("--header", action="append", default=[], metavar="NAME=PAYLOAD",
                   help="announce the file NAME with this FILE payload instead of its own "
                   "(backslash escapes such as \\n are decoded)")
    p.add_argument("--traffic-log", help="write the traffic here, one JSON object a line")
    p.add_argument("--ready-file", help="write {\"port\": ..., \"mac\": ...} here when ready")
    p.add_argument("--exit-after-term", type=float, default=None, metavar="SECONDS",
                   help="exit this long after the first TERM")
    args = p.parse_args(argv)
    if not 1 <= args.block_size <= MAX_PAYLOAD:
        p.error("--block-size must be 1..%d" % MAX_PAYLOAD)
    return args


def build_faults(args):
    f = Faults()
    f.drop, f.wrong_seq = args.drop, args.wrong_seq
    f.wrong_sender, f.unaddressed = args.wrong_sender, args.unaddressed
    for d in args.delay:
        n, _, s = d.partition(":")
        f.delay[int(n)] = float(s)
    f.long_offer, f.rogue = args.long_offer, args.rogue
    f.silent_after = args.silent_after
    f.keep = "noeol" if args.keep_no_eol else ("yes" if args.keep else "no")
    for spec in args.header:
        name, _, payload = spec.partition("=")
        f.headers[name] = payload.encode("latin-1").decode("unicode_escape").encode("latin-1")
    for spec in args.ignore:
        tag, _, n = spec.partition(":")
        f.ignore[tag] = int(n) if n else -1
    return f


def server_mac(args):
    if args.mac:
        return parse_mac(args.mac)
    if args.device:
        with open("/sys/class/net/%s/address" % args.device) as f:
            return parse_mac(f.read().strip())
    return parse_mac("02:00:00:00:00:01")


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    log = TrafficLog(args.traffic_log)
    engine = Engine(server_mac(args), driver=args.driver, files=args.file, offer=args.offer,
                    faults=build_faults(args), block_size=args.block_size, log=log)
    if args.ethernet:
        host, _, port = args.ethernet.rpartition(":")
        carrier = EthernetCarrier(engine, listen=(host or "127.0.0.1", int(port)))
    else:
        addr, _, port = args.send_to.rpartition(":")
        carrier = UdpCarrier(engine, bind=(args.bind, args.port), send_to=(addr, int(port)),
                             device=args.device)
    signal.signal(signal.SIGTERM, lambda *_: carrier.stop())
    ready = {"port": carrier.address[1], "mac": mac_text(engine.mac)}
    if args.ready_file:
        tmp = args.ready_file + ".tmp"
        with open(tmp, "w") as f:
            json.dump(ready, f)
        os.replace(tmp, args.ready_file)
    print("installserver: ready %s" % json.dumps(ready), flush=True)
    if args.exit_after_term is not None:
        def watch():
            while not engine.terminated:
                time.sleep(0.05)
            time.sleep(args.exit_after_term)
            carrier.stop()
        threading.Thread(target=watch, daemon=True).start()
    try:
        carrier.run()
    except KeyboardInterrupt:
        pass
    return 0
