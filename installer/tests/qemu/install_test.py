#!/usr/bin/env python3
"""Whole hard-disk installations in qemu: a self-installing FAT medium (mkfs.vfat, mcopy) with
signed test packages (built and signed by pkgtool) installs itself with "-hdd-install" under the
real kernel, as the first process. The image is then checked from outside: sfdisk reads the
table, e2fsck checks the data partition (cut out with dd), debugfs reads the packages' files and
database records, the medium's script, and the record that the test "/bin/milo" (a package
file) left when post-install ran it inside the new system. The CD installation (an ISO made by
xorriso) runs with the menu and prompts answered on the serial console; answering "n" to
"Continue?" leaves the disk byte for byte as it was. Logs stay in --output, and the images of a
scenario that failed."""

import argparse
import concurrent.futures
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "qemu"))
sys.path.insert(0, HERE)
import diskprep_test as prep  # noqa: E402
import qemuharness  # noqa: E402

PRIVATE = "8e7c9160fd0ed028a6dfd32336ec6b5cf42ed179ded47068815dfc22fb988c04"
SYSTEM_VERSION = 0x03160000 | ord("f") << 8
EXTRA_VERSION = 0x01020000 | ord("f") << 8


def build_package(args, out, header, tree, extra_parts=()):
    os.makedirs(tree, exist_ok=True)
    subprocess.check_call([args.pkgtool, "build", out, "hdr=" + header] + list(extra_parts) +
                          ["files=" + tree])
    subprocess.check_call([args.pkgtool, "sign", PRIVATE, out])
    with open(out, "rb") as f:
        return f.read()


def packages(args, work):
    system_tree = os.path.join(work, "system-tree")
    os.makedirs(os.path.join(system_tree, "bin"), exist_ok=True)
    os.makedirs(os.path.join(system_tree, "etc"), exist_ok=True)
    with open(args.standin, "rb") as src, open(os.path.join(system_tree, "bin", "milo"), "wb") as dst:
        dst.write(src.read())
    os.chmod(os.path.join(system_tree, "bin", "milo"), 0o755)
    with open(os.path.join(system_tree, "etc", "issue"), "w") as f:
        f.write("test system\n")
    system = build_package(args, os.path.join(work, "system.ulm"), "system:%d:1700000000" % SYSTEM_VERSION,
                           system_tree)
    extra_tree = os.path.join(work, "extra-tree")
    os.makedirs(os.path.join(extra_tree, "etc", "extra"), exist_ok=True)
    with open(os.path.join(extra_tree, "etc", "extra", "extra.conf"), "w") as f:
        f.write("mode=test\n")
    extra = build_package(args, os.path.join(work, "extra.ulm"), "extra:%d:1700000100" % EXTRA_VERSION,
                          extra_tree, ["3=%%system:%d" % SYSTEM_VERSION])
    return system, extra


def unsigned_tail(package):
    """The package without its signature part, its length fixed: the medium's menu still loads
    it, and the stream ends before the signature."""
    import struct
    at, last = 8, None
    while at < len(package):
        kind, length = struct.unpack_from("<HI", package, at)
        if kind == 9:
            last = at
        at += 6 + length
    cut = bytearray(package[:last])
    struct.pack_into("<I", cut, 4, len(cut) - 8)
    return bytes(cut)


def refusal_packages(args, work):
    """Packages the install check refuses (a dependency not on the medium, another
    architecture) and broken ones (a bad signature, a stream that ends early)."""
    tree = os.path.join(work, "lone-tree")
    os.makedirs(os.path.join(tree, "etc"), exist_ok=True)
    with open(os.path.join(tree, "etc", "lone"), "w") as f:
        f.write("lone\n")
    nodeps = build_package(args, os.path.join(work, "nodeps.ulm"), "nodeps:%d:1700000300" % EXTRA_VERSION,
                           tree, ["3=%absent"])
    otherarch = build_package(args, os.path.join(work, "otherarch.ulm"),
                              "otherarch:%d:1700000400" % EXTRA_VERSION, tree, ["16=mips"])
    signed = build_package(args, os.path.join(work, "broken.ulm"), "broken:%d:1700000500" % EXTRA_VERSION,
                           tree)
    bad_signature = signed[:-1] + bytes([signed[-1] ^ 0x80])
    return nodeps, otherarch, bad_signature, unsigned_tail(signed)


def refused_or_broken(args, kernel, name, extra_files, expected, fatal, present=()):
    """Every package selected on a self-installing medium (no CHOOSE) with the extra ones among
    them: a refused package is named before the disk is prepared, skipped, and named again
    while every other one installs (the disk read back from outside); a broken one ends the
    installation with its FATAL line."""
    s = prep.Scenario(args, kernel, name)
    work = s.path("-work")
    os.makedirs(work, exist_ok=True)
    system, extra = packages(args, work)
    files = {"system.ulm": system, "extra.ulm": extra, "autorun.scr": b"/bin/start\n", "VM": b""}
    files.update(extra_files)
    image = s.path(".img")
    qemuharness.fat_medium(image, 256 << 20, files)
    initrd = s.path(".cpio")
    qemuharness.installer_initramfs(kernel, args.installer, args.preinit,
                                    qemuharness.resolve_modules(kernel, prep.FAT_MODULES),
                                    boot_modules=qemuharness.VIRTIO_MODULES + ["nls_ascii"]).write(initrd)
    result = qemuharness.boot(kernel.image, initrd, s.path(".log"), init_args=["-hdd-install"],
                              disks=[image], answers=[("Press ENTER to reboot", "\n")],
                              timeout=args.timeout)
    if result.timed_out:
        s.problems.append("no reboot within %d s" % args.timeout)
    log = result.log
    position = 0
    for line in expected:
        found = log.find(line, position)
        if found < 0:
            s.problems.append("missing (in this order): %r" % line)
        else:
            position = found + len(line)
    for text in present:
        if text not in log:
            s.problems.append("missing: %r" % text)
    if fatal:
        for text in ("Software installed.", "Not installed"):
            if text in log:
                s.problems.append("%r in the log of a broken package" % text)
        return s
    for text in ("FATAL", "Kernel panic"):
        if text in log:
            s.problems.append("unexpected %r in the log" % text)
    for start in ("The install check refuses", "Not installed"):
        named = [line for line in log.split("\n") if line.startswith(start)]
        if len(named) != 1 or "nodeps-" not in named[0] or "otherarch-" not in named[0] or "extra" in named[0]:
            s.problems.append("the skipped packages named as %r" % named)
    s.check_table(image, prep.LARGE_TABLE)
    data = s.path("-p2.img")
    prep.cut(image, 1 + prep.BOOT_SECTORS, (256 << 20) // prep.SECTOR - 1 - prep.BOOT_SECTORS, data)
    s.check_fs(data)
    for path, content in {"/etc/issue": b"test system\n", "/etc/extra/extra.conf": b"mode=test\n",
                          "/var/pdb/extra/files": b"etc/extra/extra.conf\n",
                          "/rw/autorun.scr": b"/bin/start\n", "/etc/lone": None,
                          "/var/pdb/nodeps/version": None, "/var/pdb/otherarch/version": None}.items():
        got = dump(data, path, s.path("-dump"))
        if got != content:
            s.problems.append("%s holds %r, expected %r" % (path, got, content))
    if not (dump(data, "/record", s.path("-dump")) or b"").startswith(b"arg0: /bin/milo\n"):
        s.problems.append("post-install did not run /bin/milo")
    return s


def refusals(args, kernel):
    work = os.path.join(args.output, "refusal-packages")
    os.makedirs(work, exist_ok=True)
    nodeps, otherarch, bad_signature, cut = refusal_packages(args, work)
    return [
        lambda: refused_or_broken(
            args, kernel, "hdd-refused", {"nodeps.ulm": nodeps, "otherarch.ulm": otherarch},
            ["The install check refuses: ", "Creating partition...",
             "Not installed (refused by the install check): ", "Software installed.", "Rebooting..."],
            fatal=False,
            present=["ERROR: can not install nodeps-", ": absent is not installed, but is required",
                     "ERROR: can not install otherarch-", "it is not made for i386, but for mips",
                     "installed system-", "installed extra-"]),
        lambda: refused_or_broken(
            args, kernel, "hdd-bad-signature", {"broken.ulm": bad_signature},
            ["ERROR: installation of broken-", "failed: broken package (bad signature)",
             "FATAL ERROR: could not install broken-", "Press ENTER to reboot", "Rebooting..."],
            fatal=True),
        lambda: refused_or_broken(
            args, kernel, "hdd-truncated", {"broken.ulm": cut},
            ["ERROR: installation of broken-", "failed: broken package (no signature: the stream ends early)",
             "FATAL ERROR: could not install broken-", "Press ENTER to reboot", "Rebooting..."],
            fatal=True),
    ]


def hdd_cancelled(args, kernel):
    """The menu of a self-installing medium cancelled with "q": the medium, which is only read,
    stays byte for byte as it was (a read-write mount left its FAT marked dirty)."""
    s = prep.Scenario(args, kernel, "hdd-cancelled")
    work = s.path("-work")
    os.makedirs(work, exist_ok=True)
    system, extra = packages(args, work)
    image = s.path(".img")
    qemuharness.fat_medium(image, 64 << 20, {"system.ulm": system, "extra.ulm": extra,
                                            "autorun.scr": b"/bin/start\n", "CHOOSE": b""})
    with open(image, "rb") as f:
        before = f.read()
    initrd = s.path(".cpio")
    qemuharness.installer_initramfs(kernel, args.installer, args.preinit,
                                    qemuharness.resolve_modules(kernel, prep.FAT_MODULES),
                                    boot_modules=qemuharness.VIRTIO_MODULES + ["nls_ascii"]).write(initrd)
    result = qemuharness.boot(kernel.image, initrd, s.path(".log"), init_args=["-hdd-install"],
                              disks=[image], answers=[("Welcome to Velkaris Router Software installation", "q"),
                                                      ("Press ENTER to reboot", "\n")],
                              timeout=args.timeout)
    if result.timed_out:
        s.problems.append("no reboot within %d s" % args.timeout)
    if "Installation canceled" not in result.log:
        s.problems.append("the menu was not cancelled")
    with open(image, "rb") as f:
        after = f.read()
    if after != before:
        first = next(i for i in range(len(before)) if before[i] != after[i])
        s.problems.append("the medium changed (first at byte %d)" % first)
    return s


def dump(part, path, out):
    if os.path.exists(out):
        os.unlink(out)
    prep.debugfs(part, "dump %s %s" % (path, prep.debugfs_word(out)))
    if not os.path.exists(out):
        return None
    with open(out, "rb") as f:
        return f.read()


def hard_disk(args, kernel):
    s = prep.Scenario(args, kernel, "hdd-vm")
    work = s.path("-work")
    os.makedirs(work, exist_ok=True)
    system, extra = packages(args, work)
    script = b"/bin/start --test\n"
    image = s.path(".img")
    qemuharness.fat_medium(image, 256 << 20, {"system.ulm": system, "extra.ulm": extra,
                                             "autorun.scr": script, "VM": b""})
    s.boot(image, init_args=["-hdd-install"], modules=prep.FAT_MODULES,
           boot_modules=qemuharness.VIRTIO_MODULES + ["nls_ascii"],
           expected=["hard disk installation", "Reading: system-", "Reading: extra-",
                     "installed system-", "installed extra-", "Software installed.", "Rebooting..."])
    s.check_table(image, prep.LARGE_TABLE)
    data = s.path("-p2.img")
    prep.cut(image, 1 + prep.BOOT_SECTORS, (256 << 20) // prep.SECTOR - 1 - prep.BOOT_SECTORS, data)
    s.check_fs(data)
    expected = {
        "/etc/issue": b"test system\n",
        "/etc/extra/extra.conf": b"mode=test\n",
        "/var/pdb/system/version": b"%d 1700000000\n" % SYSTEM_VERSION,
        "/var/pdb/system/files": b"bin/milo\netc/issue\n",
        "/var/pdb/extra/deps": b"system %d 0\n" % SYSTEM_VERSION,
        "/var/pdb/extra/files": b"etc/extra/extra.conf\n",
        "/rw/autorun.scr": script,
        "/rw/ENABLE_X86_64": b"",
    }
    for path, content in expected.items():
        got = dump(data, path, s.path("-dump"))
        if got != content:
            s.problems.append("%s holds %r, expected %r" % (path, got, content))
    record = dump(data, "/record", s.path("-dump")) or b""
    if not record.startswith(b"arg0: /bin/milo\narg1: milo\n") or b"cwd: /\n" not in record:
        s.problems.append("post-install did not run /bin/milo in the new system: %r" % record)
    for leftover in ("/image", "/UPGRADED"):
        if dump(data, leftover, s.path("-dump")) is not None:
            s.problems.append("%s left on the new system" % leftover)
    return s


def cd_boot(args, kernel, s, image, continue_answer, extra_files=None, others_answer=None):
    """Boots the CD installation with the menu and prompts answered on the serial console."""
    work = s.path("-work")
    tree = os.path.join(work, "iso")
    os.makedirs(tree, exist_ok=True)
    system, extra = packages(args, work)
    files = {"system.ulm": system, "extra.ulm": extra}
    files.update(extra_files or {})
    for name, data in files.items():
        with open(os.path.join(tree, name), "wb") as f:
            f.write(data)
    iso = s.path(".iso")
    qemuharness.iso_image(iso, tree)
    initrd = s.path(".cpio")
    qemuharness.installer_initramfs(kernel, args.installer, args.preinit, files={"/TYPE": "cdrom\n"},
                                    boot_modules=qemuharness.VIRTIO_MODULES + qemuharness.CDROM_MODULES
                                    ).write(initrd)
    answers = [("Welcome to Velkaris Router Software installation", "ai")]
    if others_answer:
        answers.append(("Install the others?", others_answer))
    answers += [("keep old configuration?", "n"),
               ("Continue?", continue_answer),
               ("Press ENTER to reboot", "\n")]
    result = qemuharness.boot(kernel.image, initrd, s.path(".log"), disks=[image], cdrom=iso,
                              answers=answers, timeout=args.timeout)
    if result.timed_out:
        s.problems.append("no reboot within %d s" % args.timeout)
    return result.log


def cd_install(args, kernel):
    s = prep.Scenario(args, kernel, "cd-install")
    image = s.path(".img")
    with open(image, "wb") as f:
        f.truncate(256 << 20)
    log = cd_boot(args, kernel, s, image, "y")
    position = 0
    for line in ("installed system-", "installed extra-", "Software installed.", "Press ENTER to reboot"):
        found = log.find(line, position)
        if found < 0:
            s.problems.append("missing (in this order): %r" % line)
        else:
            position = found + len(line)
    s.check_table(image, prep.LARGE_TABLE)
    data = s.path("-p2.img")
    prep.cut(image, 1 + prep.BOOT_SECTORS, (256 << 20) // prep.SECTOR - 1 - prep.BOOT_SECTORS, data)
    s.check_fs(data)
    for path, content in {"/etc/issue": b"test system\n", "/etc/extra/extra.conf": b"mode=test\n",
                          "/var/pdb/extra/files": b"etc/extra/extra.conf\n"}.items():
        got = dump(data, path, s.path("-dump"))
        if got != content:
            s.problems.append("%s holds %r, expected %r" % (path, got, content))
    if not (dump(data, "/record", s.path("-dump")) or b"").startswith(b"arg0: /bin/milo\n"):
        s.problems.append("post-install did not run /bin/milo")
    return s


def cd_refused(args, kernel):
    """Everything selected in the CD menu, one package's dependency not on the disc: the check
    names it before the disk is touched and asks; "y" installs the others."""
    s = prep.Scenario(args, kernel, "cd-refused")
    image = s.path(".img")
    with open(image, "wb") as f:
        f.truncate(256 << 20)
    work = s.path("-packages")
    os.makedirs(work, exist_ok=True)
    nodeps = refusal_packages(args, work)[0]
    log = cd_boot(args, kernel, s, image, "y", {"nodeps.ulm": nodeps}, others_answer="y")
    position = 0
    for line in ("can not install nodeps-", "The install check refuses: nodeps-", "Install the others?",
                 "Creating partition...", "installed system-", "installed extra-",
                 "Not installed (refused by the install check): nodeps-", "Software installed."):
        found = log.find(line, position)
        if found < 0:
            s.problems.append("missing (in this order): %r" % line)
        else:
            position = found + len(line)
    if "FATAL" in log:
        s.problems.append("a FATAL line in the log")
    s.check_table(image, prep.LARGE_TABLE)
    data = s.path("-p2.img")
    prep.cut(image, 1 + prep.BOOT_SECTORS, (256 << 20) // prep.SECTOR - 1 - prep.BOOT_SECTORS, data)
    s.check_fs(data)
    for path, content in {"/etc/issue": b"test system\n", "/etc/extra/extra.conf": b"mode=test\n",
                          "/etc/lone": None}.items():
        got = dump(data, path, s.path("-dump"))
        if got != content:
            s.problems.append("%s holds %r, expected %r" % (path, got, content))
    return s


def cd_declined(args, kernel):
    """"n" to "Continue?": the disk is left as it was, byte for byte."""
    s = prep.Scenario(args, kernel, "cd-declined")
    image = s.path(".img")
    pattern = bytes((i * 7 + 3) & 0xFF for i in range(1 << 20))
    with open(image, "wb") as f:
        for _ in range(256):
            f.write(pattern)
    log = cd_boot(args, kernel, s, image, "n")
    if "Press ENTER to reboot" not in log or "Software installed." in log:
        s.problems.append("the declined installation did not end at the ENTER prompt")
    with open(image, "rb") as f:
        for _ in range(256):
            if f.read(1 << 20) != pattern:
                s.problems.append("the disk changed although the installation was declined")
                break
    return s


RUN_NAMES = ["hdd-vm", "cd-install", "cd-declined", "hdd-cancelled", "cd-refused", "hdd-refused",
             "hdd-bad-signature", "hdd-truncated"]


def add_arguments(parser):
    """The programs and places every installation test boots with (the remote test's too)."""
    parser.add_argument("--installer", required=True)
    parser.add_argument("--preinit", required=True)
    parser.add_argument("--pkgtool", required=True)
    parser.add_argument("--standin", required=True)
    parser.add_argument("--kernel-cache", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--timeout", type=int, default=300)
    parser.add_argument("--only", help="comma-separated scenarios to run (%s)" % ", ".join(RUN_NAMES))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_arguments(parser)
    args = parser.parse_args()
    args.diskprep = args.installer  # the scenario helpers boot this program
    os.makedirs(args.output, exist_ok=True)
    kernel = qemuharness.fetch_kernel(args.kernel_cache)
    runs = [lambda f=f: f(args, kernel) for f in (hard_disk, cd_install, cd_declined, hdd_cancelled, cd_refused)]
    runs += refusals(args, kernel)
    if args.only:
        runs = [r for r, name in zip(runs, RUN_NAMES) if name in args.only.split(",")]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        jobs = [pool.submit(run) for run in runs]
        scenarios = [job.result() for job in jobs]
    return prep.report(scenarios, args.output)


if __name__ == "__main__":
    sys.exit(main())
