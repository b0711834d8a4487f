#!/usr/bin/env python3
"""Boots the real static installer as the first process in qemu and checks its serial console.

Each scenario builds its own boot image (the preinit, the installer, a "/TYPE" file, kernel
modules) and boots it once; the scenarios run side by side. The serial logs stay in --output
(one <scenario>.log each) for inspection and as CI artefacts."""

import argparse
import concurrent.futures
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "tools", "qemu"))
import qemuharness  # noqa: E402

ENTER = ("Press ENTER to reboot", "\n")

# name, "/TYPE" content (None: no file), init arguments, lines expected in this order,
# extra files in the image, boot with a virtio disk
SCENARIOS = [
    ("unknown-type", "bogus\n", [],
     ["FATAL ERROR: internal error", "Press ENTER to reboot", "Rebooting..."], {}, True),
    ("no-type-file", None, [],
     ["FATAL ERROR: internal error", "Press ENTER to reboot", "Rebooting..."], {}, False),
    ("hdd-switch-wins", "net\n", ["-hdd-install"],
     ["hard disk installation", "Loading drivers", "Looking for harddrives...",
      "FATAL ERROR: No hard disk found", "Press ENTER to reboot", "Rebooting..."], {}, False),
    ("net", "net\n", [],
     ["Welcome to Velkaris Router Software remote installation", "FATAL ERROR: no network card found",
      "Press ENTER to reboot", "Rebooting..."], {}, False),
    # An empty file where a storage driver belongs cannot be mapped: its error line proves the
    # module path is built from the running kernel's release.
    ("cdrom", "cdrom\n", [],
     ["Loading drivers", "ERROR: could not load module kernel/drivers/ide/piix.ko",
      "Looking for harddrives...", "FATAL ERROR: no harddrives found", "Press ENTER to reboot",
      "Rebooting..."],
     {"kernel/drivers/ide/piix.ko": b""}, False),
]

NEVER = ["Kernel panic", "preinit: cannot", "Attempted to kill init"]


def run_scenario(kernel, args, scenario):
    name, type_text, init_args, expected, modules, with_disk = scenario
    files = {}
    if type_text is not None:
        files["/TYPE"] = type_text
    for relative, data in modules.items():
        files["/lib/modules/%s/%s" % (kernel.release, relative)] = data
    image = qemuharness.installer_initramfs(kernel, args.installer, args.preinit, files=files)
    initrd = os.path.join(args.output, name + ".cpio")
    image.write(initrd)
    disks = []
    if with_disk:
        disk = os.path.join(args.output, name + ".img")
        with open(disk, "wb") as f:
            f.truncate(16 << 20)
        disks.append(disk)
    log = os.path.join(args.output, name + ".log")
    result = qemuharness.boot(kernel.image, initrd, log, init_args=init_args, disks=disks,
                              answers=[ENTER], timeout=args.timeout)
    problems = []
    if result.timed_out:
        problems.append("no reboot within %d s" % args.timeout)
    position = 0
    for line in expected:
        found = result.log.find(line, position)
        if found < 0:
            problems.append("missing (in this order): %r" % line)
        else:
            position = found + len(line)
    for text in NEVER:
        if text in result.log:
            problems.append("unexpected: %r" % text)
    if with_disk and "[vda]" not in result.log:
        problems.append("the virtio disk did not appear")
    return name, problems, log, result.seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--installer", required=True)
    parser.add_argument("--preinit", required=True)
    parser.add_argument("--kernel-cache", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--timeout", type=int, default=240)
    parser.add_argument("--jobs", type=int, default=len(SCENARIOS))
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)

    kernel = qemuharness.fetch_kernel(args.kernel_cache)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, problems, log, seconds in pool.map(
                lambda s: run_scenario(kernel, args, s), SCENARIOS):
            status = "ok" if not problems else "FAILED"
            print("%-16s %-6s %5.1f s  %s" % (name, status, seconds, log))
            for problem in problems:
                print("    " + problem)
            failed += bool(problems)
    print("%d passed, %d failed" % (len(SCENARIOS) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
