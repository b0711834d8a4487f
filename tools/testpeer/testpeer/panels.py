"""Panel commands on the panel list: 1 inserts or splits, 2 closes.

A panel is a binary tree of panel elements: a split element names its two
children (firstID, secondID), a leaf names the object it shows (objID), and
the panel names its top element (topElementID).  Both commands change the tree
and announce the result the way a client can follow it: new elements first,
then the element (or panel) that now points at them.

Locking is decided here, not only by the client: a locked panel, or one with
an `admin` text that is not the login panel, refuses both commands.
"""

from . import consts, m2
from .store import StoreError

CMD_INSERT, CMD_CLOSE = 1, 2
COMMANDS = (CMD_INSERT, CMD_CLOSE)

F_ELEMENT, F_SPLIT_TYPE, F_EXISTING_FIRST, F_OBJECT = 0x100408, 0x100409, 0x10040A, 0x10040B

# Panel fields.
TOP_ELEMENT, ADMIN, LOCKED = 0x104E20, 0x104E21, 0x104E22
# Panel element fields.
PANEL_ID, SPLIT, SPLIT_TYPE, SPLIT_SHARE = 0x104A38, 0x104A39, 0x104A3A, 0x104A3B
FIRST_ID, SECOND_ID, OBJ_ID, OBJ_META = 0x104A3C, 0x104A3D, 0x104A3E, 0x104A3F
ELEMENT_LIST = 77
HALF = 50000
# What a leaf shows and how (the list chosen, its panel's saved state such as a zoom, a divider's
# place and direction): written by the client as it is looked at. The other fields make the tree.
VIEW_FIELDS = (SPLIT_TYPE, SPLIT_SHARE, OBJ_ID, OBJ_META)


def login_panel(server, lst):
    """The panel a login names: the configured one, else the list's first."""
    if server.login_panel is not None:
        return server.login_panel
    return lst.order[0] if lst.order else consts.BADID


def command(server, msg, cmd, lst, after):
    """Apply panel command `cmd` (1 or 2) on the panel list `lst`; returns
    the reply and queues the announcements in `after`."""
    store = server.store
    panel_id = msg.u32(consts.STD_ID, consts.BADID)
    panel = lst.objects.get(panel_id)
    if panel is None:
        raise StoreError(consts.ERROR_UNKNOWNID, "unknown panel %d" % panel_id)
    if panel.boolean(LOCKED, False):
        raise StoreError(consts.ERROR_NOTALLOWED, "the panel is locked")
    if panel.string(ADMIN, "") and panel_id != login_panel(server, lst):
        raise StoreError(consts.ERROR_NOTALLOWED, "the panel is locked by its administrator")
    elem_id = msg.u32(F_ELEMENT, consts.BADID)
    elements = store.lists.get(store.where.get(elem_id))
    if elements is None or elements.objects[elem_id].u32(PANEL_ID) != panel_id:
        raise StoreError(consts.ERROR_UNKNOWNID, "no element %d in panel %d" % (elem_id, panel_id))
    before = store.snapshot()
    if cmd == CMD_INSERT:
        added, changed, dead, top = _insert(store, elements, panel, panel_id, elem_id, msg)
    else:
        added, changed, dead, top = _close(store, elements, panel, panel_id, elem_id)
    server.remember(before, "%s of panel %s" % ("Insert" if cmd == CMD_INSERT else "Close",
                                                panel.string(consts.STD_NAME, str(panel_id))))
    if top is not None:
        panel.set_u32(TOP_ELEMENT, top)

    def announce():
        server.announce(elements, added + changed, dead)
        if top is not None:
            server.announce(lst, [panel_id])
    after.append(announce)
    return m2.Message()


def view_only(store, lst, cmd, msg):
    """True for a write of a panel element that changes nothing but how the
    panel shows: no edit to undo.  Made an undo step, every zoom or list
    chosen took the place of the user's last edit under Undo."""
    if lst.list_id != ELEMENT_LIST or cmd != consts.CMD_SETOBJ:
        return False
    if msg.u32(consts.STD_ID, consts.BADID) not in lst.objects:
        return False
    changed = store.changed_fields(msg.u32(consts.STD_ID), msg)
    return all(fid in VIEW_FIELDS for _kind, fid in changed.fields)


def _element(panel_id, split, split_type, first, second, obj):
    m = m2.Message()
    m.set_u32(PANEL_ID, panel_id)
    m.set_bool(SPLIT, split)
    m.set_u32(SPLIT_TYPE, split_type)
    m.set_u32(SPLIT_SHARE, HALF)
    m.set_u32(FIRST_ID, first)
    m.set_u32(SECOND_ID, second)
    m.set_u32(OBJ_ID, obj)
    m.set(m2.RAW, OBJ_META, b"")
    return m


def _parent(elements, panel_id, elem_id):
    """The split of the panel whose child the element is, or None."""
    for oid in elements.order:
        e = elements.objects[oid]
        if e.u32(PANEL_ID) == panel_id and e.boolean(SPLIT, False) and \
                elem_id in (e.u32(FIRST_ID), e.u32(SECOND_ID)):
            return oid
    return None


def _relink(elements, parent_id, old, new):
    e = elements.objects[parent_id]
    if e.u32(FIRST_ID) == old:
        e.set_u32(FIRST_ID, new)
    else:
        e.set_u32(SECOND_ID, new)


def _insert(store, elements, panel, panel_id, elem_id, msg):
    """A new split takes the element's place, with the element and a new
    leaf (showing the command's object) as its children."""
    parent = _parent(elements, panel_id, elem_id)
    is_top = panel.u32(TOP_ELEMENT, consts.BADID) == elem_id
    if parent is None and not is_top:
        raise StoreError(consts.ERROR_FAILED, "element %d is not in the panel's tree" % elem_id)
    split_type = 1 if msg.u32(F_SPLIT_TYPE, 0) == 1 else 0
    leaf, _ = store.add(elements.list_id, _element(
        panel_id, False, 0, consts.BADID, consts.BADID, msg.u32(F_OBJECT, consts.BADID)))
    pair = (elem_id, leaf) if msg.boolean(F_EXISTING_FIRST, False) else (leaf, elem_id)
    split, _ = store.add(elements.list_id, _element(panel_id, True, split_type, pair[0], pair[1],
                                                   consts.BADID))
    if parent is not None:
        _relink(elements, parent, elem_id, split)
        return [leaf, split], [parent], [], None
    return [leaf, split], [], [], split


def _subtree(elements, elem_id):
    out, todo = [], [elem_id]
    while todo:
        oid = todo.pop()
        e = elements.objects.get(oid)
        if e is None or oid in out:
            continue
        out.append(oid)
        if e.boolean(SPLIT, False):
            todo += [e.u32(FIRST_ID, consts.BADID), e.u32(SECOND_ID, consts.BADID)]
    return out


def _close(store, elements, panel, panel_id, elem_id):
    """The element and its parent split go; the sibling takes the parent's
    place.  The top element has no sibling and cannot be closed."""
    parent = _parent(elements, panel_id, elem_id)
    if parent is None:
        raise StoreError(consts.ERROR_NOTALLOWED, "the top element cannot be closed")
    p = elements.objects[parent]
    sibling = p.u32(SECOND_ID) if p.u32(FIRST_ID) == elem_id else p.u32(FIRST_ID)
    grand = _parent(elements, panel_id, parent)
    dead = _subtree(elements, elem_id) + [parent]
    for oid in dead:
        store.remove(oid)
    if grand is not None:
        _relink(elements, grand, parent, sibling)
        return [], [grand], dead, None
    return [], [], dead, sibling
