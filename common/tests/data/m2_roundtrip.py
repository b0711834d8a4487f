#!/usr/bin/env python3
"""The test server's half of the object round trip: each input file is one object written by the
client for a command (mask 5). The server decodes it with its own M2 codec, keeps it in a list of
its type as a command would, and answers a get-all request for that list; the page goes to the
output file. Types the server keeps no lists of (the router-system types) get a list of their
own here, built from the server's router type table.
Usage: m2_roundtrip.py PEER_DIR OUT_DIR TYPE=FILE..."""

import os
import sys


def main(argv):
    sys.path.insert(0, os.path.abspath(argv[1]))
    from testpeer import consts, m2, types, types_router
    from testpeer.server import Server
    from testpeer.store import Store

    router = {}
    for name, _tid, base, fields in types_router.ROUTER_TYPE_TABLE:
        base_info = router.get(base) or types.TYPES[base]
        router[name] = types.TypeInfo(name, None, base_info,
                                      list(base_info.fields) + [types.Field(*f) for f in fields])
    store = Store()
    server = Server(store=store)
    out_dir = argv[2]
    private_list = 0x7F000000
    for arg in argv[3:]:
        name, _, path = arg.partition("=")
        t = types.TYPES.get(name) or router.get(name)
        if t is None:
            print("%s: the server has no such type" % name)
            return 1
        with open(path, "rb") as fh:
            msg = m2.Message.decode(fh.read())
        oid = msg.u32(consts.STD_ID)
        if t.type_id is not None and t.type_id in store.lists:
            list_id = t.type_id
        else:
            private_list += 1
            list_id = private_list
            store.add_list(list_id, t)
        store.add(list_id, msg, oid=oid)
        lst = store.lists[list_id]
        objs = [store.object_message(lst, o, 7) for o in lst.order]
        page = server.page(m2.Message(), objs)
        with open(os.path.join(out_dir, os.path.basename(path) + ".page"), "wb") as fh:
            fh.write(page.encode())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
