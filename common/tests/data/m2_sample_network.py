#!/usr/bin/env python3
"""The test server's half of the sample network's round trip.
  m2_sample_network.py PEER_DIR pages OUT_DIR
      loads the server's sample network and writes, per list of a type that holds objects, the
      get-all page the server sends (all fields, STD_FILTER 7) to OUT_DIR/<list id>.page, and the
      list ids with their type names to OUT_DIR/lists.txt.
  m2_sample_network.py PEER_DIR check OUT_DIR
      decodes OUT_DIR/<id>.back (the objects as the client writes them for a command, one flat
      message each, each record a u32 little-endian length and the bytes) and checks that every
      stored field of every sample object came back with the value the server sent in the page
      (every field of the object's type, those the sample leaves out with their defaults)."""

import os
import struct
import sys


def main(argv):
    peer = os.path.abspath(argv[1])
    sys.path.insert(0, peer)
    from testpeer import consts, m2
    from testpeer.server import Server
    from testpeer.store import Store

    store = Store()
    store.load_file(os.path.join(peer, "data", "sample-network.json"))
    out_dir = argv[3]
    lists = [lst for lst in store.type_lists() if lst.objects]
    if argv[2] == "pages":
        server = Server(store=store, page_size=100000)
        with open(os.path.join(out_dir, "lists.txt"), "w") as f:
            for lst in lists:
                objs = [store.object_message(lst, o, 7) for o in lst.order]
                page = server.page(m2.Message(), objs)
                with open(os.path.join(out_dir, "%d.page" % lst.list_id), "wb") as fh:
                    fh.write(page.encode())
                f.write("%d\t%s\n" % (lst.list_id, lst.elem_type.name))
        return 0
    errors, checked = [], 0
    for lst in lists:
        with open(os.path.join(out_dir, "%d.back" % lst.list_id), "rb") as fh:
            data = fh.read()
        # What the server sent, read back from the page: a field stamped with the time when the
        # store was loaded holds the pages run's time.
        with open(os.path.join(out_dir, "%d.page" % lst.list_id), "rb") as fh:
            page = m2.Message.decode(fh.read())
        sent = {o.u32(consts.STD_ID): o for o in page.get(m2.MESSAGE_ARRAY, consts.STD_OBJS, [])}
        pos = 0
        while pos < len(data):
            (n,) = struct.unpack_from("<I", data, pos)
            msg = m2.Message.decode(data[pos + 4:pos + 4 + n])
            pos += 4 + n
            oid = msg.u32(consts.STD_ID)
            held = sent.get(oid) if oid in lst.objects else None
            if held is None:
                errors.append("%s: object %s is not in the list" % (lst.elem_type.name, oid))
                continue
            for (kind, fid), value in held.fields.items():
                f = lst.elem_type.by_key.get((kind, fid))
                if f is None or not f.flags & 4:
                    continue
                checked += 1
                got = msg.get(kind, fid)
                if got != value:
                    errors.append("%s %d: %s sent as %r, came back as %r"
                                  % (lst.elem_type.name, oid, f.name, value, got))
    for e in errors[:40]:
        print(e)
    print("%d lists, %d stored fields compared, %d differ" % (len(lists), checked, len(errors)))
    return 1 if errors or not checked else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
