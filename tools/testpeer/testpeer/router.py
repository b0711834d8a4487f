"""Router-system device tables: the rows a router-system device reports,
relayed on [103, 78, device, ...] for devices with "qendrova" set (other
device ids keep their agent meaning) and gathered over every device on
[103, 79, ...] for the simple queues and the wireless registrations.

Rows come from the store file, {"router": {"<device>": {"interfaces": [{"id":
N, "name": .., "fields": {..}}, ...], ...}}}, or from the control operation
{"op": "router", "device": D, "table": T, "action": "add"|"set"|"remove"|
"reset"|"get", "rows": [...]}; changes reach subscribers as notifications.
Clients get all rows (STD_FILTER chooses fields), add, set and remove rows,
and send the package commands 1-4."""

import itertools

from . import consts, m2
from .faults import error_reply
from .types import Field, TypeInfo
from .types_router import ROUTER_TYPE_TABLE

ONE_DEVICE, EVERY_DEVICE = 78, 79
DEVICE_LIST = 15
QENDROVA_FIELD = 0x101F4A

# Table name -> (path after the device, row type).
TABLES = {
    "files": ((72,), "Qendrova File"),
    "packages": ((24, 23), "Qendrova Package"),
    "interfaces": ((20, 0), "Qendrova Interface"),
    "ips": ((20, 1), "Qendrova Ip"),
    "arps": ((20, 8), "Qendrova Arp"),
    "queues": ((20, 9), "Qendrova Simple Queue"),
    "neighbors": ((20, 62), "Qendrova Neighbor"),
    "leases": ((23, 1), "Qendrova Dhcp Lease"),
    "routes": ((44, 1), "Qendrova Route"),
    "registrations": ((88, 1), "Qendrova Wireless Registration"),
}
EVERY_DEVICE_TABLES = ("queues", "registrations")
BY_TAIL = {tail: name for name, (tail, _) in TABLES.items()}

# Package commands: 1 unschedule, 2 uninstall, 3 disable, 4 enable.
PACKAGE_COMMANDS = (1, 2, 3, 4)
DISABLED_FIELD = 0xFE000A


def _build_types():
    out = {}
    for name, _, base, fields in ROUTER_TYPE_TABLE:
        base_info = out.get(base) if base else None
        inherited = list(base_info.fields) if base_info else []
        out[name] = TypeInfo(name, None, base_info, inherited + [Field(*f) for f in fields])
    return out


TYPES = _build_types()
PASS = object()


class RouterTables:
    def __init__(self, server):
        self.server = server
        self.rows = {}        # (device, table) -> {row id: message}
        self.commands = []    # package commands received: (device, command, row id)
        self._ids = itertools.count(0x7000)

    # -- rows ---------------------------------------------------------------
    def row_message(self, device, table, desc):
        t = TYPES[TABLES[table][1]]
        msg = m2.Message()
        fields = dict(desc.get("fields", {}))
        if "name" in desc:
            fields["name"] = desc["name"]
        for fname, value in fields.items():
            f = t.by_name.get(fname)
            if f is None or f.kind is None:
                raise ValueError("%s: no field %r" % (t.name, fname))
            msg.set(f.kind, f.fid, f.from_json(value))
        msg.set_u32(t.by_name["deviceID"].fid, device)
        return msg

    def load(self, data):
        for device, tables in data.get("router", {}).items():
            for table, rows in tables.items():
                if table not in TABLES:
                    raise ValueError("router: unknown table %r" % table)
                self.change(int(device), table, "add", rows, notify=False)

    def table(self, device, table):
        return self.rows.setdefault((device, table), {})

    def change(self, device, table, action, rows=(), notify=True):
        """Add, set (fields merged) or remove rows by id, or reset the table
        to the rows; returns the ids added."""
        if table not in TABLES:
            raise ValueError("router: unknown table %r" % table)
        held = self.table(device, table)
        added, changed, dead = [], [], []
        if action == "reset":
            dead = list(held)
            held.clear()
            action = "add"
        for desc in rows:
            oid = desc.get("id")
            if action == "add":
                if oid is None:
                    oid = next(self._ids)
                held[oid] = self.row_message(device, table, desc)
                added.append(oid)
                changed.append(oid)
            elif action == "set":
                if oid not in held:
                    raise ValueError("router: no row %r" % oid)
                new = self.row_message(device, table, desc)
                held[oid].fields.update(new.fields)
                changed.append(oid)
            elif action == "remove":
                if held.pop(oid, None) is not None:
                    dead.append(oid)
            else:
                raise ValueError("router: unknown action %r" % action)
        if notify:
            self.announce(device, table, changed, dead)
        return added

    def get(self, device, table):
        t = TYPES[TABLES[table][1]]
        out = []
        for oid, msg in self.table(device, table).items():
            fields = {}
            for (kind, fid), value in msg.fields.items():
                f = t.by_key.get((kind, fid))
                if f is not None:
                    fields[f.name] = f.to_json(value)
            out.append({"id": oid, "fields": fields})
        return out

    def message(self, device, table, oid, filter_bits=7):
        t = TYPES[TABLES[table][1]]
        m = m2.Message().set_u32(consts.STD_ID, oid)
        for (kind, fid), value in self.table(device, table)[oid].fields.items():
            f = t.by_key.get((kind, fid))
            if f is not None and not (f.flags & filter_bits & 0x7FFFFFFF):
                continue
            m.fields[(kind, fid)] = value
        return m

    def announce(self, device, table, changed, dead):
        objs = [m2.Message().set_u32(consts.STD_ID, o).set_u32(consts.STD_DEAD, 1) for o in dead]
        objs += [self.message(device, table, o) for o in changed]
        if not objs:
            return
        tail = TABLES[table][0]
        self.server.notify((consts.LISTS, ONE_DEVICE, device) + tail, objs)
        if table in EVERY_DEVICE_TABLES:
            self.server.notify((consts.LISTS, EVERY_DEVICE) + tail, objs)

    # -- requests -----------------------------------------------------------
    def is_router(self, device):
        lst = self.server.store.lists.get(DEVICE_LIST)
        obj = lst.objects.get(device) if lst is not None else None
        return obj is not None and bool(obj.boolean(QENDROVA_FIELD, False))

    def handle(self, conn, msg, path, cmd):
        """The reply to a request on a router path, or PASS for any other path."""
        if len(path) >= 3 and path[:2] == (consts.LISTS, ONE_DEVICE):
            table = BY_TAIL.get(path[3:])
            if table is None or not self.is_router(path[2]):
                return PASS
            return self.request(conn, msg, path, cmd, [path[2]], table)
        if len(path) >= 2 and path[:2] == (consts.LISTS, EVERY_DEVICE):
            table = BY_TAIL.get(path[2:])
            if table not in EVERY_DEVICE_TABLES:
                return error_reply(consts.ERROR_BRKPATH, "unknown path")
            devices = sorted({d for (d, t) in self.rows if t == table})
            return self.request(conn, msg, path, cmd, devices, table)
        return PASS

    def request(self, conn, msg, path, cmd, devices, table):
        server = self.server
        if cmd in (consts.CMD_SUBSCRIBE, consts.CMD_UNSUBSCRIBE):
            return server.on_subscribe(conn, msg, path, cmd)
        if cmd == consts.CMD_GETALL:
            filt = msg.u32(consts.STD_FILTER, 7)
            objs = [self.message(d, table, o, filt) for d in devices for o in self.table(d, table)]
            return server.page(msg, objs)
        if len(devices) != 1:
            return error_reply(consts.ERROR_NOTIMP)
        device = devices[0]
        held = self.table(device, table)
        oid = msg.u32(consts.STD_ID, consts.BADID)
        if cmd == consts.CMD_ADDOBJ:
            oid = next(self._ids)
            held[oid] = self.from_client(device, table, msg)
            self.announce(device, table, [oid], [])
            return m2.Message().set_u32(consts.STD_ID, oid)
        if cmd in (consts.CMD_SETOBJ, consts.CMD_REMOVEOBJ) or (
                table == "packages" and cmd in PACKAGE_COMMANDS):
            if oid not in held:
                return error_reply(consts.ERROR_UNKNOWNID, "unknown row %d" % oid)
        if cmd == consts.CMD_SETOBJ:
            held[oid].fields.update(self.from_client(device, table, msg).fields)
            self.announce(device, table, [oid], [])
            return m2.Message()
        if cmd == consts.CMD_REMOVEOBJ:
            del held[oid]
            self.announce(device, table, [], [oid])
            return m2.Message()
        if table == "packages" and cmd in PACKAGE_COMMANDS:
            self.commands.append((device, cmd, oid))
            row = held[oid]
            if cmd == 4:
                row.set_bool(DISABLED_FIELD, False)
            elif cmd == 3:
                row.set_bool(DISABLED_FIELD, True)
            row.set_u32(TYPES["Qendrova Package"].by_name["scheduled"].fid, {1: 0, 2: 1, 3: 2, 4: 3}[cmd])
            self.announce(device, table, [oid], [])
            return m2.Message()
        return error_reply(consts.ERROR_NOTIMP)

    def from_client(self, device, table, msg):
        """The row fields of a client's add or set: the type's fields only."""
        t = TYPES[TABLES[table][1]]
        row = m2.Message()
        for key, value in msg.fields.items():
            if key in t.by_key:
                row.fields[key] = value
        row.set_u32(t.by_name["deviceID"].fid, device)
        return row


def control(server, req):
    """{"op": "router", "device": D, "table": T, "action": A, "rows": [...]}:
    changes rows with notices ("add", "set", "remove", "reset"), or "get"
    returns them; "commands" returns the package commands received."""
    tables = server.router
    action = req.get("action", "get")
    if action == "commands":
        return {"commands": [list(c) for c in tables.commands]}
    device = int(req.get("device", consts.BADID))
    table = req.get("table")
    if table not in TABLES:
        raise ValueError("router: unknown table %r" % table)
    if action == "get":
        return {"rows": tables.get(device, table)}
    return {"ids": tables.change(device, table, action, req.get("rows", []))}


CONTROL_OPS = {"router": control}
