#!/usr/bin/env python3
"""Boots test images in qemu for the installer's whole-program tests.

Three steps, usable from Python (import this file) or from the command line:
  kernel     fetch a Debian kernel package with `apt-get download` and unpack it (never installed)
             into a cache directory; modules are resolved from their own .modinfo sections
  initramfs  write a cpio (newc) image: the static preinit as /init, the installer, kernel
             modules at their Debian paths, and any extra files
  boot       run qemu-system-x86_64 under software emulation with -no-reboot, the serial console
             on a pipe captured to a log file, given disk images, scripted answers to console
             prompts and a time limit; qemu ends when the guest reboots

Media for the installer's local modes, from Python: fat_medium (mkfs.vfat, mcopy) and
iso_image (xorriso).

Standard library only (and those Debian tools for the media).
"""

import argparse
import fcntl
import glob
import json
import os
import select
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shortpath"))
import shortpath  # noqa: E402

KERNEL_PACKAGE = "linux-image-cloud-amd64"

# Drivers the preinit loads so that virtio disks and network cards appear; dependencies are
# added from the modules' own metadata.
VIRTIO_MODULES = ["virtio_pci", "virtio_blk", "virtio_net"]


# ---------------------------------------------------------------------------------------------
# Kernel


class Kernel:
    def __init__(self, root, release):
        self.root = root
        self.release = release
        self.image = os.path.join(root, "boot", "vmlinuz-" + release)
        self.modules_dir = os.path.join(root, "lib", "modules", release)

    def module_path(self, relative):
        return os.path.join(self.modules_dir, relative)


def option_value(text):
    """`text` as a value inside one of qemu's comma-separated options (file=...): a comma in a
    path would start the next option unless doubled."""
    return text.replace(",", ",,")


def _run(command, **kwargs):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, **kwargs)


def _resolve_kernel_package(meta):
    """The versioned image package the meta package depends on."""
    for attempt in range(2):
        try:
            out = _run(["apt-cache", "depends", "--important", meta]).stdout
        except subprocess.CalledProcessError:
            out = ""
        for line in out.splitlines():
            line = line.strip()
            if line.startswith("Depends:") and "linux-image-" in line:
                return line.split()[1]
        if attempt == 0 and os.geteuid() == 0:
            # A fresh machine may not have read the package lists yet.
            subprocess.run(["apt-get", "update", "-qq"], check=False)
    raise RuntimeError("cannot resolve the kernel package of %s (apt-cache depends)" % meta)


def fetch_kernel(cache_dir, meta=KERNEL_PACKAGE):
    """Returns the Kernel unpacked in cache_dir, fetching it on first use."""
    os.makedirs(cache_dir, exist_ok=True)
    ready = os.path.join(cache_dir, "kernel.json")
    with open(os.path.join(cache_dir, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # parallel tests share one download
        if os.path.exists(ready):
            with open(ready) as f:
                info = json.load(f)
            return Kernel(info["root"], info["release"])
        package = _resolve_kernel_package(meta)
        download = os.path.join(cache_dir, "download")
        shutil.rmtree(download, ignore_errors=True)
        os.makedirs(download)
        _run(["apt-get", "download", package], cwd=download)
        debs = glob.glob(os.path.join(download, "*.deb"))
        if len(debs) != 1:
            raise RuntimeError("apt-get download %s left %d packages" % (package, len(debs)))
        root = os.path.join(cache_dir, "root")
        shutil.rmtree(root, ignore_errors=True)
        _run(["dpkg-deb", "-x", debs[0], root])
        shutil.rmtree(download, ignore_errors=True)
        images = glob.glob(os.path.join(root, "boot", "vmlinuz-*"))
        if len(images) != 1:
            raise RuntimeError("%s holds %d kernel images" % (package, len(images)))
        release = os.path.basename(images[0])[len("vmlinuz-"):]
        with open(ready, "w") as f:
            json.dump({"root": root, "release": release, "package": package}, f)
        return Kernel(root, release)


def modinfo(path):
    """The key=value entries of a kernel module's .modinfo section (ELF64, little-endian)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise ValueError("%s: not a little-endian ELF64 module" % path)
    shoff = struct.unpack_from("<Q", data, 0x28)[0]
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    sections = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize)
                for i in range(shnum)]
    names = sections[shstrndx][4]
    info = {}
    for section in sections:
        start = names + section[0]
        if data[start:data.index(b"\0", start)] == b".modinfo":
            blob = data[section[4]:section[4] + section[5]]
            for entry in blob.split(b"\0"):
                key, sep, value = entry.decode("utf-8", "replace").partition("=")
                if sep:
                    info.setdefault(key, value)
    return info


def _module_index(kernel):
    index = {}
    for path in glob.glob(os.path.join(kernel.modules_dir, "kernel", "**", "*.ko"),
                          recursive=True):
        name = os.path.basename(path)[:-3].replace("-", "_")
        index[name] = os.path.relpath(path, kernel.modules_dir)
    return index


def resolve_modules(kernel, names):
    """Module paths relative to the module directory, each after the modules it depends on."""
    index = _module_index(kernel)
    ordered, seen = [], set()

    def visit(name):
        name = name.replace("-", "_")
        if name in seen:
            return
        seen.add(name)
        if name not in index:
            raise KeyError("kernel %s has no module %s" % (kernel.release, name))
        for dependency in filter(None, modinfo(kernel.module_path(index[name]))
                                 .get("depends", "").split(",")):
            visit(dependency)
        ordered.append(index[name])

    for name in names:
        visit(name)
    return ordered


# ---------------------------------------------------------------------------------------------
# Initramfs


class Initramfs:
    """A cpio archive in the kernel's "newc" format, built in memory."""

    def __init__(self):
        self._entries = {}  # path -> (mode, data, rdev)

    def add_dir(self, path, mode=0o755):
        path = "/" + path.strip("/")
        parent = os.path.dirname(path)
        if parent != "/" and parent not in self._entries:
            self.add_dir(parent)
        self._entries.setdefault(path, (0o040000 | mode, b"", (0, 0)))

    def _add(self, path, mode, data, rdev=(0, 0)):
        path = "/" + path.strip("/")
        if os.path.dirname(path) != "/":
            self.add_dir(os.path.dirname(path))
        self._entries[path] = (mode, data, rdev)

    def add_file(self, path, data, mode=0o644):
        if isinstance(data, str):
            data = data.encode()
        self._add(path, 0o100000 | mode, data)

    def add_host_file(self, path, host_path, mode=None):
        with open(host_path, "rb") as f:
            data = f.read()
        if mode is None:
            mode = os.stat(host_path).st_mode & 0o7777
        self.add_file(path, data, mode)

    def add_char_device(self, path, major, minor, mode=0o600):
        self._add(path, 0o020000 | mode, b"", (major, minor))

    def write(self, out_path):
        with open(out_path, "wb") as out:
            inode = 1
            # Parents sort before their children, as the kernel's unpacker needs.
            for path in sorted(self._entries):
                mode, data, rdev = self._entries[path]
                self._write_entry(out, path.lstrip("/"), inode, mode, data, rdev)
                inode += 1
            self._write_entry(out, "TRAILER!!!", 0, 0, b"", (0, 0))

    @staticmethod
    def _write_entry(out, name, inode, mode, data, rdev):
        name_bytes = name.encode() + b"\0"
        fields = [inode, mode, 0, 0, 2 if mode & 0o040000 else 1, 0, len(data), 0, 0,
                  rdev[0], rdev[1], len(name_bytes), 0]
        header = b"070701" + b"".join(b"%08X" % v for v in fields)
        out.write(header + name_bytes)
        out.write(b"\0" * (-(len(header) + len(name_bytes)) % 4))
        out.write(data)
        out.write(b"\0" * (-len(data) % 4))


def installer_initramfs(kernel, installer, preinit, modules=(), files=None, boot_modules=None):
    """The standard image: preinit as /init, the installer, the system's mount points, the
    console device, virtio drivers for the preinit, and `modules` (paths relative to the module
    directory, e.g. "kernel/fs/fat/fat.ko") at their places for the installer's own loading.
    `files` maps image paths to bytes or text."""
    image = Initramfs()
    for directory in ("/proc", "/dev", "/floppy", "/sys", "/tmp"):
        image.add_dir(directory)
    image.add_char_device("/dev/console", 5, 1)
    image.add_host_file("/init", preinit, 0o755)
    image.add_host_file("/installer", installer, 0o755)
    module_root = "/lib/modules/" + kernel.release + "/"
    boot = resolve_modules(kernel, VIRTIO_MODULES if boot_modules is None else boot_modules)
    for relative in list(boot) + list(modules):
        image.add_host_file(module_root + relative, kernel.module_path(relative), 0o644)
    image.add_file("/preinit.modules", "".join(module_root + m + "\n" for m in boot))
    for path, data in (files or {}).items():
        image.add_file(path, data)
    return image


# ---------------------------------------------------------------------------------------------
# Installation media


def fat_medium(path, size, files):
    """A whole-disk FAT file system (mkfs.vfat, no partition table) of `size` bytes holding
    `files` (name -> bytes or text) in its root, as the self-installing disk carries them."""
    with open(path, "wb") as f:
        f.truncate(size)
    _run(["mkfs.vfat", "-I", path])
    for name, data in files.items():
        if isinstance(data, str):
            data = data.encode()
        host = "%s.%s" % (path, name)
        with open(host, "wb") as f:
            f.write(data)
        _run(["mcopy", "-i", path, host, "::" + name])
        os.unlink(host)


def iso_image(path, tree):
    """An ISO 9660 image (xorriso) of the directory `tree`."""
    _run(["xorriso", "-as", "mkisofs", "-quiet", "-o", path, tree])


# Drivers the preinit loads for a CD in the IDE drive.
CDROM_MODULES = ["sr_mod", "ata_piix", "isofs"]


# ---------------------------------------------------------------------------------------------
# Sockets


def socket_dir(prefix="zq-"):
    """A new private folder for UNIX sockets (shortpath.short_dir); the caller removes it."""
    return shortpath.short_dir(prefix)


# ---------------------------------------------------------------------------------------------
# Boot


class BootResult:
    def __init__(self, log, exit_code, timed_out, seconds):
        self.log = log            # the serial console, line ends normalised to "\n"
        self.exit_code = exit_code
        self.timed_out = timed_out
        self.seconds = seconds


def boot(kernel_image, initrd, log_path, append="console=ttyS0 panic=-1", init_args=(),
         disks=(), cdrom=None, answers=(), timeout=300, memory_mb=256, extra_args=()):
    """Runs one boot to its end (the guest's reboot or power-off) or to the time limit.

    answers: (prompt, reply) pairs; each time one more occurrence of the prompt has appeared on
    the console, the reply is typed. No network unless extra_args adds one."""
    command = ["qemu-system-x86_64", "-machine", "pc", "-accel", "tcg", "-m", str(memory_mb),
               "-smp", "1", "-display", "none", "-vga", "none", "-monitor", "none",
               "-nic", "none", "-no-reboot",
               "-chardev", "stdio,id=console,signal=off", "-serial", "chardev:console",
               "-kernel", kernel_image, "-initrd", initrd]
    command_line = append
    if init_args:
        command_line += " -- " + " ".join(init_args)
    command += ["-append", command_line]
    for disk in disks:
        command += ["-drive", "file=%s,format=raw,if=virtio" % option_value(disk)]
    if cdrom:
        command += ["-drive", "file=%s,format=raw,media=cdrom,if=ide,readonly=on" % option_value(cdrom)]
    command += list(extra_args)

    start = time.monotonic()
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    received = bytearray()
    answered = [0] * len(answers)
    timed_out = False
    with open(log_path, "wb") as log:
        log.write(("# " + " ".join(command) + "\n").encode())
        log.flush()
        while True:
            left = timeout - (time.monotonic() - start)
            if left <= 0:
                timed_out = True
                process.kill()
                break
            ready, _, _ = select.select([process.stdout], [], [], min(left, 1.0))
            if not ready:
                continue
            chunk = os.read(process.stdout.fileno(), 65536)
            if not chunk:
                break
            received += chunk
            log.write(chunk)
            log.flush()
            text = received.decode("utf-8", "replace")
            for i, (prompt, reply) in enumerate(answers):
                if text.count(prompt) > answered[i]:
                    answered[i] += 1
                    try:
                        process.stdin.write(reply.encode())
                        process.stdin.flush()
                    except BrokenPipeError:
                        pass
        exit_code = process.wait()
        if timed_out:
            log.write(b"\n# harness: time limit of %d s reached, qemu stopped\n" % timeout)
    text = received.decode("utf-8", "replace").replace("\r\n", "\n").replace("\r", "\n")
    return BootResult(text, exit_code, timed_out, time.monotonic() - start)


# ---------------------------------------------------------------------------------------------
# Command line


def _pairs(items):
    result = {}
    for item in items or ():
        key, sep, value = item.partition("=")
        if not sep:
            raise SystemExit("expected NAME=VALUE, got %r" % item)
        result[key] = value
    return result


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="step", required=True)

    k = sub.add_parser("kernel", help="fetch and unpack the kernel; print its paths")
    k.add_argument("--cache", required=True)

    i = sub.add_parser("initramfs", help="write an installer boot image")
    i.add_argument("--cache", required=True, help="kernel cache directory")
    i.add_argument("--output", required=True)
    i.add_argument("--installer", required=True)
    i.add_argument("--preinit", required=True)
    i.add_argument("--module", action="append", default=[],
                   help="module name (dependencies added) to place for the installer")
    i.add_argument("--text", action="append", help="IMAGE_PATH=TEXT (\\n allowed)")
    i.add_argument("--file", action="append", help="IMAGE_PATH=HOST_PATH")

    b = sub.add_parser("boot", help="boot an image and capture its serial console")
    b.add_argument("--cache", required=True, help="kernel cache directory")
    b.add_argument("--initrd", required=True)
    b.add_argument("--log", required=True)
    b.add_argument("--disk", action="append", default=[])
    b.add_argument("--cdrom")
    b.add_argument("--init-arg", action="append", default=[])
    b.add_argument("--answer", action="append", help="PROMPT=REPLY (\\n allowed)")
    b.add_argument("--timeout", type=int, default=300)

    args = parser.parse_args(argv)
    if args.step == "kernel":
        kernel = fetch_kernel(args.cache)
        print(json.dumps({"release": kernel.release, "image": kernel.image,
                          "modules": kernel.modules_dir}))
        return 0
    kernel = fetch_kernel(args.cache)
    if args.step == "initramfs":
        files = {p: t.replace("\\n", "\n") for p, t in _pairs(args.text).items()}
        for path, host in _pairs(args.file).items():
            with open(host, "rb") as f:
                files[path] = f.read()
        image = installer_initramfs(kernel, args.installer, args.preinit,
                                    resolve_modules(kernel, args.module), files)
        image.write(args.output)
        return 0
    answers = [(p, r.replace("\\n", "\n")) for p, r in _pairs(args.answer).items()]
    result = boot(kernel.image, args.initrd, args.log, init_args=args.init_arg,
                  disks=args.disk, cdrom=args.cdrom, answers=answers, timeout=args.timeout)
    sys.stdout.write(result.log)
    if result.timed_out:
        print("\nharness: time limit reached", file=sys.stderr)
        return 124
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
