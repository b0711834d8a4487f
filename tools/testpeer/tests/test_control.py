"""The command line program and its JSON control channel, as a test in
another language would drive them; and the store file's checks."""

import json
import os
import signal
import socket
import subprocess
import sys
import unittest

from testpeer.store import Store
from tests.common import ROOT, pc

U, S, UA, MA = pc.U, pc.S, pc.UA, pc.MA


class Control:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=20)
        self.file = self.sock.makefile("rwb")

    def __call__(self, **req):
        return self.raw(json.dumps(req).encode())

    def raw(self, line):
        self.file.write(line + b"\n")
        self.file.flush()
        return json.loads(self.file.readline())

    def close(self):
        self.file.close()
        self.sock.close()


class Program(unittest.TestCase):
    def setUp(self):
        env = dict(os.environ, TESTPEER_PASSWORD="s3cret")
        self.proc = subprocess.Popen(
            [sys.executable, "-B", os.path.join(ROOT, "zorv_testpeer.py"), "--port", "0",
             "--control-port", "0", "--page-size", "5", "--run-id", "4"],
            stdout=subprocess.PIPE, env=env)
        self.addCleanup(self.stop)
        line = self.proc.stdout.readline().decode()
        self.assertIn("listening on 127.0.0.1:", line)
        self.port = int(line.split("127.0.0.1:")[1].split()[0])
        self.ctl = Control(int(line.rsplit("port", 1)[1]))
        self.addCleanup(self.ctl.close)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.proc.wait(20), 0)
        self.proc.stdout.close()

    def client(self):
        c = pc.Client(self.port)
        self.addCleanup(c.close)
        return c

    def test_session_driven_through_the_control_channel(self):
        self.assertEqual(self.ctl(op="ping"), {"ok": True, "port": self.port})
        c = self.client()
        self.assertTrue(pc.is_error(c.login("admin", "")))
        self.assertFalse(pc.is_error(c.login("admin", "s3cret")))
        c.post([103, 100], pc.SUBSCRIBE, {(UA, pc.FROM): [1001]})
        self.assertEqual(c.request([103, 100], pc.GET)[(U, 4)], 4)
        c.post([103, 16], pc.SUBSCRIBE, {(UA, pc.FROM): [1002]})
        seen = self.ctl(op="wait", contains="SYS_FROM=[1002]", direction="in")
        self.assertIn("SYS_TO=[103, 16]", seen["entry"][3])
        self.assertIn("CMD_SUBSCRIBE", seen["entry"][3])
        late = self.ctl(op="wait", contains="never", since=seen["entry"][0], timeout=0.05)
        self.assertFalse(late["ok"])
        nets, replies = c.get_all([103, 16])
        self.assertEqual(len(nets), 3)

        added = self.ctl(op="add", object={"type": "Network", "name": "DMZ",
                                           "fields": {"subnets": ["192.168.9.0", "255.255.255.0"]}})
        self.assertTrue(added["ok"], added)
        n = c.recv()
        obj = n[(MA, pc.OBJS)][0]
        self.assertEqual((n[(UA, pc.TO)], obj[(U, pc.ID)], obj[(S, pc.NAME)]),
                         ([1002], added["id"], "DMZ"))
        self.assertEqual(self.ctl(op="get", id=added["id"])["object"]["fields"]["subnets"],
                         ["192.168.9.0", "255.255.255.0"])
        self.assertTrue(self.ctl(op="remove", id=added["id"])["ok"])
        self.assertEqual(c.recv()[(MA, pc.OBJS)], [{(U, pc.ID): added["id"], (U, pc.DEAD): 1}])

        self.assertTrue(self.ctl(op="settings", run_id=5)["ok"])
        self.assertEqual(c.recv()[(U, 4)], 5)

        self.assertTrue(self.ctl(op="error", errno="ERROR_BUSY", cmd="CMD_GET",
                                 path=[24, 2], errstr="later")["ok"])
        r = c.request([24, 2], pc.GET)
        self.assertEqual((r[(U, pc.ERRNO)], r[(S, pc.ERRSTR)]), (0xFE000C, "later"))

        r = c.request([72, 1], 3, {(S, 1): "/zorv/files/readme.txt"})
        self.assertGreater(r[(pc.Q, 14)], 0)
        self.assertTrue(self.ctl(op="put_file", path="/x", data={"hex": "0102"})["ok"])
        self.assertEqual(self.ctl(op="get_file", path="/x")["hex"], "0102")
        c.post([103, 18], pc.SUBSCRIBE, {(UA, pc.FROM): [1003]})
        self.assertEqual(c.request([103, 18], pc.GETALL)[(U, 0x1003F5)], 3)
        self.assertTrue(self.ctl(op="rows", table=18, action="reset")["ok"])
        self.assertEqual(c.recv()[(U, pc.CMD)], 19)

        conns = self.ctl(op="connections")["connections"]
        self.assertEqual(len(conns), 1)
        self.assertIn([[103, 16], 1002], conns[0]["subscriptions"])
        entries = self.ctl(op="traffic")["entries"]
        self.assertTrue(any(e[2] == "in" and "CMD_GETALL" in e[3] for e in entries))
        self.assertEqual(self.ctl(op="traffic", since=len(entries))["entries"], [])

    def test_faults_and_injections_through_the_channel(self):
        c = self.client()
        c.login("admin", "s3cret")
        self.assertTrue(self.ctl(op="faults", frame_size=3, split_every=2)["ok"])
        self.assertEqual(len(c.get_all([103, 15])[0]), 20)
        self.assertTrue(self.ctl(op="reset_faults")["ok"])
        self.assertEqual(self.ctl(op="inject", what="foreign", proto=9, hex="aa")["connections"], 1)
        self.assertEqual(c.request([24, 2], pc.GET)[(S, 22)], "6.43")
        self.assertEqual(c.foreign, [(9, b"\xaa")])
        self.assertTrue(self.ctl(op="drop", cmd="CMD_GET", path=[24, 2])["ok"])
        c.send({(UA, pc.TO): [24, 2], (U, pc.CMD): pc.GET, (U, pc.REQID): 500,
                (pc.B, pc.REPLYEXP): True})
        self.assertEqual(c.request([24, 2], pc.GET)[(U, pc.REQID)], c.reqid)
        self.assertEqual(c.queue, [])
        self.assertFalse(self.ctl(op="hold", cmd="CMD_NOPE")["ok"])
        self.ctl(op="inject", what="close")
        with self.assertRaises(EOFError):
            c.recv()

    def test_bad_requests_get_answers(self):
        for line in (b"{", b"[1]", b'{"op": "nothing"}', b'{"op": "faults", "frame_size": 0}',
                     b'{"op": "faults", "bogus": 1}', b'{"op": "remove", "id": 5}',
                     b'{"op": "add", "object": {"type": "Nope"}}',
                     b'{"op": "error", "errno": "ERROR_NOPE"}'):
            with self.subTest(line):
                answer = self.ctl.raw(line)
                self.assertFalse(answer["ok"])
                self.assertTrue(answer["error"])
        self.assertTrue(self.ctl(op="ping")["ok"])


class StoreFile(unittest.TestCase):
    def test_bad_store_files_are_refused_with_a_reason(self):
        cases = {
            "unknown type": {"objects": [{"type": "Gadget"}]},
            "unknown field": {"objects": [{"type": "Device", "fields": {"colour": 1}}]},
            "bad address": {"objects": [{"type": "Device", "fields": {"addresses": ["1.2.3"]}}]},
            "unknown reference": {"objects": [{"type": "Service", "fields": {"deviceID": "@x"}}]},
            "id twice": {"objects": [{"type": "Device", "id": 5}, {"type": "Network", "id": 5}]},
            "store-given field": {"objects": [{"type": "Device", "fields": {"sys-id": 5}}]},
            "text for a number": {"objects": [{"type": "Device", "fields": {"lookup": "x"}}]},
        }
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(ValueError):
                    Store().load(data)

    def test_references_and_ids(self):
        s = Store()
        s.load({"time": 1234, "objects": [
            {"type": "Device", "name": "a", "fields": {"typeID": "@t"}},
            {"type": "Device Type", "id": 2000, "name": "t"}]})
        dev = [o for o in s.lists[15].order][0]
        self.assertEqual(s.object_json(dev)["fields"]["typeID"], 2000)
        self.assertEqual(s.clock, 1234)


if __name__ == "__main__":
    unittest.main()
