#!/usr/bin/env python3
"""Outside check of the sampler's SNMP walk and table pages against the test server.

Debian's snmpd on loopback is walked by `snmpwalk -On` (its system and interfaces groups); the
test server, with the hand-written MIB fixture, replays that dump as the agent at the address of
device "gw". The walk page, from 1.3.6.1.2.1, must print every binding of the dump in order, with
the dump's values, and end "end end of mib"; the table page for ifEntry must show the columns
"Index", "Descr" and "Type" first and one row per interface of the dump, with its index and name.

usage: snmpwalk_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail  # noqa: E402

WORK = "."


def run(sampler, port, page, *args):
    env = dict(os.environ, ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret",
               ZORV_DISPLAY="headless")
    result = subprocess.run([sampler, "--page", page, "--png", os.path.join(WORK, page + ".png"),
                             "--server", "127.0.0.1:%d" % port] + list(args),
                            env=env, capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        fail("%s: status %d: %s" % (page, result.returncode, result.stderr[-2000:]))
    return [line for line in result.stdout.splitlines()
            if line.split(" ", 1)[0] in ("binding", "column", "row", "end")]


def expected_bindings(peer_dir, text):
    """The dump as the page prints it: oid, tag and value per binding, in OID order."""
    sys.path.insert(0, peer_dir)
    from testpeer import m2, snmpwalk
    out = []
    for oid, msg in snmpwalk.parse_walk(text):
        tag = msg.u32(2)
        if msg.u32(3) is not None:
            value = str(msg.u32(3))
        elif msg.get(m2.U64, 7) is not None:
            value = str(msg.get(m2.U64, 7))
        elif msg.u32(4) is not None:
            raw = msg.u32(4)
            value = ".".join(str((raw >> (8 * i)) & 0xFF) for i in range(4))
        elif msg.u32s(6) is not None:
            value = ".".join(str(p) for p in msg.u32s(6))
        elif msg.string(5) is not None:
            value = msg.string(5).encode("utf-8", "surrogateescape").hex()
        else:
            value = ""
        out.append("binding %s %d %s" % (".".join(str(p) for p in oid), tag, value))
    return out


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    global WORK
    sampler, peer_dir, work = sys.argv[1:]
    WORK = work
    os.makedirs(work, exist_ok=True)
    sys.path.insert(0, peer_dir)
    from testpeer import snmpdump
    if not snmpdump.available():
        print("SKIP: snmpd or snmpwalk missing")
        return
    text = snmpdump.dump()
    fixture = os.path.join(peer_dir, "data", "mib-fixture.json")
    server = TestServer(peer_dir, work, args=("--mib", fixture))
    try:
        answer = server.control({"op": "snmp_walk", "address": "10.0.0.1", "community": "public", "text": text})
        want = expected_bindings(peer_dir, text)
        if answer.get("bindings") != len(want):
            fail("the server took %r bindings of %d" % (answer.get("bindings"), len(want)))
        lines = run(sampler, server.port, "snmpwalk", "--device", "gw", "--oid", "1.3.6.1.2.1")
        got = [line for line in lines if line.startswith("binding ")]
        if lines[-1:] != ["end end of mib"]:
            fail("the walk ended %r" % lines[-1:])
        if got != want:
            missing = [w for w in want if w not in got][:5]
            extra = [g for g in got if g not in want][:5]
            fail("the walk printed %d bindings for %d; missing %r, unexpected %r" % (
                len(got), len(want), missing, extra))
        indexes = [w.split(" ")[3] for w in want if w.startswith("binding 1.3.6.1.2.1.2.2.1.1.")]
        names = {w.split(" ")[1].rsplit(".", 1)[1]: bytes.fromhex(w.split(" ")[3]).decode("latin-1")
                 for w in want if w.startswith("binding 1.3.6.1.2.1.2.2.1.2.")}
        lines = run(sampler, server.port, "snmptable", "--device", "gw", "--entry", "ifEntry")
        columns = [line[len("column "):] for line in lines if line.startswith("column ")]
        if columns[:3] != ["Index", "Descr", "Type"]:
            fail("the table's columns are %r" % columns)
        rows = [line[len("row "):].split("|") for line in lines if line.startswith("row ")]
        if [r[0] for r in rows] != indexes:
            fail("the table's rows are %r for the interfaces %r" % (rows, indexes))
        for r in rows:
            if r[1] != names.get(r[0]):
                fail("interface %s is named %r, the dump says %r" % (r[0], r[1], names.get(r[0])))
        if not lines or not lines[-1].startswith("end "):
            fail("the table page ended %r" % lines[-1:])
        print("snmpwalk: ok (%d bindings, %d interfaces)" % (len(got), len(rows)))
    finally:
        server.stop()


if __name__ == "__main__":
    main()
