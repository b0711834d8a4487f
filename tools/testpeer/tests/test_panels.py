"""Panel commands 1 (insert or split) and 2 (close) on the panel list: the
tree the store holds afterwards, the order of the notifications (new elements
before what points at them), and the commands the server refuses."""

import unittest

from tests.common import PeerTest, pc

U, S, B, R, UA, MA = pc.U, pc.S, pc.B, pc.R, pc.UA, pc.MA
PANELS, ELEMENTS = [103, 59], [103, 77]
ELEMENT, SPLIT_TYPE, EXISTING_FIRST, OBJECT = 0x100408, 0x100409, 0x10040A, 0x10040B
TOP, ADMIN, LOCKED = 0x104E20, 0x104E21, 0x104E22
PANEL_ID, SPLIT, KIND, SHARE, FIRST, SECOND, OBJ = range(0x104A38, 0x104A3F)
ERROR_UNKNOWNID, ERROR_FAILED, ERROR_NOTALLOWED = 0xFE0004, 0xFE0006, 0xFE0009
MAIN, TOP_LEAF, MAP = 1045, 1046, 1040


def command(cmd, element, split_type=0, existing_first=False, obj=pc.BADID, panel=MAIN):
    return cmd, {(U, pc.ID): panel, (U, ELEMENT): element, (U, SPLIT_TYPE): split_type,
                 (B, EXISTING_FIRST): existing_first, (U, OBJECT): obj}


class PanelCommands(PeerTest):
    def watcher(self):
        c = self.client()
        for path, handler in ((ELEMENTS, 1001), (PANELS, 1002)):
            c.post(path, pc.SUBSCRIBE, {(UA, pc.FROM): [handler]})
            c.get_all(path)
        return c

    def send(self, c, cmd, fields):
        return c.request(PANELS, cmd, fields)

    def element(self, oid):
        return self.call(self.server.store.object_json, oid)

    def top(self):
        return self.element(MAIN)["fields"]["topElementID"]

    def notified(self, c, count):
        """The next notifications: (handler, [object ids]) each."""
        out = []
        for _ in range(count):
            n = c.recv()
            out.append((n[(UA, pc.TO)][0], [o[(U, pc.ID)] for o in n[(MA, pc.OBJS)]]))
        return out

    def test_split_of_the_top_leaf_makes_a_new_top_split(self):
        c = self.watcher()
        # "Split Horizontaly": left and right, the leaf stays first.
        r = self.send(c, *command(1, TOP_LEAF, 0, True))
        self.assertFalse(pc.is_error(r), r)
        split = self.top()
        s = self.element(split)["fields"]
        self.assertEqual((s["split"], s["splitType"], s["splitShare"], s["firstID"], s["panelID"]),
                         (True, 0, 50000, TOP_LEAF, MAIN))
        leaf = self.element(s["secondID"])["fields"]
        self.assertEqual((leaf["split"], leaf["objID"], leaf["panelID"]), (False, pc.BADID, MAIN))
        # The elements before the panel that points at them.
        self.assertEqual(self.notified(c, 2), [(1001, [s["secondID"], split]), (1002, [MAIN])])

    def test_insert_values_place_the_new_leaf(self):
        # (split type, existing first) -> which child the old element is.
        cases = [(0, False, SECOND), (0, True, FIRST), (1, False, SECOND), (1, True, FIRST),
                 (5, True, FIRST)]
        for split_type, existing_first, where in cases:
            with self.subTest(split_type=split_type, existing_first=existing_first):
                c = self.client()
                old_top = self.top()
                r = self.send(c, *command(1, old_top, split_type, existing_first, MAP))
                self.assertFalse(pc.is_error(r), r)
                s = self.element(self.top())["fields"]
                self.assertEqual(s["splitType"], 1 if split_type == 1 else 0)
                self.assertEqual(s["firstID" if where == FIRST else "secondID"], old_top)
                new = s["secondID" if where == FIRST else "firstID"]
                self.assertEqual(self.element(new)["fields"]["objID"], MAP)

    def test_insert_below_a_split_relinks_its_parent_only(self):
        c = self.client()
        self.send(c, *command(1, TOP_LEAF, 1, True))
        top = self.top()
        w = self.watcher()
        r = self.send(w, *command(1, TOP_LEAF, 0, False))
        self.assertFalse(pc.is_error(r), r)
        self.assertEqual(self.top(), top, "the panel keeps its top")
        first = self.element(top)["fields"]["firstID"]
        inner = self.element(first)["fields"]
        self.assertTrue(inner["split"])
        self.assertEqual(inner["secondID"], TOP_LEAF)
        self.assertEqual(self.notified(w, 1), [(1001, [inner["firstID"], first, top])])

    def test_close_gives_the_parent_place_to_the_sibling(self):
        c = self.client()
        self.send(c, *command(1, TOP_LEAF, 0, True))
        outer = self.top()
        right = self.element(outer)["fields"]["secondID"]
        self.send(c, *command(1, right, 1, True))
        inner = self.element(outer)["fields"]["secondID"]
        below = self.element(inner)["fields"]["secondID"]
        w = self.watcher()
        # Closing a leaf in the inner split: the outer split takes its sibling.
        r = self.send(w, *command(2, below))
        self.assertFalse(pc.is_error(r), r)
        self.assertEqual(self.element(outer)["fields"]["secondID"], right)
        self.assertIsNone(self.element(inner))
        self.assertIsNone(self.element(below))
        n = w.recv()
        objs = n[(MA, pc.OBJS)]
        self.assertEqual(sorted(o[(U, pc.ID)] for o in objs if o.get((U, pc.DEAD)) == 1),
                         sorted([below, inner]))
        self.assertEqual([o[(U, pc.ID)] for o in objs if (U, pc.DEAD) not in o], [outer])
        # Closing a child of the top split: the sibling becomes the top.
        r = self.send(w, *command(2, right))
        self.assertFalse(pc.is_error(r), r)
        self.assertEqual(self.top(), TOP_LEAF)
        self.assertIsNone(self.element(outer))

    def test_closing_a_split_removes_its_subtree(self):
        c = self.client()
        self.send(c, *command(1, TOP_LEAF, 0, True))
        outer = self.top()
        right = self.element(outer)["fields"]["secondID"]
        self.send(c, *command(1, right, 1, True))
        inner = self.element(outer)["fields"]["secondID"]
        below = self.element(inner)["fields"]["secondID"]
        self.assertFalse(pc.is_error(self.send(c, *command(2, inner))))
        self.assertEqual(self.top(), TOP_LEAF)
        for gone in (outer, inner, right, below):
            self.assertIsNone(self.element(gone), gone)

    def test_refused_commands_change_nothing(self):
        self.call(self.server.add_object, {"type": "Panel", "id": 1900, "name": "other",
                                           "fields": {"topElementID": 1901}})
        self.call(self.server.add_object, {"type": "Panel Element", "id": 1901,
                                           "fields": {"panelID": 1900}})
        c = self.client()
        cases = [
            ("unknown panel", command(1, TOP_LEAF, panel=4242), ERROR_UNKNOWNID),
            ("unknown element", command(1, 4242), ERROR_UNKNOWNID),
            ("element of another panel", command(1, 1901), ERROR_UNKNOWNID),
            ("not an element", command(1, 1100), ERROR_UNKNOWNID),
            ("closing the top", command(2, TOP_LEAF), ERROR_NOTALLOWED),
        ]
        for what, (cmd, fields), errno in cases:
            with self.subTest(what):
                self.assertError(self.send(c, cmd, fields), errno)
                self.assertEqual(self.top(), TOP_LEAF)
        # Locking is the server's decision, whatever a client offers.
        self.call(self.server.set_object, MAIN, {"fields": {"locked": True}})
        self.assertError(self.send(c, *command(1, TOP_LEAF)), ERROR_NOTALLOWED)
        self.call(self.server.set_object, MAIN, {"fields": {"locked": False}})
        self.call(self.server.set_object, 1900, {"fields": {"admin": "ops"}})
        self.assertError(self.send(c, *command(1, 1901, panel=1900)), ERROR_NOTALLOWED)
        # The login panel's own administrator text does not lock it for its session.
        self.call(self.server.set_object, MAIN, {"fields": {"admin": "ops"}})
        self.assertFalse(pc.is_error(self.send(c, *command(1, TOP_LEAF))))

    def test_undo_restores_the_tree(self):
        c = self.client()
        self.send(c, *command(1, TOP_LEAF, 0, True))
        self.assertNotEqual(self.top(), TOP_LEAF)
        self.assertFalse(pc.is_error(c.request([103, 1], 10)))
        self.assertEqual(self.top(), TOP_LEAF)


if __name__ == "__main__":
    unittest.main()
