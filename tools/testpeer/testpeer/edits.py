"""Edit journal for tests: the object commands clients sent, in the order the
server received them, sent alone or as operations of a transaction, read from
the traffic log.  A test compares it with what a click should have sent."""

from . import consts, m2

EDIT_COMMANDS = (consts.CMD_ADDOBJ, consts.CMD_SETOBJ, consts.CMD_REMOVEOBJ, consts.CMD_MOVEOBJ)


def _edit(server, op, seq, batch):
    """One operation as a JSON record: command name without its prefix ("PASTE"
    for a transaction operation without a command; "COPY" for an operation of a
    transaction ended as a copy, "CUT" for a removal there, which the server
    applies), list, object id, the object named by
    STD_NEXTID (moves and ordered adds, else None), the name carried (or None),
    whether it came in a transaction, the command flag (bool 0x1003EA; None
    when not sent) and the whole decoded text.  Readers match the keys in this
    order: a new key goes after "batch"."""
    path = op.u32s(consts.SYS_TO, [])
    cmd = op.u32(consts.SYS_CMD)
    name = "PASTE" if cmd is None else consts.CMD_NAMES.get(cmd, str(cmd))[len("CMD_"):]
    oid = op.u32(consts.STD_ID)
    nxt = op.u32(consts.STD_NEXTID)
    return {"seq": seq, "cmd": name, "list": path[1] if len(path) == 2 else None,
            "id": oid, "next": nxt, "name": op.string(consts.STD_NAME),
            "batch": batch, "flag": op.boolean(consts.FIELD_COMMAND_FLAG),
            "text": server.describe(op, path)}


def edits(server, req):
    """{"op": "edits", "since": seq}: every object command received from
    traffic entry `since` on, and "next", the sequence number to ask from
    next time.  Transaction parts count with "batch": true."""
    since = req.get("since", 0)
    entries = server.traffic.since(since)
    out = []
    parts = {}      # batch id -> the records of its operations
    copies = set()  # batch ids ended as a copy
    for e in entries:
        msg = e.message
        if e.direction != "in" or msg is None:
            continue
        path = tuple(msg.u32s(consts.SYS_TO, []))
        if len(path) != 2 or path[0] != consts.LISTS:
            continue
        cmd = msg.u32(consts.SYS_CMD)
        bid = msg.u32(consts.FIELD_BATCH_ID)
        if path[1] == consts.ROOT_LIST and cmd == consts.BATCH_PART:
            for block in msg.get(m2.RAW_ARRAY, consts.STD_OBJS, []):
                try:
                    op = m2.Message.decode(block)
                except m2.M2Error:
                    continue
                out.append(_edit(server, op, e.seq, True))
                parts.setdefault(bid, []).append(out[-1])
        elif path[1] == consts.ROOT_LIST and cmd == consts.BATCH_END:
            if msg.boolean(consts.FIELD_BATCH_COPY, False):
                copies.add(bid)
        elif path[1] != consts.ROOT_LIST and cmd in EDIT_COMMANDS:
            out.append(_edit(server, msg, e.seq, False))
    for bid in copies:
        for record in parts.get(bid, []):
            record["cmd"] = "CUT" if record["cmd"] == "REMOVEOBJ" else "COPY"
    return {"edits": out, "next": since + len(entries)}


CONTROL_OPS = {"edits": edits}
