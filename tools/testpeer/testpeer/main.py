"""Command line of the test server."""

import argparse
import asyncio
import json
import os
import random
import signal
import sys

from .control import start_control
from .connection import DEFAULT_DH
from .server import Server
from .store import Store

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(os.path.dirname(HERE), "data", "sample-network.json")


def parse_args(argv):
    p = argparse.ArgumentParser(prog="testpeer", description=(
        "Simulated monitoring server on 127.0.0.1: logs in, serves object lists in "
        "pages, sends notifications, applies commands and injects faults on request."))
    p.add_argument("--host", default="127.0.0.1",
                   help="address to listen on (default 127.0.0.1)")
    p.add_argument("--port", type=int, default=8291,
                   help="port to listen on; 0 picks a free one (default 8291)")
    p.add_argument("--tls", action="store_true",
                   help="speak anonymous TLS (frame proto 3) instead of plain (proto 1)")
    p.add_argument("--dh", default=DEFAULT_DH, help="DH parameter file for TLS")
    p.add_argument("--store", default=SAMPLE,
                   help="JSON file of objects (default: the sample network)")
    p.add_argument("--mib", default=None, metavar="FILE",
                   help="replace the store's MIB nodes and modules by those of this store file")
    p.add_argument("--empty", action="store_true",
                   help="start with no objects but one server configuration")
    p.add_argument("--user", default="admin")
    p.add_argument("--password", default=os.environ.get("TESTPEER_PASSWORD", ""),
                   help="password (default: $TESTPEER_PASSWORD, else empty)")
    p.add_argument("--version-text", default="6.43", help="server version text")
    p.add_argument("--settings-path", default="/zorv/")
    p.add_argument("--run-id", type=int, default=1)
    p.add_argument("--page-size", type=int, default=100, help="objects per get-all page")
    p.add_argument("--control-port", type=int, default=None,
                   help="also open the JSON control channel on this port (0: any free one)")
    p.add_argument("--traffic-log", default=None, help="append the decoded traffic to this file")
    p.add_argument("--churn", type=float, default=0, metavar="SECONDS",
                   help="for demonstrations: flip a service's status every SECONDS")
    p.add_argument("--ready-file", default=None,
                   help="write {\"port\": ..., \"control_port\": ...} here once listening")
    args = p.parse_args(argv)
    if args.page_size < 1:
        p.error("--page-size must be at least 1")
    return args


MIB_TYPES = ("Mib Node", "Mib Module")


def with_mib(data, path):
    """The store data with its MIB nodes and modules replaced by the file's."""
    with open(path, encoding="utf-8") as f:
        mib = json.load(f)
    kept = [o for o in data.get("objects", []) if not (isinstance(o, dict) and o.get("type") in MIB_TYPES)]
    added = [o for o in mib.get("objects", []) if isinstance(o, dict) and o.get("type") in MIB_TYPES]
    out = dict(data)
    out["objects"] = added + kept
    return out


def build_server(args):
    store = Store()
    if args.empty:
        data = {"objects": [{"type": "Server Configuration", "name": "config"}]}
        store.load(data)
    else:
        with open(args.store, encoding="utf-8") as f:
            data = json.load(f)
        if args.mib:
            data = with_mib(data, args.mib)
        store.load(data)
    server = Server(store=store, host=args.host, port=args.port, tls=args.tls, dh_file=args.dh,
                    user=args.user, password=args.password, version=args.version_text,
                    settings_path=args.settings_path, run_id=args.run_id,
                    page_size=args.page_size, traffic_file=args.traffic_log)
    server.load_services(data)
    return server


async def run(args):
    server = build_server(args)
    await server.start()
    control_port = None
    if args.control_port is not None:
        # The control channel changes everything and asks for nothing: loopback only.
        _, control_port = await start_control(server, "127.0.0.1", args.control_port)
    print("testpeer: listening on %s:%d (%s)%s" % (
        args.host, server.port, "tls" if args.tls else "plain",
        "" if control_port is None else ", control on port %d" % control_port), flush=True)
    if args.ready_file:
        tmp = args.ready_file + ".tmp"
        with open(tmp, "w") as f:
            json.dump({"port": server.port, "control_port": control_port}, f)
        os.replace(tmp, args.ready_file)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    if args.churn > 0:
        loop.create_task(churn(server, args.churn, stop))
    for sig in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    await server.stop()


async def churn(server, period, stop):
    rng = random.Random(1)
    while not stop.is_set():
        try:
            await asyncio.wait_for(stop.wait(), period)
        except asyncio.TimeoutError:
            server.churn_step(rng)


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        asyncio.run(run(args))
    except (OSError, ValueError) as e:
        print("testpeer: %s" % e, file=sys.stderr)
        return 1
    return 0
