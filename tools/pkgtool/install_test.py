#!/usr/bin/env python3
"""pkgtool build from a directory and pkgtool install --root, checked from outside.

A tree (nested directories, modes, an empty file, a link) becomes a signed package; the package
goes through the installer's install child into a scratch root; the installed files must equal
what the independent Python extractor (pkgsign.py extract) writes, byte for byte and mode for
mode, and the database's "files" record must name them. A tampered copy must change nothing.
"""
import argparse
import filecmp
import os
import shutil
import stat
import subprocess
import sys
import tempfile

PRIVATE = "8e7c9160fd0ed028a6dfd32336ec6b5cf42ed179ded47068815dfc22fb988c04"
PUBLIC = "a72c630c3c1f1644a3f087b7e81f07d83781f9f4bbca426abf7bda8fa735cf2f"


def tree_of(root):
    out = {}
    for base, dirs, files in os.walk(root):
        for name in files:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root)
            with open(path, "rb") as f:
                out[rel] = (stat.S_IMODE(os.lstat(path).st_mode), f.read())
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pkgtool", required=True)
    parser.add_argument("--pkgsign", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="pkginstall-")
    try:
        src = os.path.join(work, "src")
        os.makedirs(os.path.join(src, "etc", "demo.d"))
        os.makedirs(os.path.join(src, "bin"))
        with open(os.path.join(src, "etc", "demo.conf"), "w") as f:
            f.write("answer=42\n")
        os.chmod(os.path.join(src, "etc", "demo.conf"), 0o640)
        with open(os.path.join(src, "bin", "demo"), "wb") as f:
            f.write(os.urandom(70000))
        os.chmod(os.path.join(src, "bin", "demo"), 0o755)
        open(os.path.join(src, "etc", "demo.d", "empty"), "w").close()
        os.symlink("/etc/demo.conf", os.path.join(src, "etc", "demo.link"))
        package = os.path.join(work, "demo.ulm")
        subprocess.check_call([args.pkgtool, "build", package, "hdr=demo:0x01020000:1700000000",
                               "files=" + src])
        subprocess.check_call([args.pkgtool, "sign", PRIVATE, package])
        reference = os.path.join(work, "reference")
        listed = subprocess.check_output([sys.executable, args.pkgsign, "extract", package, reference],
                                         text=True).split()
        root = os.path.join(work, "root")
        for d in ("flash", "ram"):
            os.makedirs(os.path.join(root, d))
        subprocess.check_call([args.pkgtool, "install", "--root", root, "--key", PUBLIC, package])
        flash = os.path.join(root, "flash")
        installed = tree_of(flash)
        records = installed.pop(os.path.join("var", "pdb", "demo", "files"))[1].decode()
        installed.pop(os.path.join("var", "pdb", "demo", "version"))
        installed.pop(os.path.join("var", "pdb", "demo", "deps"))
        expected = tree_of(reference)
        if installed != expected:
            print("installed tree differs:", sorted(installed), sorted(expected))
            return 1
        for rel in expected:
            if not filecmp.cmp(os.path.join(flash, rel), os.path.join(reference, rel), shallow=False):
                print("content differs:", rel)
                return 1
        if sorted(records.split()) != sorted(listed) or os.path.lexists(os.path.join(flash, "etc", "demo.link")):
            print("files record or link wrong:", records, listed)
            return 1
        # A tampered copy into a fresh root: refused, nothing written.
        data = bytearray(open(package, "rb").read())
        data[len(data) // 2] ^= 0x20
        tampered = os.path.join(work, "tampered.ulm")
        open(tampered, "wb").write(bytes(data))
        root2 = os.path.join(work, "root2")
        for d in ("flash", "ram"):
            os.makedirs(os.path.join(root2, d))
        result = subprocess.call([args.pkgtool, "install", "--root", root2, "--key", PUBLIC, tampered],
                                 stdout=subprocess.DEVNULL)
        left = tree_of(os.path.join(root2, "flash")), tree_of(os.path.join(root2, "ram"))
        if result == 0 or left != ({}, {}):
            print("tampered package: exit", result, "left", left)
            return 1
        print("ok")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
