"""The server's object store: lists of typed objects kept as messages.

Every object lives in one list, addressed by [103, list id].  The list of a
type has the type's id as list id; the root list [103, 1] names the type
lists as "Object List" objects.  Ordered lists (types derived from "Base
Object") keep the server's order, which clients learn from STD_NEXTID.

Objects are typed: an object has every field of its type, those it was not
given with the type's default (the types table's), and goes out so.  Every
page, notice and read carries each field with its value, and an undo that
takes a field back sends it with its old, maybe empty, value instead of
leaving it out.  The list keeps only what an object was given (the rest is
the same for every object of the type): a store of 100,000 devices would take
gigabytes otherwise.
"""

import json
import time

from . import consts, m2
from .types import NOW, TYPES_BY_ID, lookup

FIRST_OBJECT_ID = 1000


class StoreError(Exception):
    """A command that the store refuses; carries the error code for the reply."""

    def __init__(self, errno, text):
        super().__init__(text)
        self.errno = errno
        self.text = text


class ObjList:
    def __init__(self, list_id, elem_type):
        self.list_id = list_id
        self.elem_type = elem_type
        self.ordered = elem_type.ordered
        self.order = []          # ids in server order
        self.objects = {}        # id -> Message of the object's fields

    def next_of(self, oid):
        i = self.order.index(oid)
        return self.order[i + 1] if i + 1 < len(self.order) else consts.BADID

    def prev_of(self, oid):
        i = self.order.index(oid)
        return self.order[i - 1] if i > 0 else None


# Lists that undo leaves alone: the history of edits records undo itself.
UNVERSIONED = (2,)

# Fields the store never holds: the id is the object's key, the next id its place in the order.
UNSTORED = (consts.STD_ID, consts.STD_NEXTID)
# The code of a field that holds the id of one object (0xFFFFFFFF: none).
OBJECT_ID_CODE = 1009

# The configuration's clock (seconds and milliseconds): read from the server's clock when sent,
# unless a store file fixes them.
CLOCK_FIELDS = (0x101013, 0x101014)


class Store:
    def __init__(self, list_types=None):
        self.lists = {}
        self.where = {}          # object id -> list id
        self.next_id = FIRST_OBJECT_ID
        self.clock = None        # fixed server time (seconds) or None for the real clock
        for t in list_types if list_types is not None else default_list_types():
            self.add_list(t.type_id, t)

    # -- lists ----------------------------------------------------------------
    def collection_list(self, list_id):
        """The list of a collection object (a chart, a panel, a map): made
        empty on first use, since such an object's elements live in the
        list of the object's own id.  None for an id of no collection."""
        if list_id in self.lists:
            return self.lists[list_id]
        lst, _ = self.find(list_id)
        elem = lst.elem_type.element_type if lst is not None else None
        if elem is None:
            return None
        t = lookup(elem)
        return self.add_list(list_id, t) if t is not None else None

    def add_list(self, list_id, elem_type):
        if list_id not in self.lists:
            self.lists[list_id] = ObjList(list_id, elem_type)
        return self.lists[list_id]

    def type_lists(self):
        return [lst for lid, lst in sorted(self.lists.items())
                if lst.elem_type.type_id == lid]

    def root_objects(self):
        """The entries of the root list, one per type list."""
        out = []
        for lst in self.type_lists():
            m = m2.Message()
            m.set_u32(consts.STD_ID, lst.list_id)
            m.set_string(consts.STD_NAME, lst.elem_type.name)
            m.set_string(consts.FIELD_LIST_TYPE, lst.elem_type.name)
            m.set_bool(consts.FIELD_LIST_ORDERED, lst.ordered)
            out.append(m)
        return out

    # -- objects ----------------------------------------------------------------
    def find(self, oid):
        lid = self.where.get(oid)
        if lid is None:
            return None, None
        lst = self.lists[lid]
        return lst, lst.objects[oid]

    def whole(self, lst, oid):
        """The object with every field of its type, in the type's field
        order: what it was given, the type's default for the rest."""
        return self._typed(lst, oid, 0xFFFFFFFF)

    def _typed(self, lst, oid, filter_bits):
        t = lst.elem_type
        template, chosen, lists = _defaults(t, filter_bits)
        src = lst.objects[oid].fields
        out = m2.Message()
        out.fields = fields = dict(template)
        by_key = None
        for key, value in src.items():
            if key in chosen:
                fields[key] = value
            elif key not in _DEFAULTS[t, 0xFFFFFFFF][1]:
                # A field without a default (the clock a store file fixes), by the filter.
                by_key = by_key or t.by_key
                f = by_key.get(key)
                if f is None or f.flags & filter_bits & 0x7FFFFFFF:
                    fields[key] = value
        for key in lists:
            if key not in src:
                fields[key] = []
        return out

    def object_message(self, lst, oid, filter_bits=7):
        """The object as it travels: STD_ID, the type's fields chosen by the
        filter (flags sharing a bit with it) and, for ordered lists, STD_NEXTID."""
        typed = self._typed(lst, oid, filter_bits)
        src = lst.objects[oid]
        m = m2.Message()
        m.set_u32(consts.STD_ID, oid)
        m.fields.update(typed.fields)
        if lst.elem_type.name == "Server Configuration" and filter_bits & 2:
            now = self.clock if self.clock is not None else time.time()
            if not src.has(m2.U32, CLOCK_FIELDS[0]):
                m.set_u32(CLOCK_FIELDS[0], int(now) & 0xFFFFFFFF)
            if not src.has(m2.U32, CLOCK_FIELDS[1]):
                m.set_u32(CLOCK_FIELDS[1], int(now * 1000) % 1000)
        if lst.ordered:
            m.set_u32(consts.STD_NEXTID, lst.next_of(oid))
        return m

    def dead_message(self, oid):
        m = m2.Message()
        m.set_u32(consts.STD_ID, oid)
        m.set_u32(consts.STD_DEAD, 1)
        return m

    def _new_id(self):
        while self.next_id in self.where or self.next_id in self.lists:
            self.next_id += 1
        oid = self.next_id
        self.next_id += 1
        return oid

    def _stamp(self, t, msg):
        """Fields whose default is the moment an object is made get it now."""
        stamped = _STAMPED.get(t)
        if stamped is None:
            stamped = _STAMPED[t] = [f for f in t.fields if f.default == NOW and f.kind is not None]
        if stamped:
            now = self.clock if self.clock is not None else time.time()
            for f in stamped:
                if not msg.has(f.kind, f.fid):
                    msg.fields[(f.kind, f.fid)] = f.initial(now)
        return msg

    def _clean_fields(self, lst, msg):
        """The fields of a command message that belong to the list's type."""
        out = m2.Message()
        for (kind, fid), value in msg.fields.items():
            if fid in (consts.STD_ID, consts.STD_NEXTID, consts.STD_DEAD):
                continue
            if (kind, fid) in lst.elem_type.by_key:
                out.fields[(kind, fid)] = value
        return out

    def add(self, list_id, fields, oid=None, before=consts.BADID):
        """Add an object; returns (id, ids whose message changed)."""
        lst = self.lists.get(list_id)
        if lst is None:
            raise StoreError(consts.ERROR_BRKPATH, "no such list")
        if oid is None:
            oid = self._new_id()
        elif oid in self.where or oid in (0, consts.BADID):
            raise StoreError(consts.ERROR_EXISTS, "object id %d in use" % oid)
        if before != consts.BADID and before not in lst.objects:
            raise StoreError(consts.ERROR_UNKNOWNNEXTID, "unknown next id")
        lst.objects[oid] = self._stamp(lst.elem_type, self._clean_fields(lst, fields))
        self.where[oid] = list_id
        changed = [oid]
        if before == consts.BADID:
            lst.order.append(oid)
        else:
            lst.order.insert(lst.order.index(before), oid)
        if lst.ordered:
            prev = lst.prev_of(oid)
            if prev is not None:
                changed.append(prev)
        return oid, changed

    def set(self, oid, fields):
        lst, obj = self.find(oid)
        if lst is None:
            raise StoreError(consts.ERROR_UNKNOWNID, "unknown object id %d" % oid)
        obj.merge(self._clean_fields(lst, fields))
        return lst, [oid]

    def remove(self, oid):
        """Remove an object; returns (list, ids whose next id changed)."""
        lst, obj = self.find(oid)
        if lst is None:
            raise StoreError(consts.ERROR_UNKNOWNID, "unknown object id %d" % oid)
        prev = lst.prev_of(oid) if lst.ordered else None
        lst.order.remove(oid)
        del lst.objects[oid]
        del self.where[oid]
        return lst, [prev] if prev is not None else []

    def move(self, oid, before):
        """Move an object to stand before `before` (BADID: to the end).
        Returns the ids to announce, the moved one first."""
        lst, obj = self.find(oid)
        if lst is None:
            raise StoreError(consts.ERROR_UNKNOWNID, "unknown object id %d" % oid)
        if not lst.ordered:
            # Clients show such a list by id and are never told its order: a move there would
            # shift the pages of a read without a word they could notice.
            raise StoreError(consts.ERROR_NOTIMP, "the list keeps no order")
        if before != consts.BADID and before not in lst.objects:
            raise StoreError(consts.ERROR_UNKNOWNNEXTID, "unknown next id")
        if before == oid:
            return lst, [oid]
        old_prev = lst.prev_of(oid)
        lst.order.remove(oid)
        if before == consts.BADID:
            lst.order.append(oid)
        else:
            lst.order.insert(lst.order.index(before), oid)
        new_prev = lst.prev_of(oid)
        ids = [oid]
        # The moved object first: a client relinks each object before its next,
        # so the new predecessor can only be placed once the moved one is.
        for p in (new_prev, old_prev):
            if p is not None and p not in ids:
                ids.append(p)
        return lst, ids

    # -- history ------------------------------------------------------------
    def snapshot(self):
        """A copy of every list's objects and order, for undo and for
        rolling back a transaction that fails half-way."""
        return {
            "lists": {lid: (list(lst.order), {o: m.copy() for o, m in lst.objects.items()})
                      for lid, lst in self.lists.items() if lid not in UNVERSIONED},
            "next_id": self.next_id,
        }

    def changed_fields(self, oid, fields):
        """The fields of a set-object command that differ from the object's:
        a command carries the whole object, and only what it changes may reach
        the states that undo goes back to."""
        lst, _ = self.find(oid)
        if lst is None:
            return m2.Message()
        now = self.whole(lst, oid).fields
        out = m2.Message()
        out.fields = {k: v for k, v in self._clean_fields(lst, fields).fields.items() if now.get(k) != v}
        return out

    def keep_in_snapshot(self, snap, lid, cmd, oid, fields=None):
        """Carries a change made outside the undo steps into a snapshot, so
        that going back to it (an undo or redo of another step) keeps the
        change: a set merges the changed `fields`, an add puts the object in
        and a move places it (both before the object it now stands before,
        when the snapshot holds that, else at the end), a removal takes it out.
        A snapshot without the object has nothing to set or move."""
        held = snap["lists"].get(lid)
        if held is None:
            return
        order, objects = held
        if cmd == consts.CMD_SETOBJ:
            if oid in objects:
                objects[oid].merge(fields)
            return
        if cmd == consts.CMD_MOVEOBJ and oid not in objects:
            return
        if oid in objects:
            order.remove(oid)
        if cmd == consts.CMD_REMOVEOBJ:
            objects.pop(oid, None)
            return
        lst = self.lists[lid]
        if cmd == consts.CMD_ADDOBJ:
            objects[oid] = lst.objects[oid].copy()
        nxt = lst.next_of(oid)
        if nxt in objects:
            order.insert(order.index(nxt), oid)
        else:
            order.append(oid)

    def restore(self, snap):
        for lid, lst in self.lists.items():
            if lid in UNVERSIONED:
                continue
            order, objects = snap["lists"].get(lid, ([], {}))
            lst.order = list(order)
            lst.objects = {o: m.copy() for o, m in objects.items()}
        self.where = {o: lid for lid, lst in self.lists.items() for o in lst.order}
        self.next_id = max(self.next_id, snap["next_id"])

    def clear_references(self, gone):
        """Sets every object-id field that names one of the `gone` ids to none, as the
        removal of the named object leaves it.  A write kept through undo and redo (one
        without the command flag) can name an object that a state gone back to never held:
        the add-network wizard's set of its network names the map element that an undo of
        the element's add takes away."""
        if not gone:
            return
        for lid, lst in self.lists.items():
            if lid in UNVERSIONED:
                continue
            keys = _object_id_keys(lst.elem_type)
            if not keys:
                continue
            for oid in lst.order:
                fields = lst.objects[oid].fields
                for key in keys:
                    if fields.get(key, consts.BADID) in gone:
                        fields[key] = consts.BADID

    def changes_since(self, snap):
        """Per list id: (removed ids, ids to announce) between a snapshot and
        now.  In an ordered list whose order changed every object is announced,
        last first, so that a client that links each object before its next
        ends with the server's order."""
        out = {}
        for lid, lst in self.lists.items():
            if lid in UNVERSIONED:
                continue
            old_order, old_objects = snap["lists"].get(lid, ([], {}))
            dead = [o for o in old_order if o not in lst.objects]
            if lst.ordered and old_order != lst.order:
                changed = list(reversed(lst.order))
            else:
                changed = [o for o in lst.order
                           if o not in old_objects or old_objects[o] != lst.objects[o]]
            if dead or changed:
                out[lid] = (dead, changed)
        return out

    # -- loading ------------------------------------------------------------
    def load(self, data):
        """Load objects from parsed JSON:
        {"objects": [{"type": T, "id": N, "name": S, "fields": {...}}]}.

        "id" is optional (a free id is given); field values go by field name;
        a text "@Name" in a number field is the id of the object of that name;
        "list" puts the object into the list of that id instead of its type's."""
        if "time" in data:
            self.clock = int(data["time"])
        objs = data.get("objects", [])
        pending = []
        for i, desc in enumerate(objs):
            if not isinstance(desc, dict) or "type" not in desc:
                raise ValueError("object %d: needs a type" % i)
            t = lookup(desc["type"])
            if t is None or t.type_id is None:
                raise ValueError("object %d: unknown type %r" % (i, desc["type"]))
            oid = desc.get("id")
            if oid is None:
                oid = self._new_id()
            if oid in self.where or oid in self.lists:
                raise ValueError("object %d: id %d used twice" % (i, oid))
            self.where[oid] = None
            pending.append((oid, t, desc))
        names = self.names()
        for oid, t, desc in pending:
            name = desc.get("name", desc.get("fields", {}).get("sys-name"))
            if name is not None:
                names.setdefault(name, []).append(oid)
        for oid, t, desc in pending:
            list_id = desc.get("list", t.type_id)
            if isinstance(list_id, str):
                list_id = _resolve(list_id, names)
            lst = self.add_list(list_id, t)
            if lst.elem_type is not t:
                raise ValueError("object %d: list %d holds %s" % (oid, list_id, lst.elem_type.name))
            lst.objects[oid] = self._stamp(t, self.fields_from_json(t, desc, names))
            lst.order.append(oid)
            self.where[oid] = list_id
        self.next_id = max([self.next_id] + [o + 1 for o in self.where if o < 0x7FFFFFFF])

    def names(self):
        """Object name -> ids, for "@Name" references."""
        names = {}
        for lst in self.lists.values():
            for oid, msg in lst.objects.items():
                name = msg.string(consts.STD_NAME)
                if name is not None:
                    names.setdefault(name, []).append(oid)
        return names

    def fields_from_json(self, t, desc, names=None):
        """A message of the type's fields from a JSON object: "name" and the
        field values by field name under "fields"."""
        if names is None:
            names = self.names()
        msg = m2.Message()
        items = dict(desc.get("fields", {}))
        unknown = set(desc) - {"type", "id", "name", "list", "fields", "before"}
        if unknown:
            raise ValueError("%s: unknown keys %s" % (t.name, ", ".join(sorted(unknown))))
        if "name" in desc:
            items["sys-name"] = desc["name"]
        for fname, value in items.items():
            if fname in ("sys-id", "sys-nextID"):
                raise ValueError("%s: %s is given by the store" % (t.name, fname))
            f = t.by_name.get(fname)
            if f is None or f.kind is None:
                raise ValueError("%s: no field %r" % (t.name, fname))
            value = _resolve_refs(value, names)
            msg.set(f.kind, f.fid, f.from_json(value))
        return msg

    def object_json(self, oid):
        """An object as JSON (type, id and its fields by name)."""
        lst, obj = self.find(oid)
        if lst is None:
            return None
        t = lst.elem_type
        out = {"type": t.name, "id": oid, "list": lst.list_id, "fields": {}}
        for (kind, fid), value in self.whole(lst, oid).fields.items():
            f = t.by_key.get((kind, fid))
            if f is None or f.name == "sys-id":
                continue
            if f.name == "sys-name":
                out["name"] = value
            else:
                out["fields"][f.name] = f.to_json(value)
        return out

    def load_file(self, path):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        self.load(data)
        return data


_DEFAULTS = {}
_STAMPED = {}
_OBJECT_ID_KEYS = {}


def _object_id_keys(t):
    """The keys of the type's fields that hold one object's id, made once per type."""
    keys = _OBJECT_ID_KEYS.get(t)
    if keys is None:
        keys = _OBJECT_ID_KEYS[t] = [(f.kind, f.fid) for f in t.fields
                                     if f.kind == m2.U32 and f.code == OBJECT_ID_CODE
                                     and f.fid not in UNSTORED]
    return keys


def _defaults(t, filter_bits):
    """The type's fields that pass the filter with their defaults, made once
    per type and filter: (key -> default in the type's field order, the keys,
    the keys of lists, which each object gets a list of its own for)."""
    made = _DEFAULTS.get((t, filter_bits))
    if made is None:
        template, lists = {}, []
        for f in t.fields:
            if f.kind is None or f.fid in UNSTORED or not f.flags & filter_bits & 0x7FFFFFFF or (
                    t.name == "Server Configuration" and f.fid in CLOCK_FIELDS):
                continue
            # The moment an object is made is stamped into it then (_stamp).
            value = f.initial(0)
            # A collection type holds a list of its element type: that is its own default.
            if t.element_type is not None and f.fid == consts.FIELD_LIST_TYPE:
                value = t.element_type
            elif t.element_type is not None and f.fid == consts.FIELD_LIST_ORDERED:
                value = lookup(t.element_type).ordered
            if value is not None:
                template[(f.kind, f.fid)] = value
                if isinstance(value, list):
                    lists.append((f.kind, f.fid))
        made = _DEFAULTS[t, filter_bits] = (template, frozenset(template), lists)
        if filter_bits != 0xFFFFFFFF:
            _defaults(t, 0xFFFFFFFF)
    return made


def _resolve(ref, names):
    ids = names.get(ref[1:]) if ref.startswith("@") else None
    if not ids:
        raise ValueError("unknown object reference %r" % ref)
    if len(ids) > 1:
        raise ValueError("ambiguous object reference %r" % ref)
    return ids[0]


def _resolve_refs(value, names):
    if isinstance(value, str) and value.startswith("@"):
        return _resolve(value, names)
    if isinstance(value, list):
        return [_resolve_refs(v, names) for v in value]
    return value


def default_list_types():
    """Every type that the server keeps a list of (all types with a type id
    except the list of lists itself)."""
    return [t for tid, t in sorted(TYPES_BY_ID.items()) if tid != consts.ROOT_LIST]
