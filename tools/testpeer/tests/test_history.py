"""The "History Action" list following the undo stacks: names, statuses,
times, the queue size, a new edit dropping undone actions, the
notifications, undo leaving the list itself alone, an empty list at start,
writes without the command flag kept out of undo; and the black lists the
server settings suggest."""

import unittest

from tests.common import PeerTest, pc

U, S, MA = pc.U, pc.S, pc.MA
ROOT, DEVICES, HISTORY, CONFIG, ELEMENTS = [103, 1], [103, 15], [103, 2], [103, 3], [103, 77]
STATUS, TIME, UNDO_QUEUE_SIZE = 0x100BB8, 0x100BB9, 0x10100C
COMMAND_FLAG, OBJ_ID = 0x1003EA, 0x104A3E
TOP_ELEMENT = 1046  # the sample panel's top element, showing the map 1040


class History(PeerTest):
    def setUp(self):
        super().setUp()
        self.c = self.client()

    def actions(self):
        objs, _ = self.c.get_all(HISTORY)
        return [(o[(S, pc.NAME)], o.get((U, STATUS), 0)) for o in objs]

    def shown(self):
        """What the sample panel's top element shows."""
        objs, _ = self.c.get_all(ELEMENTS)
        return next(o[(U, OBJ_ID)] for o in objs if o[(U, pc.ID)] == TOP_ELEMENT)

    def device_name(self):
        objs, _ = self.c.get_all(DEVICES)
        return next(o[(S, pc.NAME)] for o in objs if o[(U, pc.ID)] == 1100)

    def edit(self, oid, name):
        r = self.c.request(DEVICES, pc.SETOBJ, {(U, pc.ID): oid, (S, pc.NAME): name})
        self.assertFalse(pc.is_error(r), r)

    def test_sequences(self):
        # (steps, actions afterwards): "e<n>" renames device 1100, "u" undoes, "r" redoes.
        cases = [
            ([], []),
            (["e1"], [("Change Device gw", 0)]),
            (["e1", "e2"], [("Change Device gw", 0), ("Change Device e1", 0)]),
            (["e1", "e2", "u"], [("Change Device gw", 0), ("Change Device e1", 1)]),
            (["e1", "e2", "u", "u"], [("Change Device gw", 1), ("Change Device e1", 1)]),
            (["e1", "e2", "u", "u", "r"], [("Change Device gw", 0), ("Change Device e1", 1)]),
            (["e1", "e2", "u", "e3"], [("Change Device gw", 0), ("Change Device e1", 0)]),
        ]
        for steps, expected in cases:
            with self.subTest(steps=steps):
                self.setUp()
                for step in steps:
                    if step == "u":
                        self.assertFalse(pc.is_error(self.c.request(ROOT, 10)))
                    elif step == "r":
                        self.assertFalse(pc.is_error(self.c.request(ROOT, 11)))
                    else:
                        self.edit(1100, step)
                self.assertEqual(self.actions(), expected)

    def test_starts_empty(self):
        # The store file holds an action of its own; the server has nothing to undo at start, so
        # it names none, and an undo is refused.
        self.assertEqual(self.actions(), [])
        self.assertTrue(pc.is_error(self.c.request(ROOT, 10)))

    def test_writes_without_the_command_flag_stay_out_of_undo(self):
        # (flag of the element's write, actions, what undo then redo leave shown and named)
        cases = [(False, [("Change Device gw", 0)], (15, "gw"), (15, "e1")),
                 (True, [("Change Device gw", 0), ("Change Panel Element main-panel-top", 0)],
                  (1040, "e1"), (15, "e1"))]
        for flag, actions, undone, redone in cases:
            with self.subTest(flag=flag):
                self.setUp()
                self.edit(1100, "e1")
                r = self.c.request(ELEMENTS, pc.SETOBJ, {(U, pc.ID): TOP_ELEMENT, (U, OBJ_ID): 15,
                                                         (pc.B, COMMAND_FLAG): flag})
                self.assertFalse(pc.is_error(r), r)
                self.assertEqual(self.actions(), actions)
                self.assertFalse(pc.is_error(self.c.request(ROOT, 10)))
                self.assertEqual((self.shown(), self.device_name()), undone)
                self.assertFalse(pc.is_error(self.c.request(ROOT, 11)))
                self.assertEqual((self.shown(), self.device_name()), redone)

    def test_time_is_the_server_clock_and_changes_are_announced(self):
        self.call(lambda: setattr(self.server.store, "clock", 1700000000))
        w = self.client()
        w.post(HISTORY, pc.SUBSCRIBE, {(pc.UA, pc.FROM): [1001]})
        w.get_all(HISTORY)
        self.edit(1100, "edge")
        added = w.recv()[(MA, pc.OBJS)][0]
        self.assertEqual((added[(S, pc.NAME)], added.get((U, STATUS), 0), added[(U, TIME)]),
                         ("Change Device gw", 0, 1700000000))
        self.assertFalse(pc.is_error(self.c.request(ROOT, 10)))
        changed = w.recv()[(MA, pc.OBJS)][0]
        self.assertEqual((changed[(U, pc.ID)], changed[(U, STATUS)]), (added[(U, pc.ID)], 1))
        # The undo restored the device but not the history.
        self.assertEqual(self.actions(), [("Change Device gw", 1)])

    def test_queue_keeps_the_configured_size(self):
        objs, _ = self.c.get_all(CONFIG)
        config = objs[0][(U, pc.ID)]
        self.c.request(CONFIG, pc.SETOBJ, {(U, pc.ID): config, (U, UNDO_QUEUE_SIZE): 2})
        for i in range(4):
            self.edit(1100, "n%d" % i)
        self.assertEqual([a for a, _ in self.actions()], ["Change Device n1", "Change Device n2"])
        self.assertFalse(pc.is_error(self.c.request(ROOT, 10)))
        self.assertFalse(pc.is_error(self.c.request(ROOT, 10)))
        self.assertTrue(pc.is_error(self.c.request(ROOT, 10)))


class BlackLists(PeerTest):
    def test_names_of_the_store_file_as_a_plain_list(self):
        from testpeer import blacklists
        c = self.client()
        self.assertEqual(c.get_all([20, 34])[0], [])
        self.call(blacklists.load, self.server, {"black_lists": ["lab hosts", "guest network"]})
        objs, _ = c.get_all([20, 34])
        self.assertEqual([(o[(U, pc.ID)], o[(S, pc.NAME)]) for o in objs],
                         [(1, "lab hosts"), (2, "guest network")])
        for bad in ({"black_lists": "lab"}, {"black_lists": [1]}):
            with self.assertRaises(ValueError):
                blacklists.load(self.server, bad)


if __name__ == "__main__":
    unittest.main()
