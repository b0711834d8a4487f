"""Commands on the device list and the MAC mapping list.

Device list (the list of "Device", [103, 15]), each with STD_ID the device:
3 reprobe (the status follows the services), 4 ack (down services become
acknowledged), 5 unack (acknowledged services are down again), 9 reboot
(qenStatus "rebooting", back to what it was after `reboot_ms`), 10 reconnect
(qenConnected off, on again after `reboot_ms`) and 8 upgrade (0x100405 the
version's name, 0x100404 force: qenUpgradeStatus "upgrading", then qenVersion
the version after `reboot_ms`; the store's "upgrade_error" text instead ends
the upgrade with that text as its status).  Mac Mapping list: 30 adds the
store's "mac_refresh" mappings and announces them.

Control: {"op": "device_commands", "reboot_ms": N, "upgrade_error": T or
null, "mac_refresh": [{"fields": {...}}, ...]} sets the behaviour.
"""

import asyncio

from . import consts

CMD_REPROBE, CMD_ACK, CMD_UNACK, CMD_UPGRADE, CMD_REBOOT, CMD_RECONNECT = 3, 4, 5, 8, 9, 10
CMD_MAC_REFRESH = 30
FIELD_UPGRADE_VERSION = 0x100405
FIELD_UPGRADE_FORCE = 0x100404

# Service statuses and the device statuses they make.
S_UNKNOWN, S_UP, S_DOWN, S_ACKED, S_UNSTABLE = 0, 1, 2, 3, 4
D_UNKNOWN, D_UP, D_PARTIAL, D_DOWN, D_ACKED = 0, 1, 2, 3, 4


def _state(server):
    if not hasattr(server, "device_commands"):
        server.device_commands = {"reboot_ms": 200, "upgrade_error": None, "mac_refresh": []}
    return server.device_commands


def load(server, data):
    state = _state(server)
    if "upgrade_error" in data:
        state["upgrade_error"] = data["upgrade_error"]
    if "mac_refresh" in data:
        state["mac_refresh"] = list(data["mac_refresh"])


def control_device_commands(server, req):
    state = _state(server)
    for key in ("reboot_ms", "upgrade_error", "mac_refresh"):
        if key in req:
            state[key] = req[key]
    return {}


CONTROL_OPS = {"device_commands": control_device_commands}


def _set(server, lst, oid, fields):
    """Sets the fields and announces the object, when that changes anything."""
    if oid not in lst.objects:
        return
    now = server.store.object_json(oid)["fields"]
    # The store leaves out fields at their defaults (0, "", false, []).
    if all(now.get(name) == value or (name not in now and not value) for name, value in fields.items()):
        return
    server.store.set(oid, server.store.fields_from_json(lst.elem_type, {"fields": fields}))
    server.announce(lst, [oid])


def _later(server, fn):
    delay = _state(server)["reboot_ms"] / 1000.0
    try:
        loop = asyncio.get_running_loop()
    except RuntimeError:
        fn()
        return
    loop.call_later(delay, fn)


def _services_of(server, oid):
    out = []
    for lst in server.store.lists.values():
        if lst.elem_type.name != "Service" or lst.elem_type.type_id != lst.list_id:
            continue
        for sid in lst.order:
            o = server.store.object_json(sid)
            if o["fields"].get("deviceID") == oid:
                out.append((lst, sid, o["fields"].get("status", S_UNKNOWN)))
    return out


def _follow_services(server, lst, oid, change=None):
    """Apply `change` (old status -> new status) to the device's services,
    then set the device's counts and status from them."""
    counts = {S_UNKNOWN: 0, S_UP: 0, S_DOWN: 0, S_ACKED: 0, S_UNSTABLE: 0}
    for slst, sid, status in _services_of(server, oid):
        if change and status in change:
            status = change[status]
            _set(server, slst, sid, {"status": status})
        counts[status if status in counts else S_UNKNOWN] += 1
    total = sum(counts.values())
    if total == 0:
        status = D_UNKNOWN
    elif counts[S_DOWN] == total:
        status = D_DOWN
    elif counts[S_DOWN]:
        status = D_PARTIAL
    elif counts[S_ACKED]:
        status = D_ACKED
    elif counts[S_UP] + counts[S_UNSTABLE]:
        status = D_UP
    else:
        status = D_UNKNOWN
    _set(server, lst, oid, {
        "status": status, "servicesCount": total, "servicesUnknown": counts[S_UNKNOWN],
        "servicesUp": counts[S_UP], "servicesDown": counts[S_DOWN],
        "servicesAcked": counts[S_ACKED], "servicesUnstable": counts[S_UNSTABLE]})


def handle(server, lst, cmd, msg, after):
    """The reply of a device or MAC mapping list command, or None when the
    command is not one of these."""
    from .faults import error_reply
    from . import m2
    name = lst.elem_type.name
    if name == "Mac Mapping" and cmd == CMD_MAC_REFRESH:
        for desc in _state(server)["mac_refresh"]:
            fields = server.store.fields_from_json(lst.elem_type, desc)
            _, changed = server.store.add(lst.list_id, fields)
            after.append(lambda changed=changed: server.announce(lst, changed))
        return m2.Message()
    if name != "Device" or cmd not in (CMD_REPROBE, CMD_ACK, CMD_UNACK, CMD_UPGRADE, CMD_REBOOT,
                                       CMD_RECONNECT):
        return None
    oid = msg.u32(consts.STD_ID, consts.BADID)
    if oid not in lst.objects:
        return error_reply(consts.ERROR_UNKNOWNID, "unknown device %d" % oid)
    fields = server.store.object_json(oid)["fields"]
    if cmd == CMD_REPROBE:
        after.append(lambda: _follow_services(server, lst, oid))
    elif cmd == CMD_ACK:
        after.append(lambda: _follow_services(server, lst, oid, {S_DOWN: S_ACKED}))
    elif cmd == CMD_UNACK:
        after.append(lambda: _follow_services(server, lst, oid, {S_ACKED: S_DOWN}))
    elif cmd == CMD_REBOOT:
        before = fields.get("qenStatus", "")
        after.append(lambda: _set(server, lst, oid, {"qenStatus": "rebooting"}))
        after.append(lambda: _later(server, lambda: _set(server, lst, oid, {"qenStatus": before})))
    elif cmd == CMD_RECONNECT:
        after.append(lambda: _set(server, lst, oid, {"qenConnected": False}))
        after.append(lambda: _later(server, lambda: _set(server, lst, oid, {"qenConnected": True})))
    else:
        version = msg.string(FIELD_UPGRADE_VERSION, "")
        if not version:
            return error_reply(consts.ERROR_MISSING, "no version")
        error = _state(server)["upgrade_error"]
        if error is not None:
            after.append(lambda: _set(server, lst, oid, {"qenUpgradeStatus": str(error)}))
        else:
            after.append(lambda: _set(server, lst, oid, {"qenUpgradeStatus": "upgrading to " + version}))
            after.append(lambda: _later(server, lambda: _set(
                server, lst, oid, {"qenUpgradeStatus": "", "qenVersion": version})))
    return m2.Message()
