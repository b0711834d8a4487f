#!/usr/bin/env python3
"""Whole remote installations in qemu: the real static installer (with the package tests' key)
boots with "/TYPE" "net" and a virtio network card on qemu's stream backend, connected to the
test installation server (tools/installserver) speaking raw Ethernet; nothing leaves the machine.

The disk hangs on a virtio SCSI controller whose drivers are not in the boot image: they come
in the server's signed driver package, whose files are the storage modules the installer loads.
Then two signed package streams and a script install onto the disk, with answers lost on the
way. Checked from outside: the serial console's order, the pcap that qemu's filter-dump wrote
(read back here, IPv4 fragments joined: tags in order, every request's and answer's sequence
and acknowledgement, resends), sfdisk, `e2fsck -fn` and debugfs (files, modes, contents).
Further boots: "keep" over the first installation keeps its configuration store, while a
second server forges a copy of every answer; a 100 MiB disk (one partition, RESET written); a
stream altered after signing installs nothing and fails the installation. Logs and pcaps stay
in --output, and the images of a boot that failed."""

import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "qemu"))
sys.path.insert(0, HERE)
import diskprep_test as prep  # noqa: E402
import install_test  # noqa: E402
import qemuharness  # noqa: E402

SERVER_MAC = "02:00:00:00:00:01"
ENTER = ("Press ENTER to reboot", "\n")
ANSWER_TAGS = {b"OFDR", b"OFFR", b"FILE", b"DONE", b"TERM"}

# The SCSI slots of the installer's storage list, filled from the test kernel. The kernel has no
# module of its own for the list's scan-waiting slot (between the SCSI core and the disk
# driver), so the package carries the test machine's SCSI host driver there: it must load after
# the core and before the disk driver, and the list gives no other place in that order.
DRIVER_FILES = [("kernel/drivers/scsi/scsi_mod.ko", "scsi_mod"),
                ("kernel/drivers/scsi/scsi_wait_scan.ko", "virtio_scsi"),
                ("kernel/drivers/scsi/sd_mod.ko", "sd_mod")]
# Loaded by the preinit: the network card and the libraries the driver package's modules use;
# nothing that reaches the disk.
BOOT_MODULES = ["virtio_pci", "virtio_net", "scsi_common"]


# ---------------------------------------------------------------------------------------------
# pcap reading (classic little-endian pcap, Ethernet, IPv4 with fragments, UDP)


def pcap_frames(path):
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
    """The UDP payloads of the IPv4 frames in capture order, fragments joined (a datagram is
    placed where its last fragment arrived): (source IP, source port, destination IP,
    destination port, payload)."""
    out, pending = [], {}
    for f in frames:
        if len(f) < 34 or f[12:14] != b"\x08\x00":
            continue
        ip = f[14:]
        ihl = (ip[0] & 15) * 4
        total = struct.unpack_from("!H", ip, 2)[0]
        ident, flags = struct.unpack_from("!HH", ip, 4)
        if ip[9] != 17:
            continue
        body = ip[ihl:total]
        offset, more = (flags & 0x1FFF) * 8, bool(flags & 0x2000)
        key = (ip[12:16], ip[16:20], ident)
        if offset or more:
            parts = pending.setdefault(key, {"parts": {}, "end": None})
            parts["parts"][offset] = body
            if not more:
                parts["end"] = offset + len(body)
            joined, at = b"", 0
            while at in parts["parts"]:
                joined += parts["parts"][at]
                at += len(parts["parts"][at])
            if parts["end"] is None or at != parts["end"]:
                continue
            del pending[key]
            body = joined
        sport, dport, ulen = struct.unpack_from("!HHH", body)
        out.append((ip[12:16], sport, ip[16:20], dport, body[8:ulen]))
    return out


class Frame:
    def __init__(self, raw):
        self.raw = raw
        self.sender, self.receiver, _zero, self.length, self.seq, self.ack = \
            struct.unpack_from("<6s6sHHHH", raw)
        self.payload = raw[20:]
        self.tag = self.payload[:4]


def mac(text):
    return bytes(int(p, 16) for p in text.split(":"))


def check_exchange(frames, guest, server):
    """The protocol's numbering through a whole run, from the capture: broadcasts numbered 1/0;
    every addressed request acknowledges its own number (the peer's last answer), the first
    after discovery is 1 and each repeats or follows the one before, byte for byte when
    repeated; every answer carries the next number after the request it answers, and an answer
    sent again is the same bytes. Returns the problems."""
    problems = []
    previous = None    # the installer's last addressed request
    answered = {}      # request sequence -> the answer's bytes (repeats must be identical)
    for f in frames:
        if len(f.payload) != f.length:
            problems.append("frame length %d with %d payload bytes" % (f.length, len(f.payload)))
            continue
        if f.sender == guest and f.tag in (b"DRVR", b"DSCV"):
            if (f.receiver, f.seq, f.ack) != (bytes(6), 1, 0) or not f.payload.endswith(b"\0"):
                problems.append("broadcast %s numbered %d/%d" % (f.tag, f.seq, f.ack))
            previous, answered = None, {}
        elif f.sender == guest:
            if f.receiver != server:
                problems.append("%s not addressed to the server" % f.tag)
            if f.ack != f.seq:
                problems.append("%s %d acknowledges %d" % (f.tag, f.seq, f.ack))
            if previous is None:
                if f.seq != 1:
                    problems.append("first request after discovery is %s %d" % (f.tag, f.seq))
            elif f.seq == previous.seq:
                if f.raw != previous.raw:
                    problems.append("request %d sent again with other bytes" % f.seq)
            elif f.seq != previous.seq + 1:
                problems.append("request %d follows request %d" % (f.seq, previous.seq))
            previous = f
        elif f.sender == server:
            if f.receiver != guest:
                problems.append("server frame not addressed to the guest")
            if f.tag in (b"OFDR", b"OFFR"):
                if (f.seq, f.ack) != (1, 0):
                    problems.append("%s numbered %d/%d" % (f.tag, f.seq, f.ack))
                continue
            if f.seq != f.ack + 1:
                problems.append("answer %d acknowledges %d" % (f.seq, f.ack))
            if answered.setdefault(f.ack, f.raw) != f.raw:
                problems.append("answer to request %d sent again with other bytes" % f.ack)
    return problems


def sessions(frames, guest):
    """(kind, frame) pairs: "driver" after the installer's DRVR, "main" after its DSCV."""
    kind, out = None, []
    for f in frames:
        if f.sender == guest and f.tag in (b"DRVR", b"DSCV"):
            kind = "driver" if f.tag == b"DRVR" else "main"
        out.append((kind, f))
    return out


def tag_sequence(frames, guest):
    """The run as a compact text: the tags of requests and answers (a data block as ".", the
    empty block as "end"); requests sent again, answers sent again and the blocks of one file
    are folded."""
    out, requests, answers = [], set(), set()
    for kind, f in sessions(frames, guest):
        if f.sender not in (guest, mac(SERVER_MAC)):
            continue  # a forged frame of another server
        if f.sender == guest and f.tag in (b"DRVR", b"DSCV"):
            requests, answers = set(), set()
            word = f.tag.decode()
        elif f.sender == guest:
            if f.seq in requests:
                continue
            requests.add(f.seq)
            word = f.tag.decode("ascii", "replace")
        elif f.tag in (b"OFDR", b"OFFR"):
            word = f.tag.decode()
        else:
            if f.ack in answers:
                continue
            answers.add(f.ack)
            word = f.tag.decode() if f.tag in ANSWER_TAGS else ("." if f.length else "end")
        if not out or out[-1] != word or word not in ("DRVR", "DSCV", "OFDR", "OFFR"):
            out.append(word)
    return re.sub(r"(RETR \. )+", "RETR . ", " ".join(out) + " ").strip()


def check_losses(traffic, frames, guest):
    """Every answer the server dropped reached the installer in the end, because the request
    was sent again with its number (a lost discovery answer is followed by a new broadcast,
    which the tags show). Returns problems and the number of datagrams dropped."""
    problems, drops, kind, dropped = [], [], None, 0
    for t in traffic:
        if t["dir"] == "in" and t.get("tag") in ("DRVR", "DSCV"):
            kind = "driver" if t["tag"] == "DRVR" else "main"
        if t["dir"] == "drop":
            dropped += 1
            if t.get("tag") not in ("OFDR", "OFFR"):
                drops.append((kind, t["seq"], t["ack"]))
    tagged = sessions(frames, guest)
    for kind, seq, ack in drops:
        sent = sum(1 for k, f in tagged if k == kind and f.sender == guest and f.seq == ack
                   and f.tag not in (b"DRVR", b"DSCV"))
        came = any(k == kind and f.sender == mac(SERVER_MAC) and (f.seq, f.ack) == (seq, ack)
                   for k, f in tagged)
        if sent < 2 or not came:
            problems.append("%s answer %d/%d: request sent %d times, answer %s" %
                            (kind, seq, ack, sent, "came" if came else "never came"))
    return problems, dropped


# ---------------------------------------------------------------------------------------------
# Test data


def driver_package(args, kernel, work):
    tree = os.path.join(work, "driver-tree")
    shutil.rmtree(tree, ignore_errors=True)
    base = os.path.join(tree, "lib", "modules", kernel.release)
    index = {os.path.basename(p)[:-3].replace("-", "_"): p
             for p in qemuharness.resolve_modules(kernel, [m for _, m in DRIVER_FILES])}
    for target, module in DRIVER_FILES:
        path = os.path.join(base, target)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(kernel.module_path(index[module]), path)
        os.chmod(path, 0o644)
    return install_test.build_package(args, os.path.join(work, "drivers.ulm"),
                                      "drivers:%d:1700000200" % install_test.SYSTEM_VERSION, tree)


def tampered(package):
    """The package with one file's content changed after signing: the files part is unpacked,
    "test" becomes "evil" and it is packed again, so the stream stays well formed and only the
    signature can tell."""
    out, at = bytearray(package[:8]), 8
    changed = False
    while at < len(package):
        kind, length = struct.unpack_from("<HI", package, at)
        body = package[at + 6:at + 6 + length]
        if kind == 4 and not changed:
            raw = zlib.decompress(body)
            if b"mode=test" not in raw:
                raise ValueError("no file to alter in the package")
            body = zlib.compress(raw.replace(b"mode=test", b"mode=evil"))
            changed = True
        out += struct.pack("<HI", kind, len(body)) + body
        at += 6 + length
    struct.pack_into("<I", out, 4, len(out) - 8)
    return bytes(out)


# ---------------------------------------------------------------------------------------------
# One boot against the server


class Boot:
    def __init__(self, args, kernel, name, guest_mac):
        self.args, self.kernel, self.name, self.guest_mac = args, kernel, name, guest_mac
        self.problems = []

    def path(self, suffix):
        return os.path.join(self.args.output, self.name + suffix)

    def run(self, disk, files, driver, server_args=(), answers=(ENTER,)):
        """Serves `driver` and `files` ((name, bytes) in order) to one boot with `disk` on the
        SCSI controller. Returns the console log; the capture and the traffic log stay beside."""
        work = self.path("-serve")
        os.makedirs(work, exist_ok=True)
        command = [sys.executable, "-B", self.args.server, "--ethernet", "127.0.0.1:0",
                   "--mac", SERVER_MAC, "--traffic-log", self.path("-traffic.jsonl"),
                   "--ready-file", self.path("-server.json")] + list(server_args)
        for option, (name, data) in [("--driver", driver)] + [("--file", f) for f in files]:
            host = os.path.join(work, name)
            with open(host, "wb") as f:
                f.write(data)
            command += [option, "%s=%s" % (name, host)]
        if os.path.exists(self.path("-server.json")):
            os.unlink(self.path("-server.json"))
        server = subprocess.Popen(command)
        try:
            for _ in range(600):
                if os.path.exists(self.path("-server.json")) or server.poll() is not None:
                    break
                time.sleep(0.1)
            with open(self.path("-server.json")) as f:
                port = json.load(f)["port"]
            self.pcap = self.path(".pcap")
            extra = ["-netdev", "stream,id=n0,server=off,addr.type=inet,addr.host=127.0.0.1,"
                     "addr.port=%d" % port,
                     "-device", "virtio-net-pci,netdev=n0,mac=" + self.guest_mac,
                     "-object", "filter-dump,id=d0,netdev=n0,file=" + qemuharness.option_value(self.pcap),
                     "-device", "virtio-scsi-pci,id=scsi0",
                     "-drive", "file=%s,format=raw,if=none,id=disk0" % qemuharness.option_value(disk),
                     "-device", "scsi-hd,drive=disk0,bus=scsi0.0"]
            result = qemuharness.boot(self.kernel.image, self.args.initrd, self.path(".log"),
                                      answers=answers, timeout=self.args.timeout, extra_args=extra)
        finally:
            server.terminate()
            server.wait()
        if result.timed_out:
            self.problems.append("no reboot within %d s" % self.args.timeout)
        self.seconds = result.seconds
        return result.log

    def expect_order(self, log, lines):
        position = 0
        for line in lines:
            found = log.find(line, position)
            if found < 0:
                self.problems.append("missing (in this order): %r" % line)
            else:
                position = found + len(line)

    def frames(self):
        if not os.path.exists(self.pcap):
            self.problems.append("no pcap written")
            return []
        frames = []
        for source, sport, destination, dport, payload in udp_datagrams(pcap_frames(self.pcap)):
            if sport != 5000 or dport != 5000 or len(payload) < 20:
                continue
            frames.append(Frame(payload))
            # Without an IPv4 configuration everything the installer sends is a broadcast.
            if frames[-1].sender == mac(self.guest_mac) and \
                    (source, destination) != (bytes(4), b"\xff" * 4):
                self.problems.append("%s sent from %r to %r" % (frames[-1].tag, source, destination))
        return frames

    def check_exchange(self, expected_tags):
        frames = self.frames()
        self.problems += check_exchange(frames, mac(self.guest_mac), mac(SERVER_MAC))
        self.check_capture_against_log(frames)
        tags = tag_sequence(frames, mac(self.guest_mac))
        if not re.fullmatch(expected_tags, tags):
            self.problems.append("tags in the capture: %s" % tags)
        return frames

    def check_capture_against_log(self, frames):
        """The capture and the server's own traffic log tell the same exchange: every datagram
        in the capture is in the log, and every one the log has that the capture lacks is an
        answer sent again whose first copy was captured (the last one may still be on its way
        when the guest reboots)."""
        guest = mac(self.guest_mac)
        logged = collections.Counter()
        repeats = {}
        for t in self.traffic():
            if t["dir"] not in ("in", "out") or "src" not in t:
                continue
            sender = mac(t["src"])
            tag = t["tag"].encode() if sender == guest else None
            logged[(sender, t["seq"], t["ack"], t["len"], tag)] += 1
            if t["note"] == "repeat":
                repeats[(sender, t["seq"], t["ack"], t["len"], tag)] = True
        captured = collections.Counter((f.sender, f.seq, f.ack, f.length,
                                        f.tag if f.sender == guest else None) for f in frames
                                       if f.sender in (guest, mac(SERVER_MAC)))
        extra, missing = captured - logged, logged - captured
        if extra or any(key not in repeats or key not in captured for key in missing):
            self.problems.append("the capture and the server's log differ: only captured %r, "
                                 "only logged %r" % (dict(extra), dict(missing)))

    def traffic(self):
        with open(self.path("-traffic.jsonl")) as f:
            return [json.loads(line) for line in f if line.strip()]

    def stat(self, part, path):
        """(type, octal permissions, size) of a file, from debugfs."""
        out = prep.debugfs(part, "stat %s" % path)
        kind = re.search(r"Type: (\w+)\s+Mode:\s+(\d+)", out)
        size = re.search(r"Size: (\d+)", out)
        if not kind or not size:
            return None
        return kind.group(1), kind.group(2), int(size.group(1))

    def check_files(self, part, expected):
        """expected: path -> (octal permissions or None, content or None for "absent")."""
        for path, (mode, content) in expected.items():
            got = install_test.dump(part, path, self.path("-dump"))
            if got != content:
                self.problems.append("%s holds %r, expected %r" % (path, (got or b"")[:80], content))
            if content is not None and mode is not None:
                info = self.stat(part, path)
                if not info or info[:2] != ("regular", mode):
                    self.problems.append("%s: %r, expected a regular file with mode %s"
                                         % (path, info, mode))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def blank(path, size):
    with open(path, "wb") as f:
        f.truncate(size)


SIZE = 256 << 20
DATA_START = 1 + prep.BOOT_SECTORS
DATA_COUNT = SIZE // prep.SECTOR - 1 - prep.BOOT_SECTORS
SMALL = 100 << 20
SMALL_TABLE = ["1 : start=           1, size=      204799, type=83, bootable"]
SCRIPT = b"/oblu/bin/setup --from-server\n"
RESET = b". /oblu/lib/reset/reset"
TEST_KEY = "a72c630c3c1f1644a3f087b7e81f07d83781f9f4bbca426abf7bda8fa735cf2f"

PLAIN_LOG = ["remote installation", "mac-address: ", "Waiting for drivers...",
             "Retrieving drivers...", "Loading drivers", "Found harddrive as SATA 1",
             "disk label: Velkaris", "Waiting for installation server...",
             "Found server at " + SERVER_MAC.upper(), "Creating partition...",
             "installed system-", "installed extra-", "Writing configuration...",
             "Software installed.", "Press ENTER to reboot", "Rebooting..."]

# The driver session (its one file: no request for a next one), then the main session with its
# files and the end of the list; YACK and STRT are answered empty.
WHOLE_RUN = (r"DRVR OFDR RETR FILE RETR \. RETR end DSCV OFFR YACK end STRT end"
             r"( RETR FILE RETR \. RETR end){%d} RETR DONE WTRM TERM")


def no_errors(b, log):
    for text in ("ERROR", "Kernel panic"):
        if text in log:
            b.problems.append("unexpected %r in the log" % text)


def plain(args, kernel, system, extra, driver):
    """Driver package, two streams and a script onto a 256 MiB disk, answers lost on the way.
    No key is typed: only the server's TERM ends the installation."""
    b = Boot(args, kernel, "remote-plain", "52:54:00:0a:0b:0c")
    disk = b.path(".img")
    blank(disk, SIZE)
    # Lost answers: the first driver offer (DRVR goes out again), the driver's file header and
    # three answers later on, counted over every datagram the server sends (so where they fall
    # depends on the resends before them); and the answers to the first YACK, STRT and WTRM.
    log = b.run(disk, [("system.ulm", system), ("extra.ulm", extra), ("setup.scr", SCRIPT)], driver,
                ["--drop", "1,3,20,140,141", "--ignore", "YACK:1", "--ignore", "STRT:1",
                 "--ignore", "WTRM:1"], answers=())
    b.expect_order(log, PLAIN_LOG)
    loaded = re.search(r"Loading drivers\n(.*?)Found harddrive", log, re.S)
    if not loaded or "[sda] Attached SCSI disk" not in loaded.group(1):
        b.problems.append("the disk did not appear while the driver package's modules loaded")
    no_errors(b, log)
    frames = b.check_exchange(WHOLE_RUN % 3)
    problems, drops = check_losses(b.traffic(), frames, mac(b.guest_mac))
    b.problems += problems
    if drops != 5:
        b.problems.append("%d answers dropped, expected 5" % drops)
    for tag in (b"YACK", b"STRT", b"WTRM"):
        numbers = [f.seq for f in frames if f.tag == tag]
        if len(numbers) < 2 or len(set(numbers)) != 1:
            b.problems.append("%s sent with numbers %r, expected twice or more with one" % (tag, numbers))
    prep.Scenario.check_table(b, disk, prep.LARGE_TABLE)
    boot, data = b.path("-p1.img"), b.path("-p2.img")
    prep.cut(disk, 1, prep.BOOT_SECTORS, boot)
    prep.cut(disk, DATA_START, DATA_COUNT, data)
    for part in (boot, data):
        prep.Scenario.check_fs(b, part)
    b.check_files(data, {
        "/bin/milo": ("0755", read(args.standin)),
        "/etc/issue": ("0644", b"test system\n"),
        "/etc/extra/extra.conf": ("0644", b"mode=test\n"),
        "/var/pdb/system/files": (None, b"bin/milo\netc/issue\n"),
        "/var/pdb/extra/files": (None, b"etc/extra/extra.conf\n"),
        "/var/pdb/extra/deps": (None, b"system %d 0\n" % install_test.SYSTEM_VERSION),
        "/setup.scr": ("0644", SCRIPT),
        "/rw/RESET": (None, None),     # a script arrived
        "/image": (None, None),
        "/var/pdb/drivers/files": (None, None),   # the driver package went to the RAM root
    })
    record = install_test.dump(data, "/record", b.path("-dump")) or b""
    if not record.startswith(b"arg0: /bin/milo\n") or b"cwd: /\n" not in record:
        b.problems.append("post-install did not run /bin/milo in the new system: %r" % record[:80])
    return b, disk


def keep(args, kernel, system, driver, previous):
    """The first installation's disk with a configuration store, installed again with "keep":
    the store comes back, no RESET is written, the packages are the new offer's only. A second
    server answers discovery late and puts a forged copy of every answer (same numbers, other
    sender) before the real one: the installer takes none of them."""
    b = Boot(args, kernel, "remote-keep", "52:54:00:0a:0b:0d")
    disk = b.path(".img")
    prep.copy_image(previous, disk)
    data = b.path("-p2.img")
    prep.cut(disk, DATA_START, DATA_COUNT, data)
    config = b.path("-net.cfg")
    with open(config, "wb") as f:
        f.write(bytes((i * 13 + i // 251) & 0xFF for i in range(9000)))
    prep.debugfs(data, "mkdir /rw/store", "mkdir /rw/store/net",
                 "write %s /rw/store/net/interfaces.cfg" % prep.debugfs_word(config),
                 "sif /rw/store/net/interfaces.cfg mode 0100600", write=True)
    prep.paste(disk, DATA_START, data)
    log = b.run(disk, [("system.ulm", system)], driver, ["--keep", "--rogue"], answers=())
    b.expect_order(log, ["Found harddrive as SATA 1", "Found server at " + SERVER_MAC.upper(),
                         "Reading old configuration...", "Creating partition...",
                         "Writing back old configuration...", "installed system-",
                         "Software installed.", "Rebooting..."])
    no_errors(b, log)
    frames = b.check_exchange(WHOLE_RUN % 1)
    forged = [f for f in frames if f.sender not in (mac(b.guest_mac), mac(SERVER_MAC))]
    if len(forged) < 100 or any(f.receiver != mac(b.guest_mac) for f in forged):
        b.problems.append("%d forged answers addressed to the guest in the capture" % len(forged))
    prep.Scenario.check_table(b, disk, prep.LARGE_TABLE)
    prep.cut(disk, DATA_START, DATA_COUNT, data)
    prep.Scenario.check_fs(b, data)
    b.check_files(data, {
        "/rw/store/net/interfaces.cfg": ("0600", read(config)),
        "/etc/issue": ("0644", b"test system\n"),
        "/etc/extra/extra.conf": (None, None),    # the disk was formatted: only the store stays
        "/setup.scr": (None, None),
        "/rw/RESET": (None, None),                # "keep" writes no RESET
    })
    return b


def small(args, kernel, system, extra, driver):
    """A 100 MiB disk gets one partition; without a script or "keep" the installation asks the
    new system for a reset of its configuration."""
    b = Boot(args, kernel, "remote-100M", "52:54:00:0a:0b:0e")
    disk = b.path(".img")
    blank(disk, SMALL)
    log = b.run(disk, [("system.ulm", system), ("extra.ulm", extra)], driver, answers=())
    b.expect_order(log, ["Loading drivers", "Found harddrive as SATA 1", "Formatting disk 100%",
                         "installed system-", "installed extra-", "Software installed.",
                         "Rebooting..."])
    no_errors(b, log)
    b.check_exchange(WHOLE_RUN % 2)
    prep.Scenario.check_table(b, disk, SMALL_TABLE)
    part = b.path("-p1.img")
    prep.cut(disk, 1, SMALL // prep.SECTOR - 1, part)
    prep.Scenario.check_fs(b, part)
    b.check_files(part, {
        "/etc/issue": ("0644", b"test system\n"),
        "/etc/extra/extra.conf": ("0644", b"mode=test\n"),
        "/rw/RESET": (None, RESET),
    })
    return b


def tampered_stream(args, kernel, system, extra, driver):
    """A stream changed after signing (well formed, its signature no longer matching) is
    refused by the install child after all its bytes came: the installation fails and never
    says it is complete. (A failed installation reboots without unmounting, so its disk is
    not examined.)"""
    b = Boot(args, kernel, "remote-tampered", "52:54:00:0a:0b:0f")
    bad = tampered(extra)
    checked = os.path.join(args.output, "packages", "extra-tampered.ulm")
    with open(checked, "wb") as f:
        f.write(bad)
    verdict = subprocess.run([sys.executable, args.pkgsign, "verify", TEST_KEY, checked],
                             stdout=subprocess.PIPE, text=True).stdout
    unpacked = os.path.join(args.output, "packages", "extra-tampered")
    shutil.rmtree(unpacked, ignore_errors=True)
    subprocess.check_call([sys.executable, args.pkgsign, "extract", checked, unpacked],
                          stdout=subprocess.DEVNULL)
    if "valid" in verdict.replace("invalid", "") or \
            read(os.path.join(unpacked, "etc", "extra", "extra.conf")) != b"mode=evil\n":
        b.problems.append("the altered stream is not a well-formed stream with a bad signature")
    disk = b.path(".img")
    blank(disk, SMALL)
    log = b.run(disk, [("system.ulm", system), ("extra.ulm", bad)], driver)
    b.expect_order(log, ["Found harddrive as SATA 1", "installed system-",
                         "ERROR: installation of extra-", "FATAL ERROR: package installation failed",
                         "Press ENTER to reboot", "Rebooting..."])
    for text in ("installed extra-", "Software installed."):
        if text in log:
            b.problems.append("%r in the log of a tampered stream" % text)
    # The altered stream is served to its empty end block; no further request, no WTRM.
    b.check_exchange(r"DRVR OFDR RETR FILE RETR \. RETR end DSCV OFFR YACK end STRT end"
                     r" RETR FILE RETR \. RETR end RETR FILE RETR \. RETR end")
    return b


def bad_header(args, kernel, system, extra, driver):
    """A FILE announcement whose size is no number, after a stream that installed: the
    installation fails with its FATAL line instead of ending the list there, saying it is
    complete and writing the reset mark."""
    b = Boot(args, kernel, "remote-bad-header", "52:54:00:0a:0b:10")
    disk = b.path(".img")
    blank(disk, SMALL)
    log = b.run(disk, [("system.ulm", system), ("extra.ulm", extra)], driver,
                ["--header", "extra.ulm=FILE\\nextra.ulm\\n12x4\\n"])
    b.expect_order(log, ["Found harddrive as SATA 1", "installed system-",
                         "FATAL ERROR: bad file header from the server", "Press ENTER to reboot",
                         "Rebooting..."])
    for text in ("installed extra-", "Software installed."):
        if text in log:
            b.problems.append("%r in the log of a bad announcement" % text)
    part = b.path("-p1.img")
    prep.cut(disk, 1, SMALL // prep.SECTOR - 1, part)
    b.check_files(part, {"/rw/RESET": (None, None)})
    return b


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    install_test.add_arguments(parser)
    parser.add_argument("--server", default=os.path.join(ROOT, "tools", "installserver"))
    parser.add_argument("--pkgsign", default=os.path.join(ROOT, "tools", "pkgtool", "pkgsign.py"))
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    kernel = qemuharness.fetch_kernel(args.kernel_cache)
    work = os.path.join(args.output, "packages")
    os.makedirs(work, exist_ok=True)
    system, extra = install_test.packages(args, work)  # signed, as the local installations use
    driver = ("drivers.ulm", driver_package(args, kernel, work))
    # One boot image for every boot: all they need from it is "/TYPE" "net" and the network card.
    args.initrd = os.path.join(args.output, "remote.cpio")
    qemuharness.installer_initramfs(kernel, args.installer, args.preinit, files={"/TYPE": "net\n"},
                                    boot_modules=BOOT_MODULES).write(args.initrd)

    def first_then_keep():
        b, disk = plain(args, kernel, system, extra, driver)
        return [b, keep(args, kernel, system, driver, disk)]

    def small_then_tampered():
        return [small(args, kernel, system, extra, driver),
                tampered_stream(args, kernel, system, extra, driver),
                bad_header(args, kernel, system, extra, driver)]

    start = time.monotonic()
    chains = [first_then_keep, small_then_tampered]
    if args.only:
        chains = [lambda name=name: [globals()[name](args, kernel, system, extra, driver)]
                  for name in args.only.split(",")]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        jobs = [pool.submit(chain) for chain in chains]
        boots = [b for job in jobs for b in job.result()]
    failed = 0
    for b in boots:
        print("%s: %s (%.0f s)" % (b.name, "ok" if not b.problems else "\n  ".join([""] + b.problems),
                                   getattr(b, "seconds", 0)))
        failed += bool(b.problems)
    print("%d passed, %d failed, %.0f s" % (len(boots) - failed, failed, time.monotonic() - start))
    prep.tidy(args.output, boots)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
