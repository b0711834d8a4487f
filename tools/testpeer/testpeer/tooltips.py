"""The map element tooltip service [103, 74] command 20: the text the server
expands for a map element, answered as STD_NAME.

Every element of a map gets a text, as a server gives one: the configuration's
tooltip template of its kind (mapDeviceTooltip, mapNetworkTooltip,
mapSubmapTooltip, mapLinkTooltip) expanded over the object the element shows,
so that a device's text names the device, its addresses and its status; a
static item answers its label.  The store file ({"tooltips": {"<element id>":
"text"}}) or the control channel ({"op": "tooltip", "element": N, "text": T},
or "errno" instead of "text" for an error reply) puts a fixed answer in place
of the expansion; an id that is no map element gets ERROR_UNKNOWNID.
"""

import re

from . import consts, m2

TOOLTIP_PATH = (103, 74)
CMD_EXPAND = 20

ELEMENT_TYPE = "Network Map Element"
DEVICE_STATUS = {0: "unknown", 1: "up", 2: "partially down", 3: "down", 4: "acked"}
SERVICE_STATUS = {0: "unknown", 1: "up", 2: "down", 3: "acked", 4: "unstable"}
INTERFACE_STATUS = {1: "up", 2: "down", 3: "testing"}
# Templates of a configuration that holds none (an empty store): the types' defaults.
TEMPLATE_FIELDS = {0: "mapDeviceTooltip", 1: "mapNetworkTooltip", 2: "mapSubmapTooltip", "link": "mapLinkTooltip"}


def _entries(server):
    if not hasattr(server, "tooltip_texts"):
        server.tooltip_texts = {}
    return server.tooltip_texts


def load(server, data):
    for element, text in data.get("tooltips", {}).items():
        _entries(server)[int(element)] = ("text", str(text))


def expand(server, msg):
    from .faults import error_reply
    element = msg.u32(consts.STD_ID, consts.BADID)
    entry = _entries(server).get(element)
    if entry is None:
        text = element_text(server.store, element)
        if text is None:
            return error_reply(consts.ERROR_UNKNOWNID, "unknown map element")
        return m2.Message().set_string(consts.STD_NAME, text)
    kind, value = entry
    if kind == "errno":
        return error_reply(value, "tooltip failed")
    return m2.Message().set_string(consts.STD_NAME, value)


def control_tooltip(server, req):
    """Sets the text of one element, or an error number its request gets;
    neither takes the element back to its expanded text."""
    element = int(req["element"])
    if "errno" in req:
        _entries(server)[element] = ("errno", int(req["errno"]))
    elif "text" in req:
        _entries(server)[element] = ("text", str(req["text"]))
    else:
        _entries(server).pop(element, None)
    return {}


CONTROL_OPS = {"tooltip": control_tooltip}


# -- expansion ---------------------------------------------------------------

class _Objects:
    """Field reads on the store: a field an object was not given has its
    type's default, as every page carries it."""

    def __init__(self, store):
        self.store = store

    def type_name(self, oid):
        lst, _ = self.store.find(oid)
        return lst.elem_type.name if lst is not None else None

    def get(self, oid, name):
        lst, obj = self.store.find(oid)
        if lst is None:
            return None
        f = lst.elem_type.by_name.get(name)
        if f is None or f.kind is None:
            return None
        value = obj.fields.get((f.kind, f.fid))
        return value if value is not None else f.initial(0)

    def name(self, oid):
        return self.get(oid, "sys-name") or ""

    def of_type(self, type_name):
        for lst in self.store.lists.values():
            if lst.elem_type.name == type_name:
                for oid in lst.order:
                    yield oid

    def config(self):
        return next(self.of_type("Server Configuration"), None)


def element_text(store, element):
    """The text for the element, or None when the id names no map element."""
    objects = _Objects(store)
    if objects.type_name(element) != ELEMENT_TYPE:
        return None
    kind = objects.get(element, "type")
    item = objects.get(element, "itemID")
    if kind == 1:
        return _link_text(objects, element)
    item_type = objects.get(element, "itemType")
    if item_type == 0:
        return _expand(objects, _template(objects, 0), _device_variables(objects, item))
    if item_type == 1:
        return _expand(objects, _template(objects, 1), _network_variables(objects, item))
    if item_type == 2:
        return _expand(objects, _template(objects, 2), _map_variables(objects, item))
    # A static item shows its own label.
    return _expand(objects, objects.get(element, "label") or "", {})


def _template(objects, kind):
    field = TEMPLATE_FIELDS[kind]
    config = objects.config()
    if config is not None:
        return objects.get(config, field) or ""
    from .types import lookup
    return lookup("Server Configuration").by_name[field].initial(0)


_REFERENCE = re.compile(r"\[([A-Za-z_][A-Za-z0-9_.]*)(\(\))?\]")


def _expand(objects, text, variables):
    """Each "[Class.Field]" the variables know becomes its value, each
    function call "[name()]" its text (empty for what this server does not
    poll: SNMP, router-system details); other references stay."""
    def one(m):
        name, call = m.group(1), m.group(2)
        if call:
            fn = variables.get(name + "()")
            return fn() if fn is not None else ""
        value = variables.get(name)
        if value is None:
            return m.group(0)
        return value() if callable(value) else value
    return _REFERENCE.sub(one, text)


def _notes(objects, oid, sep):
    return sep.join(objects.name(n) for n in objects.of_type("Note") if objects.get(n, "objID") == oid)


def _mac_text(raw):
    return ", ".join(":".join("%02X" % b for b in raw[i:i + 6]) for i in range(0, len(raw) - len(raw) % 6, 6))


def _device_variables(objects, device):
    if objects.type_name(device) != "Device":
        return {"Device.Name": "?", "Device.Type": "?", "Device.AddressesCommaList": "?",
                "Device.MacAddressesCommaList": "?", "Device.NotesColumn": "?", "Device.Status": "?"}
    addresses = [m2.ipv4_text(a) for a in objects.get(device, "addresses")]
    type_id = objects.get(device, "typeID")
    status = DEVICE_STATUS.get(objects.get(device, "status"), "unknown")

    def services_info():
        services = [s for s in objects.of_type("Service") if objects.get(s, "deviceID") == device]
        text = "Status: %s\r\n" % status
        if services:
            text += "Services: %s\r\n" % ", ".join(
                "%s %s" % (objects.name(objects.get(s, "probeID")) or objects.name(s),
                           SERVICE_STATUS.get(objects.get(s, "status"), "unknown")) for s in services)
        return text

    return {
        "Device.Name": objects.name(device),
        "Device.Type": objects.name(type_id) if objects.type_name(type_id) else "",
        "Device.Status": status,
        "Device.FirstAddress": addresses[0] if addresses else "",
        "Device.AddressesCommaList": ", ".join(addresses),
        "Device.AddressesColumn": "\r\n".join(addresses),
        "Device.DnsNamesCommaList": ", ".join(objects.get(device, "dnsNames")),
        "Device.MacAddressesCommaList": _mac_text(objects.get(device, "macs")),
        "Device.NotesCommaList": lambda: _notes(objects, device, ", "),
        "Device.NotesColumn": lambda: _notes(objects, device, "\r\n"),
        "services_info()": services_info,
    }


def _subnets(pairs):
    out = []
    for i in range(0, len(pairs) - 1, 2):
        mask = pairs[i + 1]
        out.append("%s/%d" % (m2.ipv4_text(pairs[i]), bin(mask).count("1")))
    return out


def _network_variables(objects, network):
    if objects.type_name(network) != "Network":
        return {"Network.Name": "?", "Network.SubnetsCommaList": "?", "Network.NotesColumn": "?"}
    subnets = _subnets(objects.get(network, "subnets"))
    return {
        "Network.Name": objects.name(network),
        "Network.SubnetsCommaList": ", ".join(subnets),
        "Network.SubnetsColumn": "\r\n".join(subnets),
        "Network.NotesCommaList": lambda: _notes(objects, network, ", "),
        "Network.NotesColumn": lambda: _notes(objects, network, "\r\n"),
    }


def _map_variables(objects, netmap):
    if objects.type_name(netmap) != "Network Map":
        return {"NetMap.Name": "?", "NetMap.NotesColumn": "?"}

    def devices_with(status):
        return lambda: ", ".join(objects.name(d) for d in objects.of_type("Device")
                                 if objects.get(d, "status") == status and netmap in objects.get(d, "netMapIDs"))

    out = {
        "NetMap.Name": objects.name(netmap),
        "NetMap.Status": DEVICE_STATUS.get(objects.get(netmap, "status"), "unknown"),
        "NetMap.NotesCommaList": lambda: _notes(objects, netmap, ", "),
        "NetMap.NotesColumn": lambda: _notes(objects, netmap, "\r\n"),
    }
    for status, word in ((0, "Unknown"), (1, "Up"), (2, "PartiallyDown"), (3, "Down"), (4, "Acked")):
        out["NetMap.Devices" + word] = devices_with(status)
    return out


def _link_text(objects, element):
    """The link's master interface through the template; a link without one
    (or without a Link object) names itself and the items at its ends."""
    link = objects.get(element, "linkID")
    link = link if objects.type_name(link) == "Link" else None
    interface = objects.get(link, "masterInterface") if link is not None else None
    if interface is not None and objects.type_name(interface) == "Snmp Interface":
        return _expand(objects, _template(objects, "link"), {
            "Interface.Name": objects.name(interface),
            "Interface.Type": str(objects.get(interface, "type")),
            "Interface.Mtu": str(objects.get(interface, "mtu")),
            "Interface.Speed": str(objects.get(interface, "speed")),
            "Interface.PhysAddress": objects.get(interface, "physAddress"),
            "Interface.AdminStatus": INTERFACE_STATUS.get(objects.get(interface, "adminStatus"), ""),
            "Interface.OperStatus": INTERFACE_STATUS.get(objects.get(interface, "operStatus"), ""),
        })
    names = []
    for end in (objects.get(element, "linkFrom"), objects.get(element, "linkTo")):
        item = objects.get(end, "itemID") if objects.type_name(end) == ELEMENT_TYPE else None
        names.append(objects.name(item) if item is not None and objects.type_name(item) else "?")
    return "Link %s\r\n%s - %s" % (objects.name(link) if link is not None else "", names[0], names[1])
