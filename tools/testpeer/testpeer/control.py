"""Control channel: JSON lines over TCP on 127.0.0.1, one request per line,
one answer per line ({"ok": true, ...} or {"ok": false, "error": text}).

Tests in any language switch faults, change the store (which notifies the
subscribers) and read the traffic log through it."""

import asyncio
import json

from . import consts, services
from .faults import ErrorRule, PageRule, ReplyRule


def _code(value, prefix):
    if value is None or isinstance(value, int):
        return value
    name = value if value.startswith(prefix) else prefix + value
    code = getattr(consts, name, None)
    if not isinstance(code, int):
        raise ValueError("unknown %s name %r" % (prefix, value))
    return code


FAULT_FIELDS = ("split_at", "split_every", "frame_size", "same_proto", "empty_every",
                "long_forms", "silent", "hold_replies", "drop_replies", "delay_ms",
                "omit_last_cursor", "reverse_order", "extra_fields", "copy_bytes", "copy_stall",
                "cycle_cursors")


def handle(server, req):
    op = req.get("op")
    if op == "ping":
        return {"port": server.port}
    if op == "faults":
        for key, value in req.items():
            if key == "op":
                continue
            if key not in FAULT_FIELDS:
                raise ValueError("unknown fault %r" % key)
            if key == "frame_size" and not 1 <= value <= 255:
                raise ValueError("frame_size must be 1..255")
            setattr(server.faults, key, value)
        return {}
    if op == "reset_faults":
        server.faults.reset()
        return {}
    if op == "error":
        server.faults.errors.append(ErrorRule(
            _code(req.get("errno", "ERROR_FAILED"), "ERROR_"), req.get("errstr", ""),
            _code(req.get("cmd"), "CMD_"), req.get("path"), req.get("count", 1)))
        return {}
    if op in ("drop", "hold", "twice"):
        server.faults.reply_rules.append(ReplyRule(
            op, _code(req.get("cmd"), "CMD_"), req.get("path"), req.get("count", 1)))
        return {}
    if op == "after_page" and "table" in req:
        return services.CONTROL_OPS["after_page_table"](server, req)
    if op == "after_page":
        server.faults.page_rules.append(PageRule(
            req["list"], req.get("page", 1), req.get("ops", []), req.get("every", False),
            req.get("rounds", 1), req.get("random", 0), req.get("seed", 1)))
        return {}
    if op == "flood":
        return {"notifications": server.flood(req["list"], req.get("count", 1))}
    if op == "settings":
        server.set_settings(**{k: v for k, v in req.items() if k != "op"})
        return {}
    if op == "add":
        return {"id": server.add_object(req["object"])}
    if op == "set":
        server.set_object(req["id"], req["fields"])
        return {}
    if op == "remove":
        server.remove_object(req["id"])
        return {}
    if op == "move":
        server.move_object(req["id"], req.get("before", consts.BADID))
        return {}
    if op == "get":
        return {"object": server.store.object_json(req["id"])}
    if op == "list":
        lst = server.store.lists.get(req["list"])
        if lst is None:
            raise ValueError("no list %r" % req["list"])
        return {"ids": list(lst.order)}
    if op == "put_file":
        server.put_file(req["path"], req.get("data", {"text": ""}))
        return {}
    if op == "get_file":
        data = server.files.files.get(req["path"])
        return {"hex": None if data is None else data.hex()}
    if op == "rows":
        server.table_rows(req.get("table", 18), req["action"], req.get("rows", []))
        return {}
    if op == "inject":
        n = server.inject(req["what"], req.get("conn"), req.get("variant", "truncated"),
                          req.get("to"), req.get("proto", 2),
                          bytes.fromhex(req.get("hex", "")))
        return {"connections": n}
    if op == "release":
        return {"released": server.release(req.get("conn"))}
    if op == "connections":
        return {"connections": [
            {"id": c.cid, "logged_in": c.logged_in,
             "subscriptions": [[list(p), h] for p, h in sorted(c.subs)]}
            for c in server.connections.values()]}
    if op == "traffic":
        return {"entries": [[e.seq, e.conn, e.direction, e.text]
                            for e in server.traffic.since(req.get("since", 0))]}
    if op in services.CONTROL_OPS:
        return services.CONTROL_OPS[op](server, req)
    raise ValueError("unknown op %r" % op)


async def wait_for_entry(server, req):
    """Answer once the traffic log holds an entry (from `since` on) whose text
    contains `contains` (and of `direction`, when given): tests wait for the
    server to have seen something instead of sleeping.  `timeout` (seconds,
    default 10) only turns a hang into an error answer."""
    since = req.get("since", 0)
    needle = req["contains"]
    direction = req.get("direction")
    loop = asyncio.get_running_loop()
    deadline = loop.time() + req.get("timeout", 10)
    while True:
        for e in server.traffic.since(since):
            if needle in e.text and (direction is None or e.direction == direction):
                return {"entry": [e.seq, e.conn, e.direction, e.text]}
        if loop.time() > deadline:
            raise TimeoutError("no traffic entry contains %r" % needle)
        await asyncio.sleep(0.01)


async def _serve(server, reader, writer):
    try:
        while True:
            line = await reader.readline()
            if not line:
                break
            try:
                req = json.loads(line)
                if not isinstance(req, dict):
                    raise ValueError("request must be a JSON object")
                if req.get("op") == "wait":
                    answer = await wait_for_entry(server, req)
                else:
                    answer = handle(server, req)
                answer["ok"] = True
            except Exception as e:    # every bad request gets an answer, never a crash
                answer = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
            writer.write((json.dumps(answer) + "\n").encode())
            await writer.drain()
    except (ConnectionError, OSError):
        pass
    finally:
        writer.close()


async def start_control(server, host="127.0.0.1", port=0):
    ctl = await asyncio.start_server(lambda r, w: _serve(server, r, w), host, port)
    return ctl, ctl.sockets[0].getsockname()[1]
