"""The "History Action" list that follows the server's undo stacks.

Each edit adds an action named after its command and object (status 0, the
server's clock as its time); an undo marks the newest undoable action 1, a
redo the oldest undone one 0; a new edit drops the undone ones; the list
keeps the configuration's undo queue size and starts empty, as the undo
stacks do.  The list stays out of the store's snapshots, so that an undo
does not undo the history itself, and every change is announced to the
list's subscribers.
"""

import time

from . import consts, m2

HISTORY_LIST = 2
FIELD_STATUS, FIELD_TIME = 0x100BB8, 0x100BB9
UNDO_QUEUE_SIZE = 0x10100C
CONFIG_LIST = 3
DEFAULT_DEPTH = 50
VERBS = {consts.CMD_ADDOBJ: "Add", consts.CMD_SETOBJ: "Change",
         consts.CMD_REMOVEOBJ: "Remove", consts.CMD_MOVEOBJ: "Move"}


def depth(store):
    """The configuration's undo queue size, else the default (never below 1)."""
    lst = store.lists.get(CONFIG_LIST)
    for oid in (lst.order if lst is not None else []):
        size = lst.objects[oid].u32(UNDO_QUEUE_SIZE)
        if size is not None and size > 0:
            return size
    return DEFAULT_DEPTH


def describe(store, cmd, lst, oid):
    """The action's text: command, type and the object's name (or id)."""
    name = None
    if lst is not None and oid in lst.objects:
        name = lst.objects[oid].string(consts.STD_NAME)
    kind = lst.elem_type.name if lst is not None else "Object"
    return "%s %s %s" % (VERBS.get(cmd, "Edit"), kind, name if name else "#%d" % (oid or 0))


class History:
    def __init__(self, server):
        self.server = server

    def _list(self):
        store = self.server.store
        return store.lists.get(HISTORY_LIST)

    def _now(self):
        clock = self.server.store.clock
        return int(clock if clock is not None else time.time()) & 0xFFFFFFFF

    def _status(self, lst, oid):
        return lst.objects[oid].u32(FIELD_STATUS, 0)

    def _set_status(self, lst, oid, status):
        lst.objects[oid].set_u32(FIELD_STATUS, status)

    def start_empty(self):
        """A server starts with empty undo stacks, so with no action to name: an
        action from the store file would offer an undo that can only fail."""
        lst = self._list()
        if lst is None:
            return
        for oid in list(lst.order):
            self._drop(lst, oid)

    def record(self, text):
        """A new edit: the undone actions go, the action is added, the oldest
        beyond the queue size go."""
        lst = self._list()
        if lst is None:
            return
        store = self.server.store
        dead = [o for o in lst.order if self._status(lst, o) == 1]
        for o in dead:
            self._drop(lst, o)
        fields = m2.Message().set_string(consts.STD_NAME, text)
        fields.set_u32(FIELD_STATUS, 0).set_u32(FIELD_TIME, self._now())
        oid, changed = store.add(HISTORY_LIST, fields)
        keep = depth(store)
        while len(lst.order) > keep:
            old = lst.order[0]
            self._drop(lst, old)
            dead.append(old)
        self.server.announce(lst, [oid], dead)

    def _drop(self, lst, oid):
        lst.order.remove(oid)
        del lst.objects[oid]
        self.server.store.where.pop(oid, None)

    def undone(self):
        """Marks the newest undoable action undone."""
        lst = self._list()
        if lst is None:
            return
        live = [o for o in lst.order if self._status(lst, o) == 0]
        if live:
            self._set_status(lst, live[-1], 1)
            self.server.announce(lst, [live[-1]])

    def redone(self):
        """Marks the oldest undone action undoable again."""
        lst = self._list()
        if lst is None:
            return
        undone = [o for o in lst.order if self._status(lst, o) == 1]
        if undone:
            self._set_status(lst, undone[0], 0)
            self.server.announce(lst, [undone[0]])
