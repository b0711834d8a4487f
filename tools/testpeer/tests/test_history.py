"""The "History Action" list following the undo stacks: names, statuses,
times, the queue size, a new edit dropping undone actions, the
notifications, undo leaving the list itself alone, an empty list at start;
one Undo taking back one step and nothing else, whatever was written beside
the steps (a panel's view, writes without the command flag), and leaving no
object naming one it took away (the add-network and add-link wizards); and
the black lists the server settings suggest."""

import unittest

from tests.common import PeerTest, pc

U, S, MA = pc.U, pc.S, pc.MA
ROOT, DEVICES, HISTORY, CONFIG, ELEMENTS = [103, 1], [103, 15], [103, 2], [103, 3], [103, 77]
DEVICE_TYPES, MAPS, MAP_ELEMENTS = [103, 14], [103, 10], [103, 74]
STATUS, TIME, UNDO_QUEUE_SIZE = 0x100BB8, 0x100BB9, 0x10100C
COMMAND_FLAG, OBJ_ID, OBJ_META, SPLIT_SHARE = 0x1003EA, 0x104A3E, 0x104A3F, 0x104A3B
LAYOUT_DENSITY, ITEM_X, ITEM_Y = 0x1061F2, 0x105DC5, 0x105DC6
TOP_ELEMENT = 1046  # the sample panel's top element, showing the map 1040
GW, MAP, E_GW = 1100, 1040, 1303  # a device, the sample's map and gw's place on it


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


# Writes as a client sends them: ("set", path, id, changes, flag) writes the whole object with
# the changes, as a client writes its copy; ("add", path, fields, flag), ("remove", path, id,
# flag), ("move", path, id, next id, flag). A flag of None sends none.
RENAME = ("set", DEVICES, GW, {(S, pc.NAME): "e1"}, True)
VIEW = ("set", ELEMENTS, TOP_ELEMENT, {(U, OBJ_ID): 15, (pc.R, OBJ_META): b"zoom 3",
                                       (U, SPLIT_SHARE): 30000}, True)
ADD = ("add", DEVICES, {(S, pc.NAME): "new"}, False)
REMOVE = ("remove", DEVICES, 1119, False)
MOVE = ("move", DEVICE_TYPES, 1013, 1010, False)
RENAME_MAP = ("set", MAPS, MAP, {(S, pc.NAME): "Lab"}, True)
# The layout dialog on one node: the map's layout settings without the flag, then the node's new
# place as the one operation of its batch, which goes out as a command of its own, flag unset.
LAYOUT = [("set", MAPS, MAP, {(U, LAYOUT_DENSITY): 70}, False),
          ("set", MAP_ELEMENTS, E_GW, {(U, ITEM_X): 60, (U, ITEM_Y): 310}, None)]

# What is read of the store after each press: (path, id, field); "added" stands for the id the
# add was given, a field of None for "is the object there", "order" for the list's ids in order.
GW_NAME, SHOWN = (DEVICES, GW, (S, pc.NAME)), (ELEMENTS, TOP_ELEMENT, (U, OBJ_ID))
STATE, SHARE = (ELEMENTS, TOP_ELEMENT, (pc.R, OBJ_META)), (ELEMENTS, TOP_ELEMENT, (U, SPLIT_SHARE))
ADDED, REMOVED = (DEVICES, "added", None), (DEVICES, 1119, None)
MAP_NAME, DENSITY = (MAPS, MAP, (S, pc.NAME)), (MAPS, MAP, (U, LAYOUT_DENSITY))
PLACE, TYPE_ORDER = (MAP_ELEMENTS, E_GW, (U, ITEM_X)), (DEVICE_TYPES, "order", None)
RENAMED, RENAMED_MAP, PLACED = ("Change Device gw",), ("Change Network Map Main",), (
    "Change Network Map Element e-gw",)


class Added:
    """The id that the case's add number `i` was given (0 the first)."""

    def __init__(self, i):
        self.i = i


class Text:
    """A text made of ids the case learns as it goes: `form` % the resolved `args`."""

    def __init__(self, form, *args):
        self.form, self.args = form, args


# The wizards' writes as they send them: the object added without the command flag, its map
# element added with it, then the object set to name its element, without the flag.
NETWORKS, LINKS = [103, 16], [103, 31]
NET_MAP_ID, NET_ELEMENT_ID = 0x102AF9, 0x102AFA
LINK_MAP_ID, LINK_ELEMENT_ID = 0x1055F4, 0x1055F5
MAP_ID, ELEMENT_TYPE, ITEM_TYPE, ITEM_ID = 0x105DC0, 0x105DC2, 0x105DC3, 0x105DC4
LINK_FROM, LINK_TO, LINK_ID = 0x105DDB, 0x105DDC, 0x105DDD
E_LAN, NONE = 1300, 0xFFFFFFFF
OBJECT_ID = 1009  # the code of a field that holds one object's id
ADD_NETWORK_WIZARD = [
    ("add", NETWORKS, {(S, pc.NAME): "lab", (U, NET_MAP_ID): MAP}, False),
    ("add", MAP_ELEMENTS, {(U, MAP_ID): MAP, (U, ELEMENT_TYPE): 0, (U, ITEM_TYPE): 1, (U, ITEM_ID): Added(0),
                           (U, ITEM_X): 200, (U, ITEM_Y): 120}, True),
    ("set", NETWORKS, Added(0), {(U, NET_ELEMENT_ID): Added(1)}, False)]
ADD_LINK_WIZARD = [
    ("add", LINKS, {(S, pc.NAME): "uplink", (U, LINK_MAP_ID): MAP}, False),
    ("add", MAP_ELEMENTS, {(U, MAP_ID): MAP, (U, ELEMENT_TYPE): 1, (U, LINK_FROM): E_GW, (U, LINK_TO): E_LAN,
                           (U, LINK_ID): Added(0)}, True),
    ("set", LINKS, Added(0), {(U, LINK_ELEMENT_ID): Added(1)}, False)]
NETWORK_THERE, NETWORK_ELEMENT = (NETWORKS, Added(0), None), (NETWORKS, Added(0), (U, NET_ELEMENT_ID))
LINK_THERE, LINK_ELEMENT = (LINKS, Added(0), None), (LINKS, Added(0), (U, LINK_ELEMENT_ID))
ELEMENT_THERE = (MAP_ELEMENTS, Added(1), None)
ADDED_ELEMENT = (Text("Add Network Map Element #%d", Added(1)),)


class UndoSteps(PeerTest):
    """One Undo takes back exactly one step: a panel element write that changes only how the
    panel shows is no step, and every other write is a step of its own (the command flag on or
    unset) or is kept through every undo and redo of the steps around it (the flag off)."""

    def setUp(self):
        super().setUp()
        self.c = self.client()
        self.added = None
        self.adds = []

    def resolve(self, value):
        """The value with the ids of the case's adds in place of Added and Text."""
        if isinstance(value, Added):
            return self.adds[value.i]
        if isinstance(value, Text):
            return value.form % tuple(self.resolve(a) for a in value.args)
        if isinstance(value, tuple):
            return tuple(self.resolve(v) for v in value)
        if isinstance(value, list):
            return [self.resolve(v) for v in value]
        if isinstance(value, dict):
            return {k: self.resolve(v) for k, v in value.items()}
        return value

    def write(self, w):
        w = self.resolve(w)
        kind, path, flag = w[0], w[1], w[-1]
        if kind == "set":
            found, _ = self.c.get_all(path, filt=5, single=w[2])
            fields = dict(found[0])
            fields.update(w[3])
            cmd = pc.SETOBJ
        elif kind == "add":
            fields, cmd = dict(w[2]), pc.ADDOBJ
        elif kind == "remove":
            fields, cmd = {(U, pc.ID): w[2]}, pc.REMOVEOBJ
        else:
            fields, cmd = {(U, pc.ID): w[2], (U, pc.NEXTID): w[3]}, pc.MOVEOBJ
        if flag is not None:
            fields[(pc.B, COMMAND_FLAG)] = flag
        r = self.c.request(path, cmd, fields)
        self.assertFalse(pc.is_error(r), r)
        if kind == "add":
            self.added = r[(U, pc.ID)]
            self.adds.append(self.added)

    def read(self, probe):
        path, oid, key = self.resolve(probe)
        if oid == "order":
            return tuple(o[(U, pc.ID)] for o in self.c.get_all(path)[0])
        found, _ = self.c.get_all(path, single=self.added if oid == "added" else oid)
        if key is None:
            return bool(found)
        return found[0].get(key) if found else None

    def actions(self):
        objs, _ = self.c.get_all(HISTORY)
        return [(o[(S, pc.NAME)], o.get((U, STATUS), 0)) for o in objs]

    def dangling(self):
        """(list, object, field id, the id named) of every object-id field in the store that
        names an object the case added and the store no longer holds."""
        def scan(store):
            held = set(store.where) | set(store.lists)
            out = []
            for lid, lst in store.lists.items():
                ids = [f.fid for f in lst.elem_type.fields if f.codec == "u32" and f.code == OBJECT_ID]
                for oid in lst.order:
                    for fid in ids:
                        named = lst.objects[oid].u32(fid, NONE)
                        if named in self.adds and named not in held:
                            out.append((lid, oid, fid, named))
            return out
        return self.call(scan, self.server.store)

    def test_one_undo_takes_back_one_step(self):
        # (what, writes, what is read, presses: (u undo, r redo, x an undo refused, what is read
        # then, the history's actions by name and status))
        cases = [
            ("a panel's view written beside a rename", [RENAME, VIEW], (GW_NAME, SHOWN, STATE, SHARE), [
                ("u", ("gw", 15, b"zoom 3", 30000), [RENAMED + (1,)]),
                ("r", ("e1", 15, b"zoom 3", 30000), [RENAMED + (0,)])]),
            ("a panel's view alone is nothing to undo", [VIEW], (SHOWN,), [
                ("x", (15,), [])]),
            ("a panel element write that also renames it is a step", [
                RENAME, ("set", ELEMENTS, TOP_ELEMENT, {(U, OBJ_ID): 15, (S, pc.NAME): "top"}, True)],
             (GW_NAME, SHOWN), [
                 ("u", ("e1", 1040), [RENAMED + (0,), ("Change Panel Element main-panel-top", 1)])]),
            ("a device added without the flag after a rename", [RENAME, ADD], (GW_NAME, ADDED), [
                ("u", ("gw", True), [RENAMED + (1,)]),
                ("r", ("e1", True), [RENAMED + (0,)])]),
            ("a device removed without the flag after a rename", [RENAME, REMOVE], (GW_NAME, REMOVED), [
                ("u", ("gw", False), [RENAMED + (1,)]),
                ("r", ("e1", False), [RENAMED + (0,)])]),
            ("an ordered list's object moved without the flag", [RENAME, MOVE], (GW_NAME, TYPE_ORDER), [
                ("u", ("gw", (1013, 1010, 1011, 1012)), [RENAMED + (1,)]),
                ("r", ("e1", (1013, 1010, 1011, 1012)), [RENAMED + (0,)])]),
            ("the layout of one node after the map's rename", [RENAME_MAP] + LAYOUT,
             (MAP_NAME, DENSITY, PLACE), [
                ("u", ("Lab", 70, 50), [RENAMED_MAP + (0,), PLACED + (1,)]),
                ("u", ("Main", 70, 50), [RENAMED_MAP + (1,), PLACED + (1,)]),
                ("x", ("Main", 70, 50), [RENAMED_MAP + (1,), PLACED + (1,)]),
                ("r", ("Lab", 70, 50), [RENAMED_MAP + (0,), PLACED + (1,)]),
                ("r", ("Lab", 70, 60), [RENAMED_MAP + (0,), PLACED + (0,)])]),
            # The wizard's object stays (it was added without the flag); its element goes with
            # the undo, and the object no longer names it; a redo brings both back together.
            ("the add-network wizard", ADD_NETWORK_WIZARD, (NETWORK_THERE, ELEMENT_THERE, NETWORK_ELEMENT), [
                ("u", (True, False, NONE), [ADDED_ELEMENT + (1,)]),
                ("r", (True, True, Added(1)), [ADDED_ELEMENT + (0,)]),
                ("u", (True, False, NONE), [ADDED_ELEMENT + (1,)]),
                ("x", (True, False, NONE), [ADDED_ELEMENT + (1,)])]),
            ("the add-link wizard", ADD_LINK_WIZARD, (LINK_THERE, ELEMENT_THERE, LINK_ELEMENT), [
                ("u", (True, False, NONE), [ADDED_ELEMENT + (1,)]),
                ("r", (True, True, Added(1)), [ADDED_ELEMENT + (0,)]),
                ("u", (True, False, NONE), [ADDED_ELEMENT + (1,)])]),
        ]
        for what, writes, probes, presses in cases:
            with self.subTest(what):
                self.setUp()
                for w in writes:
                    self.write(w)
                for press, values, actions in presses:
                    r = self.c.request(ROOT, 11 if press == "r" else 10)
                    self.assertEqual(pc.is_error(r), press == "x", (press, r))
                    self.assertEqual(tuple(self.read(p) for p in probes), self.resolve(values), press)
                    self.assertEqual(self.actions(), self.resolve(actions), press)
                    self.assertEqual(self.dangling(), [], press)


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
