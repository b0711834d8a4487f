"""Pasting into a collection object: the operations of a paste transaction
whose end names a target (FIELD_PASTE_TARGET).  A pasted object of the type the
target holds becomes the target's (its owner field takes the target's id), and
a pasted link element whose ends were pasted in the same transaction points at
the new elements instead of the copied ones."""

from . import consts, m2

# The field of an element type that names the collection object holding it.
OWNER_FIELDS = {"Network Map Element": "mapID"}
# The fields of an element type that name other elements of the same collection.
END_FIELDS = {"Network Map Element": ("linkFrom", "linkTo")}


def _list_of(server, op):
    path = tuple(op.u32s(consts.SYS_TO, []))
    if len(path) == 2 and path[0] == consts.LISTS:
        return server.store.lists.get(path[1])
    return None


def apply(server, ops, target):
    """Apply the paste operations in order, then point the pasted ends at
    the new objects.  Raises StoreError like apply_operation."""
    renamed = {}   # the copied object's id -> the new object's id
    pasted = []    # (new id, type info) of each added object
    for op in ops:
        lst = _list_of(server, op)
        if lst is not None and target != consts.BADID:
            owner = OWNER_FIELDS.get(lst.elem_type.name)
            field = lst.elem_type.by_name.get(owner) if owner else None
            if field is not None:
                op.set(field.kind, field.fid, target)
        old = op.u32(consts.STD_ID)
        reply = server.apply_operation(op, True)
        new = reply.u32(consts.STD_ID) if reply is not None else None
        if new is not None and lst is not None:
            if old is not None:
                renamed[old] = new
            pasted.append((new, lst.elem_type))
    for new, elem_type in pasted:
        changes = m2.Message()
        _, obj = server.store.find(new)
        for name in END_FIELDS.get(elem_type.name, ()):
            field = elem_type.by_name.get(name)
            if field is None or obj is None:
                continue
            end = obj.fields.get((field.kind, field.fid))
            if end in renamed:
                changes.set(field.kind, field.fid, renamed[end])
        if changes.fields:
            server.store.set(new, changes)
