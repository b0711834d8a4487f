#!/usr/bin/env python3
"""Boots the installer's built-in boot code in qemu (BIOS, software emulation).

Each scenario writes the installer's boot record into a small disk image with tools/mbrwrite,
puts a test boot sector into the active partition and boots the image. The test sector checks
that it was loaded at 0x7C00 with SI at its partition entry and the boot code relocated to
0x0600, and reports through the isa-debug-exit device (qemu's exit code). Messages are read from
the text screen (the machine protocol's pmemsave of 0xB8000). Images and screens stay in --output."""

import argparse
import concurrent.futures
import json
import os
import select
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "tools", "qemu"))
import qemuharness  # noqa: E402

GOOD, BAD = 0x2A, 0x15  # test sector verdicts; qemu exits with (value << 1) | 1
SECOND = 0x33           # the floppy's boot sector, which only INT 18h reaches

TEST_SECTOR = """
        .code16
        cmpw    $%(entry)d, %%si        /* the entry in the relocated table */
        jne     bad
        cmpb    $0x80, (%%si)
        jne     bad
        cmpw    $0xAA55, 0x07FE         /* the relocated record's signature */
        jne     bad
        movb    $%(verdict)d, %%al
        outb    %%al, $0xF4
bad:
        movb    $%(bad)d, %%al
        outb    %%al, $0xF4
        hlt
"""


def assemble(source, workdir):
    asm = os.path.join(workdir, "sector.s")
    obj = os.path.join(workdir, "sector.o")
    binary = os.path.join(workdir, "sector.bin")
    with open(asm, "w") as f:
        f.write(source)
    subprocess.run(["as", "--32", "-o", obj, asm], check=True)
    subprocess.run(["objcopy", "-O", "binary", "-j", ".text", obj, binary], check=True)
    with open(binary, "rb") as f:
        code = f.read()
    assert len(code) <= 510
    return code + b"\0" * (510 - len(code)) + b"\x55\xAA"


def make_disk(path, mbrwrite, sector, patch=None):
    with open(path, "wb") as f:
        f.truncate(2 << 20)
    subprocess.run([mbrwrite, path], check=True)
    with open(path, "r+b") as f:
        f.seek(512)  # the partition starts at sector 1 (CHS 0/0/2)
        f.write(sector)
        if patch:
            for offset, data in patch.items():
                f.seek(offset)
                f.write(data)


class Monitor:
    """qemu's machine protocol (QMP) on a UNIX socket that this side listens on and qemu
    connects to. The socket lies in a short private folder: a path under --output grows with
    the depth of the checkout, and past 107 bytes qemu cannot use it and exits at once."""

    def __init__(self):
        self.folder = qemuharness.socket_dir()
        self.path = os.path.join(self.folder, "monitor")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(1)
        self.connection = None
        self.received = b""

    def accept(self, process, deadline):
        """Waits for qemu to connect (False when it exits or the time is up first)."""
        while self.connection is None:
            left = deadline - time.monotonic()
            if left <= 0 or process.poll() is not None:
                return False
            ready, _, _ = select.select([self.listener], [], [], min(left, 1.0))
            if ready:
                self.connection, _ = self.listener.accept()
                self.connection.settimeout(10)
                self.reply()  # the greeting
                self.command("qmp_capabilities")
        return True

    def reply(self):
        """The next answer (events on the way are passed over); None when qemu has gone."""
        while True:
            line, newline, rest = self.received.partition(b"\n")
            if not newline:
                chunk = self.connection.recv(65536)
                if not chunk:
                    return None
                self.received += chunk
                continue
            self.received = rest
            message = json.loads(line)
            if "event" not in message:
                return message

    def command(self, name, **arguments):
        request = {"execute": name}
        if arguments:
            request["arguments"] = arguments
        self.connection.sendall(json.dumps(request).encode() + b"\n")
        return self.reply()

    def screen_text(self, dump):
        """The text screen's characters; its memory is written out before the answer comes."""
        try:
            answer = self.command("pmemsave", val=0xB8000, size=4000, filename=dump)
        except OSError:
            return ""
        if not answer or "return" not in answer:
            return ""
        with open(dump, "rb") as f:
            cells = f.read()
        return cells[0::2].decode("latin-1")

    def close(self):
        if self.connection:
            self.connection.close()
        self.listener.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def boot(disks, floppy, workdir, name, expect_text, timeout):
    """Boots until qemu exits (isa-debug-exit) or the expected text is on the screen."""
    monitor = Monitor()
    command = ["qemu-system-x86_64", "-machine", "pc", "-accel", "tcg", "-m", "16",
               "-display", "none", "-vga", "std", "-serial", "none", "-nic", "none",
               "-no-reboot", "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
               "-qmp", "unix:%s" % monitor.path, "-boot", "c"]
    # A comma in a path would start qemu's next option unless doubled.
    for disk in disks:
        command += ["-drive", "file=%s,format=raw,if=ide" % disk.replace(",", ",,")]
    if floppy:
        command += ["-drive", "file=%s,format=raw,if=floppy" % floppy.replace(",", ",,")]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    text = ""
    deadline = time.monotonic() + timeout
    try:
        if monitor.accept(process, deadline):
            while time.monotonic() < deadline:
                text = monitor.screen_text(os.path.join(workdir, name + ".screen"))
                if expect_text and expect_text in text:
                    break
                # The screen is looked at again after a while, unless qemu exits first.
                try:
                    process.wait(timeout=min(0.3, max(deadline - time.monotonic(), 0.01)))
                    break
                except subprocess.TimeoutExpired:
                    pass
    finally:
        if process.poll() is None:
            process.kill()
        code = process.wait()
        monitor.close()
    return code, text


def run_scenario(args, scenario):
    name, patch, entry, sector_ok, expected_exit, expected_text = scenario
    workdir = os.path.join(args.output, name)
    os.makedirs(workdir, exist_ok=True)
    sector = assemble(TEST_SECTOR % {"verdict": GOOD, "bad": BAD, "entry": 0x0600 + TABLE + 16 * entry},
                      workdir)
    if not sector_ok:
        sector = sector[:510] + b"\0\0"
    disk = os.path.join(workdir, "disk.img")
    make_disk(disk, args.mbrwrite, sector, patch)
    # A floppy that the BIOS boots next: only INT 18h from the boot code reaches it.
    floppy = os.path.join(workdir, "floppy.img")
    with open(floppy, "wb") as f:
        f.write(assemble(TEST_SECTOR % {"verdict": SECOND, "bad": SECOND, "entry": 0}, workdir))
        f.truncate(1474560)
    code, text = boot([disk], floppy, workdir, name, expected_text, args.timeout)
    problems = []
    if expected_exit is not None and code != (expected_exit << 1) | 1:
        problems.append("exit code %d, expected %d" % (code, (expected_exit << 1) | 1))
    if expected_text and expected_text not in text:
        problems.append("screen lacks %r: %r" % (expected_text, " ".join(text.split())))
    for other in ("Missing operating system", "Error loading operating system"):
        if other != expected_text and other in text:
            problems.append("unexpected %r on the screen" % other)
    return name, problems


TABLE = 446
SCENARIOS = [
    # name, bytes patched into the disk, index of the entry SI must point at, test sector
    # signed, qemu verdict, screen text
    ("boots-active-partition", None, 0, True, GOOD, None),
    ("second-entry-active", {TABLE: b"\x00", TABLE + 16: b"\x80\x00\x02\x00\x83\xf1\xfe\xfe"
                             b"\x01\x00\x00\x00\x00\x01\x00\x00"}, 1, True, GOOD, None),
    ("unsigned-sector", None, 0, False, None, "Missing operating system"),
    ("broken-status", {TABLE: b"\x7f"}, 0, True, None, "Missing operating system"),
    ("unreadable-sector", {TABLE + 1: b"\xfe\xff\xff"}, 0, True, None, "Error loading operating system"),
    ("no-active-entry", {TABLE: b"\x00"}, 0, True, SECOND, None),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mbrwrite", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--timeout", type=int, default=30)
    parser.add_argument("--only", help="run this scenario alone")
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    scenarios = [s for s in SCENARIOS if not args.only or s[0] == args.only]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        for name, problems in pool.map(lambda s: run_scenario(args, s), scenarios):
            print("%s: %s" % (name, "ok" if not problems else "; ".join(problems)))
            failed += bool(problems)
    print("%d passed, %d failed" % (len(scenarios) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
