"""The map element tooltip service [103, 74] command 20: the text the server
expands for a map element, answered as STD_NAME.

Texts come from the store file ({"tooltips": {"<element id>": "text"}}) or
the control channel ({"op": "tooltip", "element": N, "text": T}, or
"errno" instead of "text" for an error reply); an element without either
gets ERROR_UNKNOWNID.
"""

from . import consts, m2

TOOLTIP_PATH = (103, 74)
CMD_EXPAND = 20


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
        return error_reply(consts.ERROR_UNKNOWNID, "unknown map element")
    kind, value = entry
    if kind == "errno":
        return error_reply(value, "tooltip failed")
    return m2.Message().set_string(consts.STD_NAME, value)


def control_tooltip(server, req):
    """Sets the text of one element, or an error number its request gets."""
    element = int(req["element"])
    if "errno" in req:
        _entries(server)[element] = ("errno", int(req["errno"]))
    elif "text" in req:
        _entries(server)[element] = ("text", str(req["text"]))
    else:
        _entries(server).pop(element, None)
    return {}


CONTROL_OPS = {"tooltip": control_tooltip}
