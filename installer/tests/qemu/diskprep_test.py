#!/usr/bin/env python3
"""Runs the installer's disk search and disk preparation in qemu under the real kernel.

A static test program (tools/qemu/diskprep.cpp) stands in for the installer as the first
process; it prepares the virtio disk and reboots. The images are then checked from outside:
sfdisk reads the tables, e2fsck checks the partitions (cut out with dd) and debugfs reads the
kept configuration that a second preparation with "keep" wrote back, and the script a
self-installing FAT medium (mkfs.vfat, mcopy) carried over to its own new system. A CD image
(xorriso) is found in the IDE drive. Logs stay in --output, and the images of a scenario that
failed."""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "tools", "qemu"))
import qemuharness  # noqa: E402

SECTOR = 512
BOOT_SECTORS = 65536


def sbin(name):
    for directory in ("/usr/sbin", "/sbin", "/usr/bin", "/bin"):
        path = os.path.join(directory, name)
        if os.access(path, os.X_OK):
            return path
    return name


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          **kwargs)


def partition_table(image):
    out = run([sbin("sfdisk"), "--dump", image]).stdout
    return [line[len(image):] for line in out.splitlines() if line.startswith(image)]


def cut(image, start, count, out):
    """Copies `count` sectors from `start` into `out`, leaving runs of zeros as holes: the images
    are mostly empty, and a dense copy of each would fill the disk the tests run on."""
    zeros = bytes(1 << 20)
    with open(image, "rb") as src, open(out, "wb") as dst:
        src.seek(start * SECTOR)
        left = count * SECTOR
        while left:
            chunk = src.read(min(left, len(zeros)))
            if not chunk:
                break
            if chunk == zeros[:len(chunk)]:
                dst.seek(len(chunk), os.SEEK_CUR)
            else:
                dst.write(chunk)
            left -= len(chunk)
        dst.truncate()


def copy_image(image, out):
    cut(image, 0, os.path.getsize(image) // SECTOR, out)


def paste(image, start, part):
    with open(part, "rb") as src, open(image, "r+b") as dst:
        dst.seek(start * SECTOR)
        shutil.copyfileobj(src, dst)


def fsck_problems(part):
    # A guest's clock can run a little ahead of ours, and e2fsck reports a superblock time after its
    # own "now" as a problem: it checks with a day of slack, so only a guest clock far off shows.
    env = dict(os.environ, E2FSCK_TIME=str(int(time.time()) + 86400))
    result = run([sbin("e2fsck"), "-fn", part], env=env)
    problems = [line for line in result.stdout.splitlines()
                if line and not line.startswith(("e2fsck ", "Pass "))
                and not (" files (" in line and " blocks" in line)]
    if result.returncode != 0:
        problems.append("e2fsck exit code %d" % result.returncode)
    return problems


def debugfs_word(text):
    """One argument of a debugfs command line. debugfs splits its commands at blanks and reads
    double quotes, a doubled one standing for itself; the output folder (below the build folder)
    may hold blanks and quotes. A line break cannot be carried: commands are read line by line."""
    if "\n" in text:
        raise ValueError("debugfs cannot take a line break in %r" % text)
    return '"%s"' % text.replace('"', '""')


def debugfs(part, *commands, write=False):
    args = [sbin("debugfs")] + (["-w"] if write else []) + ["-f", "-", part]
    return run(args, input="\n".join(commands) + "\n").stdout


class Scenario:
    def __init__(self, args, kernel, name):
        self.args, self.kernel, self.name = args, kernel, name
        self.problems = []

    def path(self, suffix):
        return os.path.join(self.args.output, self.name + suffix)

    def boot(self, image, init_args=(), expected=(), modules=(), boot_modules=None, cdrom=None,
             forbidden=("ERROR", "Kernel panic", "WARNING: couldn't")):
        initrd = self.path(".cpio")
        qemuharness.installer_initramfs(
            self.kernel, self.args.diskprep, self.args.preinit,
            qemuharness.resolve_modules(self.kernel, modules) if modules else (),
            boot_modules=boot_modules).write(initrd)
        result = qemuharness.boot(self.kernel.image, initrd, self.path(".log"), init_args=init_args,
                                  disks=[image] if image else [], cdrom=cdrom,
                                  timeout=self.args.timeout)
        if result.timed_out:
            self.problems.append("no reboot within %d s" % self.args.timeout)
        position = 0
        for line in expected:
            found = result.log.find(line, position)
            if found < 0:
                self.problems.append("missing (in this order): %r" % line)
            else:
                position = found + len(line)
        for text in forbidden:
            if text in result.log:
                self.problems.append("unexpected %r in the log" % text)
        return result.log

    def check_table(self, image, expected):
        table = partition_table(image)
        if table != expected:
            self.problems.append("partition table %r, expected %r" % (table, expected))
        verify = run([sbin("sfdisk"), "--verify", image])
        if verify.returncode != 0 or "No errors detected." not in verify.stdout:
            self.problems.append("sfdisk --verify: %s" % verify.stdout.strip())

    def check_fs(self, part):
        for problem in fsck_problems(part):
            self.problems.append("%s: %s" % (os.path.basename(part), problem))


LARGE_TABLE = ["1 : start=           1, size=       65536, type=83, bootable",
               "2 : start=       65537, size=      458751, type=83"]


def fresh_large(args, kernel):
    s = Scenario(args, kernel, "fresh-256M")
    image = s.path(".img")
    with open(image, "wb") as f:
        f.truncate(256 << 20)
    s.boot(image, expected=["Looking for harddrives...", "Found harddrive as Virtual Disk",
                            "Creating partition...", "Formatting data partition 100%",
                            "Formatting boot partition 100%", "diskprep: prepared"])
    s.check_table(image, LARGE_TABLE)
    boot, data = s.path("-p1.img"), s.path("-p2.img")
    cut(image, 1, BOOT_SECTORS, boot)
    cut(image, 1 + BOOT_SECTORS, (256 << 20) // SECTOR - 1 - BOOT_SECTORS, data)
    s.check_fs(boot)
    s.check_fs(data)
    listing = debugfs(data, "ls -l /", "ls -l /oblu", "ls -l /var")
    for name in ("rw", "oblu", "etc", "var", "pdb", "boot", "lost+found"):
        if not re.search(r"\s%s\s*$" % re.escape(name), listing, re.M):
            s.problems.append("the data partition lacks %r" % name)
    return s, image


def keep(args, kernel, previous):
    """The first image again, with an old configuration and package database put on it."""
    s = Scenario(args, kernel, "keep-256M")
    image = s.path(".img")
    copy_image(previous, image)
    data = s.path("-p2.img")
    start, count = 1 + BOOT_SECTORS, (256 << 20) // SECTOR - 1 - BOOT_SECTORS
    cut(image, start, count, data)
    big = s.path("-big.cfg")
    with open(big, "wb") as f:
        f.write(bytes((i * 31 + i // 977) & 0xFF for i in range(40000)))
    empty, user = s.path("-empty"), s.path("-user")
    open(empty, "wb").close()
    with open(user, "w") as f:
        f.write("user\n")
    debugfs(data,
            "mkdir /oblu/store", "mkdir /oblu/store/net",
            "write %s /oblu/store/net/big.cfg" % debugfs_word(big),
            "sif /oblu/store/net/big.cfg uid 1234", "sif /oblu/store/net/big.cfg gid 5678",
            "sif /oblu/store/net/big.cfg mode 0100640",
            "sif /oblu/store/net/big.cfg mtime @1500000000",
            "write %s /oblu/store/net/empty" % debugfs_word(empty),
            "sif /oblu/store/net mode 040751", "sif /oblu/store/net uid 99",
            "sif /oblu/store/net mtime @1200000001",
            "symlink /oblu/store/link net/big.cfg",
            "mkdir /var/pdb/alpha", "write %s /var/pdb/alpha/enabled" % debugfs_word(empty),
            "mkdir /var/pdb/beta", "write %s /var/pdb/beta/disabled" % debugfs_word(user),
            write=True)
    paste(image, start, data)
    s.boot(image, init_args=["keep"],
           expected=["Reading old configuration...", "Creating partition...",
                     "Writing back old configuration...", "diskprep: state alpha 0",
                     "diskprep: state beta 1", "diskprep: prepared"])
    s.check_table(image, LARGE_TABLE)
    cut(image, start, count, data)
    s.check_fs(data)
    expected = {
        "/oblu/store/net/big.cfg": ("0640", "1234", "5678", 1500000000, "regular"),
        "/oblu/store/link": ("0640", "1234", "5678", 1500000000, "regular"),
        "/oblu/store/net/empty": (None, "0", "0", None, "regular"),
        "/oblu/store/net": ("0751", "99", "0", 1200000001, "directory"),
    }
    for path, (mode, uid, gid, mtime, kind) in expected.items():
        stat = debugfs(data, "stat %s" % path)
        fields = re.search(r"Type: (\w+)\s+Mode:\s+(\d+).*?User:\s+(\d+)\s+Group:\s+(\d+)", stat, re.S)
        when = re.search(r"mtime: 0x([0-9a-f]+)", stat)
        if not fields or not when:
            s.problems.append("%s was not written back" % path)
            continue
        got = (fields.group(2) if mode else None, fields.group(3), fields.group(4),
               int(when.group(1), 16) if mtime else None, fields.group(1))
        if got != (mode, uid, gid, mtime, kind):
            s.problems.append("%s: %r, expected %r" % (path, got, (mode, uid, gid, mtime, kind)))
    copy = s.path("-big.back")
    debugfs(data, "dump /oblu/store/link %s" % debugfs_word(copy))
    with open(big, "rb") as a, open(copy, "rb") as b:
        if a.read() != b.read():
            s.problems.append("the linked file came back with other content")
    return s


def keep_bad_entries(args, kernel, previous):
    """A store of 60 entries among which a dangling link, a file whose inode points outside the
    file system (it cannot be read) and a FIFO: the three are left out, the first two named,
    and every other file comes back byte for byte. One such entry used to drop the whole kept
    configuration before the disk was repartitioned."""
    s = Scenario(args, kernel, "keep-bad-entries")
    image = s.path(".img")
    copy_image(previous, image)
    data = s.path("-p2.img")
    start, count = 1 + BOOT_SECTORS, (256 << 20) // SECTOR - 1 - BOOT_SECTORS
    cut(image, start, count, data)
    commands, kept = ["mkdir /oblu/store"], {}
    for d in range(3):
        commands.append("mkdir /oblu/store/d%d" % d)
    for i in range(54):
        path = "/oblu/store/d%d/f%02d" % (i % 3, i)
        host = s.path("-f%02d" % i)
        content = bytes((b * 13 + i * 7 + b // 251) & 0xFF for b in range(i * 997 % 20011))
        with open(host, "wb") as f:
            f.write(content)
        commands.append("write %s %s" % (debugfs_word(host), path))
        kept[path] = content
    commands += ["symlink /oblu/store/d0/dangling /oblu/store/nowhere",
                 "write %s /oblu/store/d1/unreadable" % debugfs_word(s.path("-f01")),
                 "sif /oblu/store/d1/unreadable block[0] 4000000000",
                 "mknod /oblu/store/d2/fifo p"]
    debugfs(data, *commands, write=True)
    paste(image, start, data)
    s.boot(image, init_args=["keep"],
           expected=["Reading old configuration...", "Creating partition...",
                     "Writing back old configuration...", "diskprep: prepared"],
           forbidden=("ERROR", "Kernel panic", "couldn't keep config"))
    log = open(s.path(".log"), errors="replace").read()
    for text in ("WARNING: couldn't keep /oblu/store/d0/dangling: No such file or directory",
                 "WARNING: couldn't keep /oblu/store/d1/unreadable: "):
        if text not in log:
            s.problems.append("missing: %r" % text)
    if "fifo" in log:
        s.problems.append("the FIFO was named")
    cut(image, start, count, data)
    s.check_fs(data)
    back = s.path("-back")
    for path, content in kept.items():
        if os.path.exists(back):
            os.unlink(back)
        debugfs(data, "dump %s %s" % (path, debugfs_word(back)))
        if not os.path.exists(back) or open(back, "rb").read() != content:
            s.problems.append("%s did not come back whole" % path)
    listing = debugfs(data, "ls -l /oblu/store/d0", "ls -l /oblu/store/d1", "ls -l /oblu/store/d2")
    for name in ("dangling", "unreadable", "fifo"):
        if re.search(r"\s%s\s*$" % name, listing, re.M):
            s.problems.append("%s was written back" % name)
    return s


def small(args, kernel):
    s = Scenario(args, kernel, "small-100M")
    image = s.path(".img")
    with open(image, "wb") as f:
        f.truncate(100 << 20)
    s.boot(image, expected=["Found harddrive as Virtual Disk", "Formatting disk 100%",
                            "diskprep: prepared"])
    s.check_table(image, ["1 : start=           1, size=      204799, type=83, bootable"])
    part = s.path("-p1.img")
    cut(image, 1, 204799, part)
    s.check_fs(part)
    return s


FAT_MODULES = ["vfat", "nls_cp437", "nls_iso8859_1"]


def fat_medium(args, kernel, name, files, expected_log):
    """A whole-disk FAT medium that installs onto itself; returns the scenario, the image and
    the medium's first sector as it was."""
    s = Scenario(args, kernel, name)
    image = s.path(".img")
    try:
        qemuharness.fat_medium(image, 256 << 20, files)
    except subprocess.CalledProcessError as error:
        s.problems.append("making the FAT medium: %s" % error.stdout)
        return s, image, b""
    with open(image, "rb") as f:
        first = f.read(SECTOR)
    # The test kernel's FAT default character set is "ascii", which the installer's lists lack:
    # the preinit loads it.
    s.boot(image, init_args=["medium"], modules=FAT_MODULES, expected=expected_log,
           boot_modules=qemuharness.VIRTIO_MODULES + ["nls_ascii"])
    s.check_table(image, LARGE_TABLE)
    return s, image, first


def medium_script(s, image, script, vm):
    data = s.path("-p2.img")
    cut(image, 1 + BOOT_SECTORS, (256 << 20) // SECTOR - 1 - BOOT_SECTORS, data)
    s.check_fs(data)
    copy = s.path("-autorun.back")
    debugfs(data, "dump /rw/autorun.scr %s" % debugfs_word(copy))
    if not os.path.exists(copy) or open(copy, "rb").read() != script:
        s.problems.append("/rw/autorun.scr does not hold the medium's script")
    listing = debugfs(data, "ls -l /rw")
    if ("ENABLE_X86_64" in listing) != vm:
        s.problems.append("ENABLE_X86_64 %s" % ("missing" if vm else "present without VM"))


def medium_own_boot_record(args, kernel):
    record = bytes((i * 5 + 1) & 0xFF for i in range(510)) + b"\x55\xaa"
    script = b"/bin/start --now\n"
    s, image, _ = fat_medium(args, kernel, "medium-own-mbr",
                             {"autorun.scr": script, "mbr": record},
                             ["Looking for harddrives...", "Creating partition...",
                              "Formatting boot partition 100%", "diskprep: prepared"])
    with open(image, "rb") as f:
        if f.read(446) != record[:446]:
            s.problems.append("sector 0 does not carry the medium's boot code")
    medium_script(s, image, script, vm=False)
    return s


def medium_virtual_machine(args, kernel):
    s, image, first = fat_medium(args, kernel, "medium-vm",
                                 {"autorun.scr": b"", "VM": b""},
                                 ["Looking for harddrives...", "diskprep: prepared"])
    with open(image, "rb") as f:
        if f.read(446) != first[:446]:
            s.problems.append("the boot code already on the disk was not kept")
    medium_script(s, image, b"", vm=True)
    return s


def cdrom(args, kernel):
    s = Scenario(args, kernel, "cdrom")
    tree = s.path("-tree")
    os.makedirs(tree, exist_ok=True)
    with open(os.path.join(tree, "hello.txt"), "w") as f:
        f.write("hello from the disc\n")
    iso = s.path(".iso")
    try:
        qemuharness.iso_image(iso, tree)
    except subprocess.CalledProcessError as error:
        s.problems.append("xorriso: %s" % error.stdout)
        return s
    s.boot(None, init_args=["cdrom"], cdrom=iso,
           boot_modules=qemuharness.VIRTIO_MODULES + qemuharness.CDROM_MODULES,
           expected=["diskprep: cd says hello from the disc", "diskprep: prepared"])
    return s


IMAGE_SUFFIXES = (".img", ".iso", ".cpio", ".ulm")


def tidy(output, scenarios):
    """Deletes the disk, CD and boot images of the scenarios that passed; their logs stay, and a
    failed scenario keeps everything for a look."""
    passed = [s.name for s in scenarios if not s.problems]
    for entry in os.listdir(output):
        owner = next((name for name in passed if entry.startswith(name)), None)
        if owner is None:
            continue
        path = os.path.join(output, entry)
        if os.path.isdir(path) and entry.endswith(("-work", "-serve", "-dump", "-packages")):
            shutil.rmtree(path, ignore_errors=True)
        elif entry.endswith(IMAGE_SUFFIXES):
            os.unlink(path)


def report(scenarios, output=None):
    """Prints each scenario's problems (or "ok") and the count; the exit status. With `output`,
    the images of the scenarios that passed go."""
    failed = 0
    for s in scenarios:
        print("%s: %s" % (s.name, "ok" if not s.problems else "\n  ".join([""] + s.problems)))
        failed += bool(s.problems)
    print("%d passed, %d failed" % (len(scenarios) - failed, failed))
    if output:
        tidy(output, scenarios)
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--diskprep", required=True)
    parser.add_argument("--preinit", required=True)
    parser.add_argument("--kernel-cache", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--timeout", type=int, default=240)
    parser.add_argument("--only", help="run this scenario function alone (not fresh_large/keep)")
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    kernel = qemuharness.fetch_kernel(args.kernel_cache)
    if args.only == "keep_bad_entries":
        first, image = fresh_large(args, kernel)
        return report([first, keep_bad_entries(args, kernel, image)], args.output)
    if args.only:
        print("%s: %s" % (args.only, globals()[args.only](args, kernel).problems))
        return 0
    def fresh_then_keep():
        first, image = fresh_large(args, kernel)
        return [first, keep(args, kernel, image), keep_bad_entries(args, kernel, image)]

    # Boots side by side; the kept configuration needs the first installation's image.
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        jobs = [pool.submit(fresh_then_keep)] + [
            pool.submit(lambda f=f: [f(args, kernel)])
            for f in (small, medium_own_boot_record, medium_virtual_machine, cdrom)]
        scenarios = [s for job in jobs for s in job.result()]
    return report(scenarios, args.output)


if __name__ == "__main__":
    sys.exit(main())
