"""Router-system device tables: the relayed paths of one device and of every
device, get-all with a field filter, add, set and remove with notices on both
paths, the package commands, and rows changed through the control channel."""

import unittest

from testpeer import router
from tests.common import PeerTest, pc

U, S, B, UA, MA = pc.U, pc.S, pc.B, pc.UA, pc.MA
GW, SWITCH, AP = 1100, 1101, 1102
DEVICE_ID = 0x10D6D8
QENDROVA = 0x101F4A
ERROR_BRKPATH, ERROR_UNKNOWNID = 0xFE0002, 0xFE0004


def path(device, table):
    return [103, 78, device] + list(router.TABLES[table][0])


class RouterTables(PeerTest):
    def setUp(self):
        super().setUp()
        for device in (GW, AP):
            self.call(lambda d=device: self.server.store.lists[15].objects[d].set_bool(QENDROVA, True))

    def ctl(self, **req):
        return self.call(router.control, self.server, dict(req, op="router"))

    def rows(self, device, table, *names):
        """Rows named so where the type has a name (a comment, or nothing, elsewhere)."""
        t = router.TYPES[router.TABLES[table][1]]
        key = next((k for k in ("name", "comment") if k in t.by_name), None)
        return self.ctl(device=device, table=table, action="add",
                        rows=[{"fields": {key: n} if key else {}} for n in names])["ids"]

    def test_each_table_on_its_path(self):
        c = self.client()
        for table in router.TABLES:
            ids = self.rows(GW, table, "a-" + table)
            objs, replies = c.get_all(path(GW, table))
            self.assertFalse(pc.is_error(replies[-1]), table)
            self.assertEqual([o[(U, pc.ID)] for o in objs], ids, table)
            self.assertEqual(objs[0][(U, DEVICE_ID)], GW, table)
        # A device without the router system keeps the agent meaning: no such path here.
        _, replies = c.get_all(path(SWITCH, "interfaces"))
        self.assertError(replies[-1], ERROR_BRKPATH)

    def test_every_device_paths_gather_queues_and_registrations(self):
        c = self.client()
        a = self.rows(GW, "queues", "q1")
        b = self.rows(AP, "queues", "q2", "q3")
        self.rows(AP, "ips", "not gathered")
        objs, _ = c.get_all([103, 79, 20, 9])
        self.assertEqual(sorted(o[(U, pc.ID)] for o in objs), sorted(a + b))
        self.assertEqual({o[(U, DEVICE_ID)] for o in objs}, {GW, AP})
        _, replies = c.get_all([103, 79, 20, 1])
        self.assertError(replies[-1], ERROR_BRKPATH)

    def test_filter_chooses_fields(self):
        c = self.client()
        self.rows(GW, "files", "x.pkg")
        cases = [(7, True), (4, True), (2, False)]
        for filt, named in cases:
            objs, _ = c.get_all(path(GW, "files"), filt=filt)
            self.assertEqual((S, 1) in objs[0], named, filt)

    def test_edits_reach_both_paths_as_notices(self):
        c = self.client()
        c.post(path(AP, "queues"), pc.SUBSCRIBE, {(UA, pc.FROM): [501]})
        c.post([103, 79, 20, 9], pc.SUBSCRIBE, {(UA, pc.FROM): [502]})
        c.get_all(path(AP, "queues"))
        r = c.request(path(AP, "queues"), pc.ADDOBJ, {(S, 2): "new"})
        oid = r[(U, pc.ID)]
        got = sorted((n[(UA, pc.TO)][0], n[(MA, pc.OBJS)][0][(U, pc.ID)]) for n in (c.recv(), c.recv()))
        self.assertEqual(got, [(501, oid), (502, oid)])
        self.assertFalse(pc.is_error(c.request(path(AP, "queues"), pc.SETOBJ, {(U, pc.ID): oid, (S, 2): "renamed"})))
        self.assertEqual(self.ctl(device=AP, table="queues")["rows"][0]["fields"]["name"], "renamed")
        c.recv(), c.recv()
        self.assertFalse(pc.is_error(c.request(path(AP, "queues"), pc.REMOVEOBJ, {(U, pc.ID): oid})))
        dead = c.recv()[(MA, pc.OBJS)][0]
        self.assertEqual((dead[(U, pc.ID)], dead.get((U, pc.DEAD))), (oid, 1))
        self.assertEqual(self.ctl(device=AP, table="queues")["rows"], [])
        self.assertError(c.request(path(AP, "queues"), pc.REMOVEOBJ, {(U, pc.ID): oid}), ERROR_UNKNOWNID)

    def test_package_commands(self):
        c = self.client()
        [pkg] = self.rows(GW, "packages", "system")
        cases = [(4, False, 3), (3, True, 2), (2, True, 1), (1, True, 0)]
        for cmd, disabled, scheduled in cases:
            self.assertFalse(pc.is_error(c.request(path(GW, "packages"), cmd, {(U, pc.ID): pkg})), cmd)
            fields = self.ctl(device=GW, table="packages")["rows"][0]["fields"]
            self.assertEqual((fields.get("disabled", False), fields.get("scheduled", 0)), (disabled, scheduled), cmd)
        self.assertEqual(self.ctl(action="commands")["commands"], [[GW, n, pkg] for n in (4, 3, 2, 1)])
        self.assertError(c.request(path(GW, "packages"), 2, {(U, pc.ID): 12345}), ERROR_UNKNOWNID)

    def test_control_changes_rows_with_notices(self):
        c = self.client()
        c.post(path(GW, "interfaces"), pc.SUBSCRIBE, {(UA, pc.FROM): [600]})
        c.get_all(path(GW, "interfaces"))
        self.ctl(device=GW, table="interfaces", action="add", rows=[{"id": 9, "name": "ether1"}])
        self.assertEqual(c.recv()[(MA, pc.OBJS)][0][(U, pc.ID)], 9)
        self.ctl(device=GW, table="interfaces", action="set", rows=[{"id": 9, "fields": {"mtu": 1400}}])
        self.assertEqual(c.recv()[(MA, pc.OBJS)][0][(U, 0x010064)], 1400)
        with self.assertRaises(Exception):
            self.ctl(device=GW, table="nothing", action="add", rows=[])


if __name__ == "__main__":
    unittest.main()
