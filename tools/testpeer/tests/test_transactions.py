"""Transactions (begin, parts, end), copy, cut, paste, undo and redo."""

import unittest

from testpeer import server as server_module
from tests.common import PeerTest, pc
from tests.test_session import ids, relink

U, S, B, R, UA, MA, RA = pc.U, pc.S, pc.B, pc.R, pc.UA, pc.MA, pc.RA
ROOT, DEVICES, DEVICE_TYPES = [103, 1], [103, 15], [103, 14]
BATCH_ID, BATCH_DONE, BATCH_COPY, BATCH_PASTE = 0x1003EF, 0x1003F0, 0x1003F1, 0x1003F2
DESCR = 0xFE0009
ERROR_UNKNOWNID, ERROR_FAILED, ERROR_BUSY = 0xFE0004, 0xFE0006, 0xFE000C


def op(path, cmd=None, **fields):
    m = {(UA, pc.TO): path}
    if cmd is not None:
        m[(U, pc.CMD)] = cmd
    for key, value in fields.items():
        m[{"id": (U, pc.ID), "name": (S, pc.NAME), "next": (U, pc.NEXTID)}[key]] = value
    return pc.encode(m)


class Transactions(PeerTest):
    def setUp(self):
        super().setUp()
        self.c = self.client()

    def watch(self, path, handler=1001):
        w = self.client()
        w.post(path, pc.SUBSCRIBE, {(UA, pc.FROM): [handler]})
        w.get_all(path)
        return w

    def batch(self, ops, end=None):
        c = self.c
        r = c.request(ROOT, 15)
        bid = r[(U, BATCH_ID)]
        r = c.request(ROOT, 14, {(U, BATCH_ID): bid, (RA, pc.OBJS): ops})
        self.assertFalse(pc.is_error(r), r)
        fields = {(U, BATCH_ID): bid, (S, DESCR): "test batch"}
        fields.update(end or {})
        return bid, c.request(ROOT, 16, fields)

    def name_of(self, oid):
        r = self.c.request(DEVICES, pc.GETOBJ, {(U, pc.ID): oid})
        return None if pc.is_error(r) else r[(S, pc.NAME)]

    def test_batch_applies_all_then_notifies(self):
        w = self.watch(DEVICES)
        _, r = self.batch([op(DEVICES, pc.SETOBJ, id=1100, name="edge"),
                           op(DEVICES, pc.REMOVEOBJ, id=1101)])
        self.assertFalse(pc.is_error(r), r)
        self.assertEqual((self.name_of(1100), self.name_of(1101)), ("edge", None))
        objs = w.recv()[(MA, pc.OBJS)]
        self.assertEqual(objs[0], {(U, pc.ID): 1101, (U, pc.DEAD): 1})
        self.assertEqual((objs[1][(U, pc.ID)], objs[1][(S, pc.NAME)]), (1100, "edge"))

    def test_failing_operation_rolls_back_everything(self):
        w = self.watch(DEVICES)
        _, r = self.batch([op(DEVICES, pc.SETOBJ, id=1100, name="edge"),
                           op(DEVICES, pc.REMOVEOBJ, id=4242)])
        self.assertError(r, ERROR_UNKNOWNID)
        self.assertEqual(self.name_of(1100), "gw")
        w.request([24, 2], pc.GET)
        self.assertEqual(w.queue, [])

    def test_ordered_batch_ends_in_server_order(self):
        w = self.watch(DEVICE_TYPES)
        before, _ = w.get_all(DEVICE_TYPES)
        _, r = self.batch([op(DEVICE_TYPES, pc.MOVEOBJ, id=1013, next=1010),
                           op(DEVICE_TYPES, pc.MOVEOBJ, id=1011, next=pc.BADID)])
        self.assertFalse(pc.is_error(r))
        after, _ = self.c.get_all(DEVICE_TYPES)
        self.assertEqual(ids(after), [1013, 1010, 1012, 1011])
        self.assertEqual(relink(before, w.recv()[(MA, pc.OBJS)]), ids(after))

    def test_copy_comes_in_several_replies_until_done(self):
        old = server_module.PAGE_BYTES
        server_module.PAGE_BYTES = 300
        self.addCleanup(setattr, server_module, "PAGE_BYTES", old)
        bid, r = self.batch([op(DEVICES, pc.SETOBJ, id=i) for i in range(1100, 1106)],
                            {(B, BATCH_COPY): True})
        copies = []
        while True:
            self.assertFalse(pc.is_error(r), r)
            copies += [pc.decode(block) for block in r[(RA, pc.OBJS)]]
            if r[(B, BATCH_DONE)]:
                break
            r = self.c.request(ROOT, 16, {(U, BATCH_ID): bid, (B, BATCH_COPY): True})
        self.assertEqual([m[(U, pc.ID)] for m in copies], list(range(1100, 1106)))
        self.assertTrue(all(m[(UA, pc.TO)] == DEVICES for m in copies))
        self.assertEqual(copies[0][(S, pc.NAME)], "gw")
        self.assertNotIn((U, 0x101F5B), copies[0])          # computed "status" left out
        self.assertEqual(self.name_of(1100), "gw")          # a copy changes nothing
        self.assertError(self.c.request(ROOT, 16, {(U, BATCH_ID): bid}), ERROR_UNKNOWNID)

    def test_cut_returns_and_removes(self):
        _, r = self.batch([op(DEVICES, pc.REMOVEOBJ, id=1119)], {(B, BATCH_COPY): True})
        self.assertTrue(r[(B, BATCH_DONE)])
        self.assertEqual(pc.decode(r[(RA, pc.OBJS)][0])[(S, pc.NAME)], "pc-8")
        self.assertIsNone(self.name_of(1119))

    def test_paste_adds_objects_to_their_type_list(self):
        w = self.watch(DEVICES)
        _, r = self.batch([op(DEVICES, name="pasted-1"), op(DEVICES, name="pasted-2")],
                          {(B, BATCH_PASTE): True, (U, 0x100411): 1040})
        self.assertFalse(pc.is_error(r), r)
        objs = w.recv()[(MA, pc.OBJS)]
        self.assertEqual([o[(S, pc.NAME)] for o in objs], ["pasted-1", "pasted-2"])
        self.assertEqual(len(self.c.get_all(DEVICES)[0]), 22)

    def test_paste_into_a_map_takes_the_map_and_relinks_the_ends(self):
        elements = [103, 74]
        map_id, kind, link_from, link_to = 0x105DC0, 0x105DC2, 0x105DDB, 0x105DDC
        other = 4321

        def element(old, fields):
            m = {(UA, pc.TO): elements, (U, pc.ID): old, (U, map_id): 1040}
            m.update({(U, f): v for f, v in fields.items()})
            return pc.encode(m)

        before = set(ids(self.c.get_all(elements)[0]))
        # Two items and a link between them, and a link whose far end was not pasted.
        ops = [element(1303, {kind: 0}), element(1302, {kind: 0}),
               element(1311, {kind: 1, link_from: 1303, link_to: 1302}),
               element(1312, {kind: 1, link_from: 1303, link_to: 1301})]
        _, r = self.batch(ops, {(B, BATCH_PASTE): True, (U, 0x100411): other})
        self.assertFalse(pc.is_error(r), r)
        objs = {o[(U, pc.ID)]: o for o in self.c.get_all(elements)[0]}
        new = sorted(set(objs) - before)
        self.assertEqual(len(new), 4)
        self.assertEqual([objs[i].get((U, map_id)) for i in new], [other] * 4)
        a, b, link, loose = new
        self.assertEqual((objs[link][(U, link_from)], objs[link][(U, link_to)]), (a, b))
        self.assertEqual((objs[loose][(U, link_from)], objs[loose][(U, link_to)]), (a, 1301))

    def test_undo_and_redo(self):
        w = self.watch(DEVICES)
        self.assertError(self.c.request(ROOT, 10), ERROR_FAILED)
        self.c.request(DEVICES, pc.SETOBJ, {(U, pc.ID): 1100, (S, pc.NAME): "edge"})
        self.c.request(DEVICES, pc.REMOVEOBJ, {(U, pc.ID): 1101})
        self.assertFalse(pc.is_error(self.c.request(ROOT, 10)))
        self.assertEqual(self.name_of(1101), "core-switch")
        self.assertFalse(pc.is_error(self.c.request(ROOT, 10)))
        self.assertEqual(self.name_of(1100), "gw")
        self.assertFalse(pc.is_error(self.c.request(ROOT, 11)))
        self.assertEqual(self.name_of(1100), "edge")
        names = [w.recv()[(MA, pc.OBJS)][0].get((S, pc.NAME)) for _ in range(5)]
        self.assertEqual(names, ["edge", None, "core-switch", "gw", "edge"])

    def test_every_field_goes_out_with_its_value_and_an_undone_one_empty(self):
        custom2, status, lookup_interval, font = 0x101F59, 0x101F5B, 0x101F43, 0x100FD0
        w = self.watch(DEVICES)
        device = self.c.get_all(DEVICES, single=1108)[0][0]
        # Fields the sample never gave: the type's defaults, empty or not.
        self.assertEqual((device[(S, custom2)], device[(U, lookup_interval)]), ("", 60))
        config = self.c.get_all([103, 3])[0][0]
        self.assertEqual(len(config[(R, font)]), 60)
        self.assertFalse(pc.is_error(self.c.request(DEVICES, pc.SETOBJ,
                                                    {(U, pc.ID): 1108, (S, custom2): "edited"})))
        self.assertFalse(pc.is_error(self.c.request(ROOT, 10)))
        self.assertFalse(pc.is_error(self.c.request(ROOT, 11)))
        self.assertFalse(pc.is_error(self.c.request(ROOT, 10)))
        notices = [w.recv()[(MA, pc.OBJS)][0] for _ in range(4)]
        # The set, the undo, the redo and the undo: each the whole device, the field given.
        self.assertEqual([n[(S, custom2)] for n in notices], ["edited", "", "edited", ""])
        for n in notices:
            self.assertEqual(set(n), set(device))
            self.assertEqual((n[(S, pc.NAME)], n[(U, status)]), ("srv-5", device[(U, status)]))
        self.assertEqual(self.c.get_all(DEVICES, single=1108)[0][0], device)
        # A page read with the stored fields only leaves the computed ones out.
        stored = self.c.get_all(DEVICES, filt=5, single=1108)[0][0]
        self.assertNotIn((U, status), stored)
        self.assertEqual(stored[(S, custom2)], "")
        # A collection's own default is its element type and that type's order.
        for path, element, ordered in (([103, 10], "Network Map Element", False), ([103, 42], "Chart Line", True)):
            r = self.c.request(path, pc.ADDOBJ, {(S, pc.NAME): "new"})
            self.assertFalse(pc.is_error(r), r)
            made = self.c.get_all(path, single=r[(U, pc.ID)])[0][0]
            self.assertEqual((made[(S, 0x1007D0)], made[(B, 0x1007D1)]), (element, ordered))

    def test_error_at_any_step_applies_nothing(self):
        ops = [op(DEVICES, pc.SETOBJ, id=1100, name="edge"), op(DEVICES, pc.REMOVEOBJ, id=1101)]
        for step in (15, 14, 16):
            self.call(self.server.faults.reset)
            self.call(self.server.faults.errors.append,
                      server_module.ErrorRule(ERROR_BUSY, "busy", step, ROOT))
            r = self.c.request(ROOT, 15)
            if step == 15:
                self.assertError(r, ERROR_BUSY)
                continue
            bid = r[(U, BATCH_ID)]
            r = self.c.request(ROOT, 14, {(U, BATCH_ID): bid, (RA, pc.OBJS): ops})
            if step == 14:
                self.assertError(r, ERROR_BUSY)
                continue
            r = self.c.request(ROOT, 16, {(U, BATCH_ID): bid})
            self.assertError(r, ERROR_BUSY)
            # The refused end left the transaction open and unapplied.
            self.assertEqual((self.name_of(1100), self.name_of(1101)), ("gw", "core-switch"))
        self.assertEqual((self.name_of(1100), self.name_of(1101)), ("gw", "core-switch"))
        _, r = self.batch(ops)
        self.assertFalse(pc.is_error(r), r)
        self.assertEqual((self.name_of(1100), self.name_of(1101)), ("edge", None))

    def test_copy_reply_size_and_stall_faults(self):
        self.call(setattr, self.server.faults, "copy_bytes", 1)
        bid, r = self.batch([op(DEVICES, pc.SETOBJ, id=i) for i in (1100, 1101)], {(B, BATCH_COPY): True})
        self.assertEqual(len(r[(RA, pc.OBJS)]), 1)
        self.assertFalse(r[(B, BATCH_DONE)])
        self.call(setattr, self.server.faults, "copy_stall", True)
        for _ in range(3):
            r = self.c.request(ROOT, 16, {(U, BATCH_ID): bid, (B, BATCH_COPY): True})
            self.assertEqual((r[(RA, pc.OBJS)], r[(B, BATCH_DONE)]), ([], False))
        self.call(setattr, self.server.faults, "copy_stall", False)
        r = self.c.request(ROOT, 16, {(U, BATCH_ID): bid, (B, BATCH_COPY): True})
        self.assertEqual(pc.decode(r[(RA, pc.OBJS)][0])[(U, pc.ID)], 1101)
        self.assertTrue(r[(B, BATCH_DONE)])

    def test_bad_batches(self):
        self.assertError(self.c.request(ROOT, 14, {(U, BATCH_ID): 77}), ERROR_UNKNOWNID)
        bid = self.c.request(ROOT, 15)[(U, BATCH_ID)]
        r = self.c.request(ROOT, 14, {(U, BATCH_ID): bid, (RA, pc.OBJS): [b"M2\x01"]})
        self.assertError(r, ERROR_FAILED)
        self.assertError(self.c.request(ROOT, 16, {(U, BATCH_ID): bid}), ERROR_UNKNOWNID)


if __name__ == "__main__":
    unittest.main()
