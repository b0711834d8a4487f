"""The simulated monitoring server: sessions over plain or TLS connections.

One asyncio task reads each connection; everything else (decoding, the
store, replies, notifications, faults) runs synchronously inside that read,
so the order of what a client sees follows the order of what it sent.
Outgoing bytes go through one writer task per connection, which is where
writes are split for fault tests.
"""

import asyncio
import itertools
import traceback

from . import consts, m2
from . import blacklists, charts, devicecmds, discovery, history, panels, pasting, router, servicecmds
from . import services, spectral, tooltips
from .connection import DEFAULT_DH, TLS_CIPHERS, Connection, make_tls_context  # noqa: F401
from .faults import (ErrorRule, Faults, ReplyRule, Rule, error_reply,  # noqa: F401
                     malformed_body, with_extra_fields)
from .services import ServiceError
from .store import Store, StoreError
from .traffic import Traffic
from .types import lookup, namer

PAGE_BYTES = 60000       # keeps a get-all reply well under the record limit
# Status fields that the demonstration churn changes.
SVC_DEVICE, SVC_STATUS, SVC_PROBLEM = 0x102EE1, 0x102EED, 0x102EF5
DEV_STATUS, DEV_SERVICES_COUNT, DEV_SERVICES_UP, DEV_SERVICES_DOWN = (
    0x101F5B, 0x101F5C, 0x101F5E, 0x101F60)
EDIT_COMMANDS = (consts.CMD_ADDOBJ, consts.CMD_SETOBJ, consts.CMD_REMOVEOBJ, consts.CMD_MOVEOBJ)



class Batch:
    """A transaction being filled by a client: operations, then the end."""

    def __init__(self, bid):
        self.bid = bid
        self.ops = []
        self.copies = None       # flat object messages still to send to a copy



class Server:
    def __init__(self, store=None, host="127.0.0.1", port=8291, tls=False, dh_file=DEFAULT_DH,
                 user="admin", password="", version="6.43", settings_path="/zorv/",
                 status="running", run_id=1, enabled=True, page_size=100, login_panel=None,
                 traffic_file=None):
        self.store = store if store is not None else Store()
        self.host = host
        self.port = port
        self.tls_context = make_tls_context(dh_file) if tls else None
        self.user = user
        self.password = password
        self.version = version
        self.settings_path = settings_path
        self.status = status
        self.run_id = run_id
        self.enabled = enabled
        self.page_size = page_size
        self.login_panel = login_panel
        self.faults = Faults()
        self.traffic = Traffic(traffic_file)
        self.connections = {}
        self._ids = itertools.count(1)
        self._server = None
        self._tasks = set()
        self.batches = {}
        self._batch_ids = itertools.count(1)
        self.undo_stack = []
        self.redo_stack = []
        self.files = services.FileStore()
        self.tables = {services.OUTAGE_TABLE: services.RowTable(services.OUTAGE_TABLE)}
        self.snmp = services.SnmpAgents()
        self.router = router.RouterTables(self)
        charts.install(self)
        self.history = history.History(self)
        self.history.start_empty()

    # -- life cycle --------------------------------------------------------------
    async def start(self):
        self._server = await asyncio.start_server(self._on_connection, self.host, self.port)
        self.port = self._server.sockets[0].getsockname()[1]
        return self.port

    async def stop(self):
        if self._server is not None:
            self._server.close()
            await self._server.wait_closed()
        for conn in list(self.connections.values()):
            conn.close()
        for task in list(self._tasks):
            await task

    async def _on_connection(self, reader, writer):
        conn = Connection(self, next(self._ids), reader, writer)
        self.connections[conn.cid] = conn
        conn.log("event", "connected from %s:%d" % writer.get_extra_info("peername")[:2])
        task = asyncio.current_task()
        self._tasks.add(task)
        try:
            await conn.run()
        finally:
            self._tasks.discard(task)

    def forget(self, conn):
        self.connections.pop(conn.cid, None)
        services.terminal.close_connection(self, conn)

    # -- requests -------------------------------------------------------------------
    def dispatch(self, conn, msg):
        path = tuple(msg.u32s(consts.SYS_TO, []))
        cmd = msg.u32(consts.SYS_CMD)
        wants_reply = bool(msg.boolean(consts.SYS_REPLYEXP, False))
        rule = self.faults.match_error(cmd, path)
        if rule is not None:
            conn.log("event", "injected error reply")
            if wants_reply:
                self.reply(conn, msg, error_reply(rule.errno, rule.errstr))
            return
        after = []
        try:
            reply = self.handle(conn, msg, path, cmd, after)
        except StoreError as e:
            reply = error_reply(e.errno, e.text)
            after = []
        except Exception as e:    # a fault of this server must not end the session
            conn.log("event", "internal error: %s" % "".join(
                traceback.format_exception_only(type(e), e)).strip())
            reply = error_reply(consts.ERROR_FAILED, "internal error")
            after = []
        if wants_reply and reply is not None:
            self.reply(conn, msg, reply)
        for action in after:
            action()

    def describe(self, msg, path):
        """Traffic-log text of a message about `path`: object fields by name,
        and the login password masked."""
        path = tuple(path)
        t = None
        if len(path) == 2 and path[0] == consts.LISTS:
            lst = self.store.lists.get(path[1])
            t = lst.elem_type if lst is not None else (
                lookup("Object List") if path[1] == consts.ROOT_LIST else None)
        if path == consts.LOGIN_PATH and msg.has(m2.STRING, consts.LOGIN_PASSWORD):
            msg = msg.copy().set_string(consts.LOGIN_PASSWORD, "***")
        msg = services.terminal.mask_secrets(msg, path)
        msg = services.snmpwalk.mask_secrets(msg, path)
        msg = servicecmds.mask_secrets(msg, path)
        return m2.text(msg, namer(t) if t is not None else None)

    def reply(self, conn, request, reply):
        path = request.u32s(consts.SYS_TO, [])
        reply.set_u32(consts.SYS_TYPE, consts.TYPE_REPLY)
        if request.has(m2.U32, consts.SYS_REQID):
            reply.set_u32(consts.SYS_REQID, request.u32(consts.SYS_REQID))
        if not reply.has(m2.U32, consts.SYS_STATUS):
            reply.set_u32(consts.SYS_STATUS, consts.STATUS_OK)
        f = self.faults
        rule = f.match_reply(request.u32(consts.SYS_CMD), path)
        if f.drop_replies > 0 or (rule is not None and rule.action == "drop"):
            if rule is None:
                f.drop_replies -= 1
            conn.log("event", "dropped reply: " + self.describe(reply, path), reply)
            return
        if rule is not None and rule.action == "twice":
            conn.send(reply.copy(), path)
            conn.log("event", "reply sent twice")
            conn.send(reply, path)
            return
        if f.hold_replies or rule is not None:
            conn.held.append((reply, path))
            conn.log("event", "held reply: " + self.describe(reply, path), reply)
            return
        if f.delay_ms:
            asyncio.get_event_loop().call_later(f.delay_ms / 1000.0, conn.send, reply, path)
            return
        conn.send(reply, path)

    def handle(self, conn, msg, path, cmd, after):
        if path == consts.LOGIN_PATH:
            return self.on_login(conn, msg, cmd)
        if not conn.logged_in:
            return error_reply(consts.ERROR_NOTALLOWED, "not logged in")
        if path == consts.VERSION_PATH:
            if cmd != consts.CMD_GET:
                return error_reply(consts.ERROR_NOTIMP)
            return m2.Message().set_string(consts.VERSION_FIELD, self.version)
        if path == consts.SETTINGS_PATH:
            if cmd in (consts.CMD_SUBSCRIBE, consts.CMD_UNSUBSCRIBE):
                return self.on_subscribe(conn, msg, path, cmd)
            if cmd == consts.CMD_GET:
                return self.settings_message()
            return error_reply(consts.ERROR_NOTIMP)
        relayed = self.router.handle(conn, msg, path, cmd)
        if relayed is not router.PASS:
            return relayed
        try:
            if spectral.spectral_path(self.store, path) is not None:
                return spectral.handle(self, conn, path, cmd, msg)
            relayed = services.terminal.handle(self, conn, path, cmd, msg)
            if relayed is not services.terminal.NOT_MINE:
                return relayed
            job = services.jobs.handle(self, path, cmd, msg)
            if job is not None:
                return job
            probed = services.probe.handle(self, path, cmd, msg)
            if probed is not None:
                return probed
            walked = services.snmpwalk.handle(self, path, cmd, msg)
            if walked is not None:
                return walked
            path = services.through_agent(self.store, path)
            if path == services.FILES_PATH:
                return self.files.request(cmd, msg)
            if path == services.RESOLVER_PATH and cmd == 4:
                return services.resolve(self.store, msg)
            if path == services.OBJECT_NAME_PATH and cmd == 3:
                return services.object_name(self.store, msg)
            if path == services.SNMP_PATH:
                return self.snmp.get(self.store, msg)
            if path == tooltips.TOOLTIP_PATH and cmd == tooltips.CMD_EXPAND:
                return tooltips.expand(self, msg)
        except ServiceError as e:
            return error_reply(e.errno, e.text)
        if path == blacklists.PATH:
            return blacklists.handle(self, conn, msg, cmd)
        if len(path) == 2 and path[0] == consts.LISTS:
            if path[1] == consts.ROOT_LIST:
                return self.on_root(conn, msg, path, cmd, after)
            if path[1] in charts.CHART_TABLES:
                return charts.handle(self, conn, msg, path[1], cmd)
            if path[1] in self.tables:
                if cmd in (consts.CMD_SUBSCRIBE, consts.CMD_UNSUBSCRIBE):
                    return self.on_subscribe(conn, msg, path, cmd)
                if cmd == consts.CMD_GETALL:
                    return self.tables[path[1]].fetch(msg)
                if path[1] == services.OUTAGE_TABLE and cmd == services.CMD_REMOVE_RESOLVED:
                    return services.remove_resolved(self, msg)
                return error_reply(consts.ERROR_NOTIMP)
            lst = self.store.lists.get(path[1]) or self.store.collection_list(path[1])
            if lst is not None and cmd == services.snmpwalk.POLL_CMD and services.snmpwalk.is_row_list(lst):
                return services.snmpwalk.poll_table(self, lst, msg, after)
            if lst is not None:
                return self.on_list(conn, msg, path, cmd, lst, after)
        return error_reply(consts.ERROR_BRKPATH, "unknown path")

    def on_login(self, conn, msg, cmd):
        if cmd != consts.LOGIN_CMD:
            return error_reply(consts.ERROR_NOTIMP)
        user = msg.string(consts.LOGIN_USER, "")
        password = msg.string(consts.LOGIN_PASSWORD, "")
        if user != self.user or password != self.password:
            conn.logged_in = False
            conn.log("event", "login refused for %r" % user)
            return error_reply(consts.ERROR_NOTALLOWED, "invalid user name or password")
        conn.logged_in = True
        conn.user = user
        conn.log("event", "logged in as %r" % user)
        return m2.Message()

    def on_subscribe(self, conn, msg, path, cmd):
        handler = (msg.u32s(consts.SYS_FROM) or [None])[0]
        if handler is None:
            return error_reply(consts.ERROR_MISSING, "no SYS_FROM")
        if cmd == consts.CMD_SUBSCRIBE:
            conn.subs.add((path, handler))
        else:
            conn.subs.discard((path, handler))
        return m2.Message()

    def on_root(self, conn, msg, path, cmd, after):
        if cmd in (consts.CMD_SUBSCRIBE, consts.CMD_UNSUBSCRIBE):
            return self.on_subscribe(conn, msg, path, cmd)
        if cmd == consts.CMD_GETALL:
            objs = self.store.root_objects()
            single = msg.u32(consts.STD_ID, consts.BADID)
            if single != consts.BADID:
                objs = [o for o in objs if o.u32(consts.STD_ID) == single]
            return self.page(msg, objs)
        if cmd in (consts.UNDO_CMD, consts.REDO_CMD):
            return self.on_undo(cmd == consts.REDO_CMD, after)
        if cmd in (consts.BATCH_BEGIN, consts.BATCH_PART, consts.BATCH_END):
            return self.on_batch(conn, msg, cmd, after)
        return error_reply(consts.ERROR_NOTIMP)

    def on_list(self, conn, msg, path, cmd, lst, after):
        store = self.store
        if cmd in (consts.CMD_SUBSCRIBE, consts.CMD_UNSUBSCRIBE):
            return self.on_subscribe(conn, msg, path, cmd)
        filt = msg.u32(consts.STD_FILTER, 7)
        if cmd == consts.CMD_GETALL:
            single = msg.u32(consts.STD_ID, consts.BADID)
            if single != consts.BADID:
                ids = [single] if single in lst.objects else []
            else:
                ids = list(lst.order)
            reply = self.page(msg, _LazyObjects(lambda i: store.object_message(lst, i, filt), ids))
            for rule in self.faults.page_rules:
                if rule.due(lst.list_id):
                    after.append(lambda rule=rule: self.run_page_rule(rule, lst))
            return reply
        if cmd == consts.CMD_GETOBJ:
            oid = msg.u32(consts.STD_ID, consts.BADID)
            if oid not in lst.objects:
                return error_reply(consts.ERROR_UNKNOWNID)
            return store.object_message(lst, oid, filt)
        if cmd in EDIT_COMMANDS and (not msg.boolean(consts.FIELD_COMMAND_FLAG, True) or
                                     panels.view_only(store, lst, cmd, msg)):
            reply, changed, dead = self.apply_kept(lst, cmd, msg)
            after.append(lambda: self.announce(lst, changed, dead))
            return reply
        if cmd in EDIT_COMMANDS:
            before = store.snapshot()
            text = history.describe(store, cmd, lst, msg.u32(consts.STD_ID, consts.BADID))
            reply, changed, dead = self.edit(lst, cmd, msg)
            if cmd == consts.CMD_ADDOBJ:
                text = history.describe(store, cmd, lst, reply.u32(consts.STD_ID))
            self.remember(before, text)
            after.append(lambda: self.announce(lst, changed, dead))
            return reply
        if cmd == consts.PANEL_LOGIN_CMD and lst.list_id == consts.PANEL_LIST:
            return m2.Message().set_u32(consts.FIELD_LOGIN_PANEL, panels.login_panel(self, lst))
        if cmd in panels.COMMANDS and lst.list_id == consts.PANEL_LIST:
            return panels.command(self, msg, cmd, lst, after)
        if cmd == discovery.DISCOVER_CMD and lst.list_id == discovery.MAP_LIST:
            return discovery.command(self, msg, lst, after)
        handled, reply = servicecmds.handle(self, conn, msg, cmd, lst)
        if handled:
            return reply
        handled = devicecmds.handle(self, lst, cmd, msg, after)
        if handled is not None:
            return handled
        return error_reply(consts.ERROR_NOTIMP)

    def edit(self, lst, cmd, msg):
        """Apply one object command to the store.  Returns the reply and the
        ids to announce (changed ones in announcement order, dead ones)."""
        store = self.store
        if cmd == consts.CMD_ADDOBJ:
            before = msg.u32(consts.STD_NEXTID, consts.BADID) if lst.ordered else consts.BADID
            oid, changed = store.add(lst.list_id, msg, before=before)
            return m2.Message().set_u32(consts.STD_ID, oid), changed, []
        oid = msg.u32(consts.STD_ID, consts.BADID)
        if oid not in lst.objects:
            raise StoreError(consts.ERROR_UNKNOWNID, "unknown object id %d" % oid)
        if cmd == consts.CMD_SETOBJ:
            store.set(oid, msg)
            return m2.Message(), [oid], []
        if cmd == consts.CMD_REMOVEOBJ:
            _, changed = store.remove(oid)
            return m2.Message(), changed, [oid]
        _, changed = store.move(oid, msg.u32(consts.STD_NEXTID, consts.BADID))
        return m2.Message(), changed, []

    def remember(self, snapshot, text):
        """Keep the state before an edit for undo; a new edit ends redo. The
        history list names the edit."""
        self.undo_stack.append(snapshot)
        del self.undo_stack[:-history.depth(self.store)]
        self.redo_stack.clear()
        self.history.record(text)

    def apply_kept(self, lst, cmd, msg):
        """An object command that is no undo step: a write with the command flag
        off, or one that changes only how a panel shows (panels.view_only).  It
        is applied, named in no history action, and carried into every state
        that an undo or redo goes back to, so that taking back another step
        leaves it in place.  Without the carrying, undoing an earlier edit
        took back a device added or removed since, and a set carrying the whole
        object wrote its current fields into the older states, so that the
        earlier edit could no longer be undone."""
        oid = msg.u32(consts.STD_ID, consts.BADID)
        fields = self.store.changed_fields(oid, msg) if cmd == consts.CMD_SETOBJ else None
        reply, changed, dead = self.edit(lst, cmd, msg)
        if cmd == consts.CMD_ADDOBJ:
            oid = reply.u32(consts.STD_ID)
        for snap in self.undo_stack + self.redo_stack:
            self.store.keep_in_snapshot(snap, lst.list_id, cmd, oid, fields)
        return reply, changed, dead

    def announce_changes(self, snapshot):
        for lid, (dead, changed) in self.store.changes_since(snapshot).items():
            self.announce(self.store.lists[lid], changed, dead)

    # -- transactions, undo and redo on the root path ---------------------------
    def on_batch(self, conn, msg, cmd, after):
        if cmd == consts.BATCH_BEGIN:
            bid = next(self._batch_ids)
            self.batches[bid] = Batch(bid)
            return m2.Message().set_u32(consts.FIELD_BATCH_ID, bid)
        bid = msg.u32(consts.FIELD_BATCH_ID, consts.BADID)
        batch = self.batches.get(bid)
        if batch is None:
            return error_reply(consts.ERROR_UNKNOWNID, "unknown batch id")
        if cmd == consts.BATCH_PART:
            for block in msg.get(m2.RAW_ARRAY, consts.STD_OBJS, []):
                try:
                    batch.ops.append(m2.Message.decode(block))
                except m2.M2Error as e:
                    del self.batches[bid]
                    return error_reply(consts.ERROR_FAILED, "malformed operation: %s" % e)
            return m2.Message().set_u32(consts.FIELD_BATCH_ID, bid)
        if msg.boolean(consts.FIELD_BATCH_COPY, False):
            return self.copy_step(batch, after)
        del self.batches[bid]
        paste = bool(msg.boolean(consts.FIELD_BATCH_PASTE, False))
        before = self.store.snapshot()
        try:
            if paste:
                pasting.apply(self, batch.ops, msg.u32(consts.FIELD_PASTE_TARGET, consts.BADID))
            else:
                for op in batch.ops:
                    self.apply_operation(op, paste)
        except StoreError:
            # All or nothing: a failed operation undoes the ones before it.
            self.store.restore(before)
            raise
        self.remember(before, msg.string(consts.STD_DESCR, "") or
                      "Transaction of %d operations" % len(batch.ops))
        after.append(lambda: self.announce_changes(before))
        conn.log("event", "batch %d: %d operations, %r" % (
            bid, len(batch.ops), msg.string(consts.STD_DESCR, "")))
        return m2.Message().set_u32(consts.FIELD_BATCH_ID, bid)

    def apply_operation(self, op, paste):
        path = tuple(op.u32s(consts.SYS_TO, []))
        lst = self.store.lists.get(path[1]) if len(path) == 2 and path[0] == consts.LISTS else None
        if lst is None:
            raise StoreError(consts.ERROR_BRKPATH, "operation on unknown path %r" % (path,))
        cmd = op.u32(consts.SYS_CMD)
        if cmd is None and paste:
            cmd = consts.CMD_ADDOBJ
        if cmd not in EDIT_COMMANDS:
            raise StoreError(consts.ERROR_NOTIMP, "operation without an object command")
        return self.edit(lst, cmd, op)[0]

    def copy_step(self, batch, after):
        """One reply of a copy: the copied objects as flat messages addressed
        to their list, as many as fit; FIELD_BATCH_DONE on the last one.
        Removal operations in a copy batch (a cut) are applied at the start."""
        if batch.copies is None:
            batch.copies = []
            for op in batch.ops:
                lst, _ = self.store.find(op.u32(consts.STD_ID, consts.BADID))
                if lst is None:
                    continue
                m = self.store.object_message(lst, op.u32(consts.STD_ID), 5)
                m.set_u32s(consts.SYS_TO, [consts.LISTS, lst.list_id])
                batch.copies.append(m.encode())
            cut = [op for op in batch.ops if op.u32(consts.SYS_CMD) == consts.CMD_REMOVEOBJ]
            if cut:
                before = self.store.snapshot()
                try:
                    for op in cut:
                        self.apply_operation(op, False)
                except StoreError:
                    self.store.restore(before)
                    del self.batches[batch.bid]
                    raise
                self.remember(before, "Cut of %d objects" % len(cut))
                after.append(lambda: self.announce_changes(before))
        out, size = [], 0
        limit = self.faults.copy_bytes or PAGE_BYTES
        if self.faults.copy_stall:
            return m2.Message().set(m2.RAW_ARRAY, consts.STD_OBJS, []).set_u32(
                consts.FIELD_BATCH_ID, batch.bid).set_bool(consts.FIELD_BATCH_DONE, False)
        while batch.copies and (not out or size + len(batch.copies[0]) + 2 <= limit):
            block = batch.copies.pop(0)
            out.append(block)
            size += len(block) + 2
        reply = m2.Message().set(m2.RAW_ARRAY, consts.STD_OBJS, out)
        reply.set_u32(consts.FIELD_BATCH_ID, batch.bid)
        reply.set_bool(consts.FIELD_BATCH_DONE, not batch.copies)
        if not batch.copies:
            del self.batches[batch.bid]
        return reply

    def on_undo(self, redo, after):
        source, target = (self.redo_stack, self.undo_stack) if redo else \
            (self.undo_stack, self.redo_stack)
        if not source:
            return error_reply(consts.ERROR_FAILED, "nothing to %s" % ("redo" if redo else "undo"))
        now = self.store.snapshot()
        target.append(now)
        self.store.restore(source.pop())
        # No object may name one that the step took away (changes_since announces the cleared
        # references with the rest).
        self.store.clear_references(set(self.store_ids(now)) - set(self.store.where))
        if redo:
            self.history.redone()
        else:
            self.history.undone()
        after.append(lambda: self.announce_changes(now))
        return m2.Message()

    @staticmethod
    def store_ids(snap):
        """The ids of the objects a snapshot holds."""
        return (o for order, _ in snap["lists"].values() for o in order)

    def page(self, msg, objs):
        if self.faults.reverse_order:
            objs = list(reversed(objs))
        if self.faults.extra_fields:
            objs = [with_extra_fields(o) for o in objs]
        return self._page(msg, objs)

    def run_page_rule(self, rule, lst):
        """The changes of a page rule, made after the page's reply went out."""
        from . import control
        for op in rule.ops:
            control.handle(self, op)
        for _ in range(rule.random):
            self.random_change(rule.rng, lst)

    def random_change(self, rng, lst):
        """One removal, addition or (ordered lists) move in the list, announced.
        Kept out of the undo history: a snapshot of thousands of objects per
        change would make long streams of changes slow."""
        kinds = ["remove", "add"] + (["move", "move"] if lst.ordered else [])
        kind = rng.choice(kinds) if lst.order else "add"
        if kind == "remove":
            oid = rng.choice(lst.order)
            _, changed = self.store.remove(oid)
            self.announce(lst, changed, dead=[oid])
        elif kind == "move":
            oid = rng.choice(lst.order)
            before = rng.choice(lst.order + [consts.BADID])
            if before != oid:
                _, changed = self.store.move(oid, before)
                self.announce(lst, changed)
        else:
            before = rng.choice(lst.order + [consts.BADID])
            fields = m2.Message().set_string(consts.STD_NAME, "added %d" % rng.randrange(1 << 30))
            _, changed = self.store.add(lst.list_id, fields, before=before)
            self.announce(lst, changed)

    def flood(self, list_id, count):
        """Announces every object of a list `count` times, unchanged: a storm
        of notifications for subscribers to survive."""
        lst = self.store.lists.get(list_id)
        if lst is None:
            raise ValueError("no list %r" % list_id)
        for _ in range(count):
            self.announce(lst, list(lst.order))
        return count

    def _page(self, msg, objs):
        """One get-all page from the cursor on; the cursor is the index of the
        next object, and the last page names 0xFFFFFFFF (or nothing)."""
        cursor = msg.u32(consts.STD_GETALLID, consts.BADID)
        if self.faults.cycle_cursors:
            # Cursors that never end: the first page, then empty pages naming 2, 1, 2...
            first = cursor == consts.BADID
            reply = m2.Message().set_msgs(consts.STD_OBJS, objs[:self.page_size] if first else [])
            return reply.set_u32(consts.STD_GETALLID, 1 if first or cursor == 2 else 2)
        start = 0 if cursor == consts.BADID else cursor
        out, size, i = [], 0, start
        while i < len(objs) and len(out) < self.page_size:
            n = len(objs[i].encode()) + 2
            if out and size + n > PAGE_BYTES:
                break
            out.append(objs[i])
            size += n
            i += 1
        reply = m2.Message().set_msgs(consts.STD_OBJS, out)
        if i < len(objs):
            reply.set_u32(consts.STD_GETALLID, i)
        elif not self.faults.omit_last_cursor:
            reply.set_u32(consts.STD_GETALLID, consts.BADID)
        return reply

    # -- notifications ----------------------------------------------------------
    def settings_message(self):
        m = m2.Message()
        m.set_bool(consts.SETTINGS_ENABLED, self.enabled)
        m.set_string(consts.SETTINGS_DIR, self.settings_path)
        m.set_string(consts.SETTINGS_STATUS, self.status)
        m.set_u32(consts.SETTINGS_RUNID, self.run_id)
        return m

    def subscribers(self, path):
        for conn in list(self.connections.values()):
            for spath, handler in sorted(conn.subs):
                if spath == path:
                    yield conn, handler

    def notify(self, path, objs):
        """Send objects to every subscriber of a list path, split into several
        notifications when one would not fit a record."""
        chunks, cur, size = [], [], 0
        for o in objs:
            n = len(o.encode()) + 2
            if cur and size + n > PAGE_BYTES:
                chunks.append(cur)
                cur, size = [], 0
            cur.append(o)
            size += n
        if cur:
            chunks.append(cur)
        for conn, handler in self.subscribers(path):
            for chunk in chunks:
                m = m2.Message()
                m.set_u32s(consts.SYS_TO, [handler])
                m.set_u32(consts.SYS_CMD, consts.CMD_NOTIFY)
                m.set_msgs(consts.STD_OBJS, chunk)
                conn.send(m, path)

    def announce(self, lst, changed, dead=()):
        objs = [self.store.dead_message(o) for o in dead]
        objs += [self.store.object_message(lst, o) for o in changed if o in lst.objects]
        if objs:
            self.notify((consts.LISTS, lst.list_id), objs)

    def notify_settings(self):
        for conn, handler in self.subscribers(consts.SETTINGS_PATH):
            m = self.settings_message()
            m.set_u32s(consts.SYS_TO, [handler])
            m.set_u32(consts.SYS_CMD, consts.CMD_NOTIFY)
            conn.send(m)

    # -- control operations (called on the server's loop) -------------------------
    def set_settings(self, **kw):
        for key in ("run_id", "status", "enabled", "settings_path", "version",
                    "user", "password", "page_size", "login_panel"):
            if key in kw:
                setattr(self, key, kw.pop(key))
        if kw:
            raise ValueError("unknown settings: %s" % ", ".join(sorted(kw)))
        self.notify_settings()

    def add_object(self, desc):
        t = lookup(desc.get("type", ""))
        if t is None or t.type_id is None:
            raise ValueError("unknown type %r" % desc.get("type"))
        list_id = desc.get("list", t.type_id)
        lst = self.store.lists.get(list_id) or self.store.add_list(list_id, t)
        fields = self.store.fields_from_json(t, desc)
        before = desc.get("before", consts.BADID)
        snap = self.store.snapshot()
        oid, changed = self.store.add(list_id, fields, oid=desc.get("id"), before=before)
        self.remember(snap, history.describe(self.store, consts.CMD_ADDOBJ, lst, oid))
        self.announce(lst, changed)
        return oid

    def set_object(self, oid, fields_json):
        lst, obj = self.store.find(oid)
        if lst is None:
            raise ValueError("unknown object %d" % oid)
        fields = self.store.fields_from_json(lst.elem_type, fields_json)
        self.remember(self.store.snapshot(),
                      history.describe(self.store, consts.CMD_SETOBJ, lst, oid))
        self.store.set(oid, fields)
        self.announce(lst, [oid])

    def remove_object(self, oid):
        snap = self.store.snapshot()
        lst, _ = self.store.find(oid)
        text = history.describe(self.store, consts.CMD_REMOVEOBJ, lst, oid)
        lst, changed = self.store.remove(oid)
        self.remember(snap, text)
        self.announce(lst, changed, dead=[oid])

    def move_object(self, oid, before):
        snap = self.store.snapshot()
        lst, changed = self.store.move(oid, before)
        self.remember(snap, history.describe(self.store, consts.CMD_MOVEOBJ, lst, oid))
        self.announce(lst, changed)

    def load_services(self, data):
        """Files and table rows of a store file: {"files": {path: {"text": ..}
        or {"hex": ..}}, "tables": {"18": [[six columns], ...]}}."""
        blacklists.load(self, data)
        discovery.load(self, data)
        servicecmds.load(self, data)
        for path, desc in data.get("files", {}).items():
            self.files.files[path] = _file_bytes(desc)
        self.snmp.load(data.get("snmp", {}))
        services.snmpwalk.load(self, data)
        tooltips.load(self, data)
        devicecmds.load(self, data)
        self.router.load(data)
        taken = charts.load_tables(self, data.get("tables", {}))
        for table, rows in data.get("tables", {}).items():
            if table in taken:
                continue
            t = self.tables.setdefault(int(table), services.RowTable(int(table)))
            t.rows = [_row_bytes(r, t.row_size) for r in rows]

    def put_file(self, path, desc):
        self.files.files[path] = _file_bytes(desc)

    def table_rows(self, table, action, rows=()):
        """Change a row table and notify its subscribers: add, change and
        remove (rows matched on their first and fourth columns), or reset."""
        t = self.tables.setdefault(table, services.RowTable(table))
        rows = [_row_bytes(r, t.row_size) for r in rows]
        key = lambda r: (r[0:4], r[12:16])  # noqa: E731
        if action == "add":
            t.rows += rows
            cmd = consts.CMD_ADDOBJ
        elif action in ("change", "remove"):
            for r in rows:
                for i, old in enumerate(t.rows):
                    if key(old) == key(r):
                        if action == "change":
                            t.rows[i] = r
                        else:
                            del t.rows[i]
                        break
            cmd = consts.CMD_SETOBJ if action == "change" else consts.CMD_REMOVEOBJ
        elif action == "reset":
            t.rows = []
            cmd, rows = services.DB_RESET, []
        else:
            raise ValueError("unknown row action %r" % action)
        for conn, handler in self.subscribers((consts.LISTS, table)):
            m = m2.Message().set_u32s(consts.SYS_TO, [handler]).set_u32(consts.SYS_CMD, cmd)
            m.set(m2.RAW, services.FIELD_DB_ROWS, b"".join(rows))
            conn.send(m)

    def churn_step(self, rng):
        """Demonstrations: one service goes down or comes back up, and its
        device's counters and status follow; subscribers hear both."""
        services_list = self.store.lists.get(17)
        devices = self.store.lists.get(15)
        if not services_list or not services_list.order or devices is None:
            return None
        sid = rng.choice(services_list.order)
        svc = services_list.objects[sid]
        down = svc.u32(SVC_STATUS, 1) != 2
        svc.set_u32(SVC_STATUS, 2 if down else 1)
        svc.set_string(SVC_PROBLEM, "no answer" if down else "")
        announce = [(services_list, sid)]
        dev_id = svc.u32(SVC_DEVICE, consts.BADID)
        if dev_id in devices.objects:
            mine = [services_list.objects[o] for o in services_list.order
                    if services_list.objects[o].u32(SVC_DEVICE) == dev_id]
            n_down = sum(1 for o in mine if o.u32(SVC_STATUS) == 2)
            dev = devices.objects[dev_id]
            dev.set_u32(DEV_SERVICES_COUNT, len(mine))
            dev.set_u32(DEV_SERVICES_UP, len(mine) - n_down)
            dev.set_u32(DEV_SERVICES_DOWN, n_down)
            dev.set_u32(DEV_STATUS, 1 if n_down == 0 else 3 if n_down == len(mine) else 2)
            announce.append((devices, dev_id))
        for lst, oid in announce:
            self.announce(lst, [oid])
        return sid

    def targets(self, conn_id=None):
        if conn_id is None:
            return list(self.connections.values())
        conn = self.connections.get(conn_id)
        return [conn] if conn is not None else []

    def inject(self, what, conn_id=None, variant="truncated", to=None, proto=2, data=b""):
        """Send something a client must survive to one or all connections."""
        conns = self.targets(conn_id)
        for conn in conns:
            if what == "malformed":
                conn.send_record_body(malformed_body(variant, to), "malformed record (%s)" % variant)
            elif what == "foreign":
                conn.log("out", "foreign frame proto:%d, len:%d" % (proto, len(data)))
                conn.write_raw(bytes((len(data), proto)) + data)
            elif what == "record":
                conn.send_record_body(data, "raw record: " + data.hex())
            elif what == "bytes":
                conn.log("out", "raw bytes: " + data.hex())
                conn.write_raw(data)
            elif what == "close":
                conn.close()
            else:
                raise ValueError("unknown injection %r" % what)
        return len(conns)

    def release(self, conn_id=None):
        return sum(c.release_held() for c in self.targets(conn_id))


class _LazyObjects:
    """The object messages of a list of ids, made only when asked for: a page
    of a long list needs its own objects, not every object of the list."""

    def __init__(self, make, ids):
        self._make = make
        self._ids = ids

    def __len__(self):
        return len(self._ids)

    def __getitem__(self, i):
        if isinstance(i, slice):
            return [self._make(o) for o in self._ids[i]]
        return self._make(self._ids[i])

    def __iter__(self):
        return (self._make(o) for o in self._ids)

    def __reversed__(self):
        return (self._make(o) for o in reversed(self._ids))


def _file_bytes(desc):
    if isinstance(desc, str):
        return desc.encode()
    if "text" in desc:
        return desc["text"].encode()
    return bytes.fromhex(desc["hex"])


def _row_bytes(row, size):
    if isinstance(row, str):
        data = bytes.fromhex(row)
    elif size == services.OUTAGE_ROW:
        data = services.outage_row(*row)
    else:
        raise ValueError("rows of this table are given as hex text")
    if len(data) != size:
        raise ValueError("a row of this table has %d bytes" % size)
    return data
