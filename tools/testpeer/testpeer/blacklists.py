"""The discovery black lists on [20, 34]: the store file's "black_lists"
names served as a plain list (ids from 1 in file order), for the server
settings' suggestions."""

from . import consts, m2
from .faults import error_reply

PATH = (20, 34)


def load(server, data):
    names = data.get("black_lists", [])
    if not isinstance(names, list) or not all(isinstance(n, str) for n in names):
        raise ValueError("black_lists must be a list of names")
    server.black_lists = list(names)


def handle(server, conn, msg, cmd):
    if cmd in (consts.CMD_SUBSCRIBE, consts.CMD_UNSUBSCRIBE):
        return server.on_subscribe(conn, msg, PATH, cmd)
    if cmd == consts.CMD_GETALL:
        objs = [m2.Message().set_u32(consts.STD_ID, i + 1).set_string(consts.STD_NAME, name)
                for i, name in enumerate(getattr(server, "black_lists", []))]
        return server.page(msg, objs)
    return error_reply(consts.ERROR_NOTIMP)
