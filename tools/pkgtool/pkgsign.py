#!/usr/bin/env python3
"""Independent signer and verifier for package files, for tests.

Written from the package format description alone (not from the C++ code), with plain Python
integers and affine point arithmetic, so that a fault in the installer's reader, digest or ladder
is not mirrored here.

  pkgsign.py pubkey PRIVHEX (little-endian bytes)            print the verification key (u-coordinate, 64 hex digits)
  pkgsign.py digest FILE               print the digest that the first signature part covers
  pkgsign.py sign PRIVHEX (little-endian bytes) FILE [KHEX]  append a signature part to FILE (k optional, for tests)
  pkgsign.py verify KEYHEX FILE...     one line per file, "valid" when every signature part of
                                       it verifies (at least one); exit 0 when all files are valid
  pkgsign.py extract FILE DIR          write the regular files of the files parts (records whose
                                       byte 23 is 0) under DIR with their permission bits
"""
import hashlib
import os
import struct
import sys
import zlib

P = 2**255 - 19
A = 486662
L = 2**252 + 27742317777372353535851937790883648493
MAGICS = (0xBAD0F11E, 0xA1100FFB)


def sqrt_even(v):
    """The even square root of v modulo P, or None."""
    v %= P
    x = pow(v, (P + 3) // 8, P)
    if x * x % P != v:
        x = x * pow(2, (P - 1) // 4, P) % P
    if x * x % P != v:
        return None
    return P - x if x & 1 else x


def lift(u):
    y = sqrt_even(u * u * u + A * u * u + u)
    return None if y is None else (u % P, y)


G = lift(9)


def add(p, q):
    if p is None:
        return q
    if q is None:
        return p
    (u1, v1), (u2, v2) = p, q
    if u1 == u2:
        if (v1 + v2) % P == 0:
            return None
        lam = (3 * u1 * u1 + 2 * A * u1 + 1) * pow(2 * v1, -1, P) % P
    else:
        lam = (v2 - v1) * pow(u2 - u1, -1, P) % P
    u3 = (lam * lam - A - u1 - u2) % P
    return (u3, (lam * (u1 - u3) - v1) % P)


def mul(k, p):
    r = None
    while k:
        if k & 1:
            r = add(r, p)
        p = add(p, p)
        k >>= 1
    return r


def scalar_e(d, r):
    h = bytearray(hashlib.sha256(d).digest())
    for i in range(16):
        h[8 + i] ^= r[i]
    h[0] &= 0xF8
    h[31] = (h[31] & 0x7F) | 0x40
    return int.from_bytes(h, "little")


def pubkey(x):
    q = mul(x, G)
    return q[0].to_bytes(32, "little")


def sign_digest(x, d, k):
    q = mul(x, G)
    if q[1] & 1:  # the verifier lifts the key to the even y: sign for that point
        x = L - x
    w = mul(k, G)
    r = hashlib.sha256(w[0].to_bytes(32, "little")).digest()[:16]
    e = scalar_e(d, r)
    s = (k - e) * pow(x, -1, L) % L
    return d + r + s.to_bytes(32, "little")


def verify_trailer(key, trailer, d):
    if len(trailer) < 68 or trailer[:20] != d:
        return False
    r, s = trailer[20:36], int.from_bytes(trailer[36:68], "little")
    u = int.from_bytes(key, "little")
    if u >= P:
        return False
    q = lift(u)
    if q is None:
        return False
    w = add(mul(s, q), mul(scalar_e(d, r), G))
    if w is None:
        return False
    return hashlib.sha256(w[0].to_bytes(32, "little")).digest()[:16] == r


def walk(data):
    """Yields (type, header offset, data offset, length); raises ValueError on a bad file."""
    if len(data) < 8:
        raise ValueError("short file header")
    magic, rest = struct.unpack_from("<II", data, 0)
    if magic not in MAGICS:
        raise ValueError("bad magic")
    if rest != len(data) - 8:
        raise ValueError("size mismatch")
    off = 8
    while off < len(data):
        if off + 6 > len(data):
            raise ValueError("truncated part header")
        typ, n = struct.unpack_from("<HI", data, off)
        if off + 6 + n > len(data):
            raise ValueError("truncated part data")
        yield typ, off, off + 6, n
        off += 6 + n


def signatures(data):
    """Yields (digest, trailer bytes) for each signature part, in file order."""
    start = 8
    for typ, hoff, doff, n in walk(data):
        if typ == 1:
            start = hoff
        if typ == 9:
            yield hashlib.sha1(data[start:doff]).digest(), data[doff:doff + min(n, 68)]


def extract(data, directory):
    """Writes the regular files of every files part under the directory; their relative paths."""
    written = []
    for typ, hoff, doff, n in walk(data):
        if typ != 4:
            continue
        raw = zlib.decompress(data[doff:doff + n])
        off = 0
        while off < len(raw):
            mode, = struct.unpack_from("<H", raw, off)
            flag = raw[off + 23]
            size, name_len = struct.unpack_from("<IH", raw, off + 24)
            name = raw[off + 30:off + 30 + name_len].decode()
            body = raw[off + 30 + name_len:off + 30 + name_len + size]
            off += 30 + name_len + size
            if mode & 0xF000 != 0x8000 or flag != 0:
                continue
            parts = [p for p in name.split("/") if p not in ("", ".")]
            if not parts or ".." in parts:
                raise ValueError("bad path %r" % name)
            target = os.path.join(directory, *parts)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(body)
            os.chmod(target, mode & 0o7777)
            written.append("/".join(parts))
    return written


def main(argv):
    cmd = argv[1] if len(argv) > 1 else ""
    if cmd == "extract" and len(argv) == 4:
        for path in extract(open(argv[2], "rb").read(), argv[3]):
            print(path)
        return 0
    if cmd == "pubkey":
        print(pubkey(int.from_bytes(bytes.fromhex(argv[2]), "little") % L).hex())
        return 0
    if cmd == "digest":
        data = open(argv[2], "rb").read()
        for d, _ in signatures(data):
            print(d.hex())
            return 0
        return 1
    if cmd == "sign":
        x = int.from_bytes(bytes.fromhex(argv[2]), "little") % L
        path = argv[3]
        data = bytearray(open(path, "rb").read())
        data += struct.pack("<HI", 9, 68)
        struct.pack_into("<I", data, 4, len(data) + 68 - 8)
        start = 8
        for typ, hoff, _, _ in walk(bytes(data) + bytes(68)):
            if typ == 1:
                start = hoff
        d = hashlib.sha1(bytes(data[start:])).digest()
        if len(argv) > 4:
            k = int.from_bytes(bytes.fromhex(argv[4]), "little") % L
        else:
            k = int.from_bytes(hashlib.sha256(b"k" + x.to_bytes(32, "little") + d).digest(),
                               "little") % L
        data += sign_digest(x, d, k)
        open(path, "wb").write(data)
        return 0
    if cmd == "verify":
        key = bytes.fromhex(argv[2])
        status = 0
        for path in argv[3:]:
            try:
                sigs = list(signatures(open(path, "rb").read()))
                ok = bool(sigs) and all(verify_trailer(key, t, d) for d, t in sigs)
                print("valid" if ok else "invalid")
            except ValueError as e:
                print("invalid:", e)
                ok = False
            status = status or (0 if ok else 1)
        return status
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
