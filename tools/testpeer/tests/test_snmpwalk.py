"""The SNMP walk service: agents from `snmpwalk -On` text, get and get-next
over their sorted bindings, the end faults and the masked secrets."""

import os
import shutil
import socket
import tempfile
import unittest

from testpeer import control, snmpdump
from tests.common import PeerTest, pc

U, S, UA, MA, B = pc.U, pc.S, pc.UA, pc.MA, pc.B
ERROR_BRKPATH, ERROR_TIMEOUT = 0xFE0002, 0xFE000D

DUMP = """.1.3.6.1.2.1.1.1.0 = STRING: "Test host, two
lines"
.1.3.6.1.2.1.1.3.0 = Timeticks: (4242) 0:00:42.42
.1.3.6.1.2.1.1.2.0 = OID: .1.3.6.1.4.1.99999.1
.1.3.6.1.2.1.2.2.1.1.1 = INTEGER: 1
.1.3.6.1.2.1.2.2.1.3.1 = INTEGER: softwareLoopback(24)
.1.3.6.1.2.1.2.2.1.6.1 = Hex-STRING: 00 1A 2B
3C 4D 5E
.1.3.6.1.2.1.2.2.1.10.1 = Counter32: 77
.1.3.6.1.2.1.4.20.1.1.127.0.0.1 = IpAddress: 127.0.0.1
.1.3.6.1.2.1.31.1.1.1.6.1 = Counter64: 12345678901
.1.3.6.1.2.1.1.9.1.2.1 = ""
.1.3.6.1.2.1.31.1.1.1.6.1 = No more variables left in this MIB View (It is past the end of the MIB tree)
No more variables left in this MIB View (It is past the end of the MIB tree)
"""


def oid(text):
    return [int(p) for p in text.strip(".").split(".")]


def ask(c, start, nxt=True, path=(34,), community="public", addr="192.0.2.9", cmd=2, extra=None):
    fields = {(MA, 104): [{(UA, 1): start}], (U, 101): pc.ipv4(addr), (S, 5): community}
    if nxt:
        fields[(B, 103)] = True
    fields.update(extra or {})
    return c.request(list(path), cmd, fields)


class Walks(PeerTest):
    def agent(self, **extra):
        r = self.call(control.handle, self.server, dict(
            op="snmp_walk", address="192.0.2.9", community="public", text=DUMP, **extra))
        self.assertEqual(r, {"bindings": 10})

    def walk(self, c, start=(0, 0), limit=20, **kw):
        seen, cur = [], list(start)
        for _ in range(limit):
            r = ask(c, cur, **kw)
            if pc.is_error(r) or not r.get((MA, 104)):
                return seen, r
            b = r[(MA, 104)][0]
            if b[(UA, 1)] <= cur:
                return seen, b
            seen.append(b)
            cur = b[(UA, 1)]
        return seen, None

    def test_walk_goes_through_the_sorted_bindings_with_their_values(self):
        self.agent()
        seen, last = self.walk(self.client())
        self.assertEqual([b[(UA, 1)] for b in seen], sorted(b[(UA, 1)] for b in seen))
        by = {".".join(map(str, b[(UA, 1)])): b for b in seen}
        self.assertEqual(by["1.3.6.1.2.1.1.1.0"][(S, 5)], "Test host, two\nlines")
        self.assertEqual((by["1.3.6.1.2.1.1.3.0"][(U, 2)], by["1.3.6.1.2.1.1.3.0"][(U, 3)]), (67, 4242))
        self.assertEqual(by["1.3.6.1.2.1.1.2.0"][(UA, 6)], oid("1.3.6.1.4.1.99999.1"))
        self.assertEqual(by["1.3.6.1.2.1.2.2.1.3.1"][(U, 3)], 24)
        self.assertEqual(by["1.3.6.1.2.1.2.2.1.6.1"][(S, 5)], "\x00\x1a\x2b\x3c\x4d\x5e")
        self.assertEqual(by["1.3.6.1.2.1.2.2.1.10.1"][(U, 2)], 65)
        self.assertEqual(by["1.3.6.1.2.1.4.20.1.1.127.0.0.1"][(U, 4)], pc.ipv4("127.0.0.1"))
        self.assertEqual(by["1.3.6.1.2.1.31.1.1.1.6.1"][(pc.Q, 7)], 12345678901)
        self.assertEqual(by["1.3.6.1.2.1.1.9.1.2.1"][(S, 5)], "")
        self.assertEqual(len(seen), 10)
        self.assertEqual((last[(U, 2)], last[(UA, 1)]), (0x82, oid("1.3.6.1.2.1.31.1.1.1.6.1")))

    def test_get_answers_the_oid_itself_or_no_such_object(self):
        self.agent()
        c = self.client()
        r = ask(c, oid("1.3.6.1.2.1.2.2.1.10.1"), nxt=False)[(MA, 104)][0]
        self.assertEqual((r[(U, 2)], r[(U, 3)]), (65, 77))
        r = ask(c, oid("1.3.6.1.2.1.2.2.1.10.2"), nxt=False)[(MA, 104)][0]
        self.assertEqual((r[(U, 2)], r[(UA, 1)]), (0x80, oid("1.3.6.1.2.1.2.2.1.10.2")))

    def test_end_faults(self):
        last = oid("1.3.6.1.2.1.31.1.1.1.6.1")
        c = self.client()
        for end, check in [
                ("view", lambda r: r[(MA, 104)][0][(U, 2)] == 0x82),
                ("error", lambda r: pc.is_error(r)),
                ("wrap", lambda r: r[(MA, 104)][0][(UA, 1)] == oid("1.3.6.1.2.1.1.1.0")),
                ("empty", lambda r: r[(MA, 104)] == [] if (MA, 104) in r else True)]:
            with self.subTest(end=end):
                self.agent(end=end)
                self.assertTrue(check(ask(c, last)))

    def test_community_agents_and_paths(self):
        self.agent()
        self.call(self.server.add_object, {"type": "Agent", "id": 7, "name": "branch"})
        c = self.client()
        start = oid("1.3.6.1.2.1.1")
        self.assertEqual(ask(c, start, path=(103, 78, 7, 34))[(MA, 104)][0][(UA, 1)], oid("1.3.6.1.2.1.1.1.0"))
        self.assertError(ask(c, start, path=(103, 78, 8, 34)), ERROR_BRKPATH)
        self.assertError(ask(c, start, community="wrong"), ERROR_TIMEOUT)
        self.assertError(ask(c, start, addr="192.0.2.10"), ERROR_TIMEOUT)
        self.assertTrue(pc.is_error(ask(c, start, cmd=3)))

    def test_a_device_without_a_loaded_walk_walks_what_its_get_answers(self):
        # gw (10.0.0.1) has the sample's "public" profile; pc-1 (10.0.0.101) has none.
        seen, last = self.walk(self.client(), addr="10.0.0.1")
        self.assertEqual([b[(UA, 1)] for b in seen],
                         [oid("1.3.6.1.2.1.1.1.0"), oid("1.3.6.1.2.1.1.3.0"), oid("1.3.6.1.2.1.1.5.0")])
        self.assertEqual(seen[2][(S, 5)], "gw")
        self.assertEqual((last[(U, 2)], last[(UA, 1)]), (0x82, oid("1.3.6.1.2.1.1.5.0")))
        self.assertError(ask(self.client(), [0, 0], addr="10.0.0.1", community="wrong"), ERROR_TIMEOUT)
        self.assertError(ask(self.client(), [0, 0], addr="10.0.0.101"), ERROR_TIMEOUT)

    def test_bad_text_is_refused(self):
        r = self.call(control.handle, self.server, dict(
            op="snmp_walk", address="192.0.2.9", community="public", text=".1.3.6 = Weird: 5\n"))
        self.assertIn("error", r)

    def test_traffic_log_masks_the_v3_secrets(self):
        self.agent()
        c = self.client()
        ask(c, oid("1.3.6.1.2.1.1"), extra={(S, 11): "auth-secret-x", (S, 12): "crypt-secret-y"})
        text = "\n".join(e.line() for e in self.server.traffic.since())
        self.assertNotIn("auth-secret-x", text)
        self.assertNotIn("crypt-secret-y", text)
        self.assertIn("***", text)


@unittest.skipUnless(snmpdump.available(), "snmpd and snmpwalk (Debian snmpd, snmp)")
class RealAgent(PeerTest):
    """A dump of Debian's snmpd on loopback replayed binding for binding,
    also as a store's "walk" file."""

    def test_replayed_dump_walks_to_its_end(self):
        text = snmpdump.dump()
        oids = [line.split(" ", 1)[0] for line in text.splitlines()
                if line.startswith(".") and "No more variables" not in line]
        path = os.path.join(tempfile.mkdtemp(prefix="zorv-walk-"), "walk.txt")
        with open(path, "w") as f:
            f.write(text)
        self.call(self.server.load_services, {"snmp": {"192.0.2.9": {"community": "public", "walk": path}}})
        shutil.rmtree(os.path.dirname(path))
        seen, last = Walks.walk(self, self.client(), start=oid("1.3.6.1.2.1"), limit=len(oids) + 5)
        self.assertEqual(["." + ".".join(map(str, b[(UA, 1)])) for b in seen], oids)
        self.assertEqual(last[(U, 2)], 0x82)
        by = {".".join(map(str, b[(UA, 1)])): b for b in seen}
        self.assertEqual(by["1.3.6.1.2.1.1.5.0"][(S, 5)], socket.gethostname())
        self.assertTrue(any(k.startswith("1.3.6.1.2.1.2.2.1.2.") for k in by))


if __name__ == "__main__":
    unittest.main()


class MibOptionTest(unittest.TestCase):
    """`--mib FILE` replaces the store's MIB nodes and modules by the file's."""

    def test_fixture_replaces_the_sample_mib(self):
        from testpeer import main
        here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        fixture = os.path.join(here, "data", "mib-fixture.json")
        server = main.build_server(main.parse_args(["--mib", fixture]))
        names = {}
        for lst in server.store.lists.values():
            if lst.elem_type.name in ("Mib Node", "Mib Module"):
                for oid in lst.objects:
                    obj = server.store.object_json(oid)
                    names[obj["name"]] = obj
        self.assertNotIn("sample Mib Node", names)
        for name in ("ifEntry", "ifXEntry", "ipAddrEntry", "sysDescr", "IF-MIB"):
            self.assertIn(name, names)
        # Every parent and child named exists, and the augmented entry is there.
        ids = {o["id"] for o in names.values()}
        for obj in names.values():
            if obj["type"] != "Mib Node":
                continue
            parent = obj["fields"].get("parentID", 0xFFFFFFFF)
            self.assertTrue(parent == 0xFFFFFFFF or parent in ids, obj)
            for child in obj["fields"].get("childrenIDs", []):
                self.assertIn(child, ids)
        self.assertEqual(names["ifXEntry"]["fields"]["augments"], names["ifEntry"]["id"])

    def test_a_missing_file_is_an_error(self):
        from testpeer import main
        with self.assertRaises(OSError):
            main.build_server(main.parse_args(["--mib", "/nonexistent/mib.json"]))


class OctetsTest(unittest.TestCase):
    """Octet strings go out as the agent's bytes, not re-encoded as text."""

    def test_binary_octets_keep_their_bytes(self):
        from testpeer import snmpwalk
        for line, raw in ((".1.3.6.1.2.1.2.2.1.6.2 = Hex-STRING: A6 A3 62 F7\n", b"\xa6\xa3\x62\xf7"),
                          ('.1.3.6.1.2.1.1.5.0 = STRING: "caf\xe9"\n', b"caf\xe9"),
                          (".1.3.6.1.2.1.1.9.0 = Opaque: \"\xff\"\n", b"\xff")):
            (_, msg), = snmpwalk.parse_walk(line)
            wire = msg.encode()
            self.assertIn(raw, wire)
            self.assertNotIn(raw.decode("latin-1").encode("utf-8"), wire.replace(raw, b""))
