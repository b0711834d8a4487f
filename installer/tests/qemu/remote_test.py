#!/usr/bin/env python3
"""Boots the real static installer in qemu in its remote mode ("/TYPE" "net") with a virtio
network card on qemu's stream backend, connected to the test installation server
(tools/installserver) speaking raw Ethernet; nothing leaves the machine. The exchange is
recorded by qemu's filter-dump into a pcap that is read back independently of the server.

Checked: the serial console's lines in order, and in the pcap the DRVR broadcast (source
0.0.0.0:5000, limited broadcast, sequence 1, acknowledgement 0, no receiver), the server's
addressed OFDR and the installer's RETR numbered 1/1. Logs and pcaps stay in --output."""

import argparse
import json
import os
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "qemu"))
import qemuharness  # noqa: E402

GUEST_MAC = "52:54:00:0a:0b:0c"
SERVER_MAC = "02:00:00:00:00:01"
ENTER = ("Press ENTER to reboot", "\n")


def pcap_frames(path):
    """The Ethernet frames of a classic little-endian pcap file."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 24 or struct.unpack_from("<I", data)[0] != 0xA1B2C3D4:
        raise ValueError("%s is no pcap file" % path)
    frames, at = [], 24
    while at + 16 <= len(data):
        caplen = struct.unpack_from("<I", data, at + 8)[0]
        frames.append(data[at + 16:at + 16 + caplen])
        at += 16 + caplen
    return frames


def udp_datagrams(frames):
    """(source IP, source port, destination IP, destination port, payload) of unfragmented
    IPv4/UDP frames; fragments are skipped (the small requests are never fragmented)."""
    out = []
    for f in frames:
        if len(f) < 42 or f[12:14] != b"\x08\x00" or f[23] != 17:
            continue
        ihl = (f[14] & 15) * 4
        flags = struct.unpack_from("!H", f, 20)[0]
        if flags & 0x3FFF:
            continue
        ip = f[14:]
        sport, dport, ulen = struct.unpack_from("!HHH", ip, ihl)
        out.append((ip[12:16], sport, ip[16:20], dport, ip[ihl + 8:ihl + ulen]))
    return out


def header(payload):
    sender, receiver, _zero, length, seq, ack = struct.unpack_from("<6s6sHHHH", payload)
    return sender, receiver, length, seq, ack, payload[20:]


def mac(text):
    return bytes(int(p, 16) for p in text.split(":"))


def run(args, kernel):
    os.makedirs(args.output, exist_ok=True)
    driver = os.path.join(args.output, "drivers.pkg")
    with open(driver, "wb") as f:
        f.write(b"not a package, refused by the install child\n")
    ready = os.path.join(args.output, "server.json")
    if os.path.exists(ready):
        os.unlink(ready)
    server = subprocess.Popen(
        [sys.executable, "-B", args.server, "--ethernet", "127.0.0.1:0", "--mac", SERVER_MAC,
         "--driver", "drivers.pkg=" + driver, "--traffic-log", os.path.join(args.output, "traffic.jsonl"),
         "--ready-file", ready])
    try:
        for _ in range(600):
            if os.path.exists(ready) or server.poll() is not None:
                break
            time.sleep(0.1)
        with open(ready) as f:
            port = json.load(f)["port"]
        image = qemuharness.installer_initramfs(kernel, args.installer, args.preinit,
                                                files={"/TYPE": "net\n"})
        initrd = os.path.join(args.output, "remote.cpio")
        image.write(initrd)
        pcap = os.path.join(args.output, "remote.pcap")
        extra = ["-netdev", "stream,id=n0,server=off,addr.type=inet,addr.host=127.0.0.1,addr.port=%d" % port,
                 "-device", "virtio-net-pci,netdev=n0,mac=" + GUEST_MAC,
                 "-object", "filter-dump,id=d0,netdev=n0,file=" + pcap]
        log = os.path.join(args.output, "remote.log")
        result = qemuharness.boot(kernel.image, initrd, log, answers=[ENTER], timeout=args.timeout,
                                  extra_args=extra)
    finally:
        server.terminate()
        server.wait()

    problems = []
    if result.timed_out:
        problems.append("no reboot within %d s" % args.timeout)
    expected = ["remote installation", "mac-address: " + GUEST_MAC.upper(), "Waiting for drivers...",
                "Retrieving drivers...", "FATAL ERROR: ", "Press ENTER to reboot", "Rebooting..."]
    position = 0
    for line in expected:
        found = result.log.find(line, position)
        if found < 0:
            problems.append("missing (in this order): %r" % line)
        else:
            position = found + len(line)
    datagrams = udp_datagrams(pcap_frames(pcap)) if os.path.exists(pcap) else []
    drvr = [d for d in datagrams if d[4][20:24] == b"DRVR"]
    ofdr = [d for d in datagrams if d[4][20:24] == b"OFDR"]
    retr = [d for d in datagrams if d[4][20:24] == b"RETR"]
    if not drvr:
        problems.append("no DRVR in the pcap")
    else:
        src, sport, dst, dport, payload = drvr[0]
        sender, receiver, length, seq, ack, body = header(payload)
        if (src, sport, dst, dport) != (bytes(4), 5000, b"\xff" * 4, 5000):
            problems.append("DRVR not from 0.0.0.0:5000 to 255.255.255.255:5000")
        if (sender, receiver, seq, ack) != (mac(GUEST_MAC), bytes(6), 1, 0):
            problems.append("DRVR header %r" % ((sender, receiver, seq, ack),))
        if length != len(body) or not body.startswith(b"DRVR\n") or not body.endswith(b"\0"):
            problems.append("DRVR payload %r" % body)
    if not ofdr or header(ofdr[0][4])[:2] != (mac(SERVER_MAC), mac(GUEST_MAC)):
        problems.append("no OFDR addressed to the guest in the pcap")
    if not retr or header(retr[0][4])[3:5] != (1, 1):
        problems.append("no RETR numbered 1/1 in the pcap")
    return problems, log, result.seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--installer", required=True)
    parser.add_argument("--preinit", required=True)
    parser.add_argument("--kernel-cache", required=True)
    parser.add_argument("--server", default=os.path.join(ROOT, "tools", "installserver"))
    parser.add_argument("--output", required=True)
    parser.add_argument("--timeout", type=int, default=240)
    args = parser.parse_args()
    kernel = qemuharness.fetch_kernel(args.kernel_cache)
    problems, log, seconds = run(args, kernel)
    print("remote: %s in %.0f s (%s)" % ("ok" if not problems else "FAILED", seconds, log))
    for p in problems:
        print("  " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
