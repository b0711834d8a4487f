"""The file store [72, 1]: files by remote path, kept in memory, moved in
chunks (1 open for writing, 2 write, 3 open for reading, 4 read, 5 close).

Remote names are only keys, so no request reaches the host's files.  A
handle is freed by the chunk that ends its file: the last chunk written (bool
6) or the read that answers the end of the file; a close (5) ends one sooner.
The number of a freed handle is the first one the next open gives out again,
so a client that closes a handle it no longer holds ends another transfer;
such a close of a handle not held, as any request for one, is answered with
an error.  For tests it remembers the chunks of each upload and the handles still open, and
it can lie about sizes: `skew` changes the size announced on open (the data
then has more or fewer bytes than announced), `extra` appends bytes to every
chunk read beyond what was asked, and `chunk` answers each read with at most
that many bytes (a store that drips).  The control channel reaches it through
the "file_*" operations of CONTROL_OPS.
"""

from . import consts, m2

FILE_OPEN_WRITE, FILE_WRITE, FILE_OPEN_READ, FILE_READ, FILE_CLOSE = 1, 2, 3, 4, 5
F_PATH, F_WANTED, F_DATA, F_LAST, F_SIZE = 1, 2, 5, 6, 14
MAX_CHUNK = 32768


def _error(errno, text):
    from .services import ServiceError  # services imports this module
    return ServiceError(errno, text)


class FileStore:
    """Files by remote path; handles are per server, given out on open."""

    def __init__(self):
        self.files = {}
        self.handles = {}        # handle -> [path, "r"/"w", data or offset]
        self.chunks = {}         # path -> [[length, last], ...] of its latest upload
        self.closed = []         # handles closed with command 5, in order
        self.freed = []          # handles freed by their file's last chunk, in order
        self.skew = {}           # path -> bytes added to the size announced on open
        self.extra = {}          # path -> bytes added to every chunk read
        self.chunk = {}          # path -> the most bytes a read answers

    def _handle(self, entry):
        # The lowest number not in use, as a store that keeps its open files in a table hands
        # them out: a freed number comes back with the next open.
        h = 1
        while h in self.handles:
            h += 1
        self.handles[h] = entry
        return h

    def request(self, cmd, msg):
        reply = m2.Message()
        if cmd in (FILE_OPEN_WRITE, FILE_OPEN_READ):
            path = msg.string(F_PATH)
            if not path:
                raise _error(consts.ERROR_MISSING, "no file name")
            if cmd == FILE_OPEN_WRITE:
                self.chunks[path] = []
                reply.set_u32(consts.STD_ID, self._handle([path, "w", bytearray()]))
            else:
                if path not in self.files:
                    raise _error(consts.ERROR_FAILED, "no such file")
                reply.set_u32(consts.STD_ID, self._handle([path, "r", 0]))
                size = max(0, len(self.files[path]) + self.skew.get(path, 0))
                reply.set(m2.U64, F_SIZE, size)
            return reply
        h = msg.u32(consts.STD_ID, consts.BADID)
        entry = self.handles.get(h)
        if entry is None:
            raise _error(consts.ERROR_UNKNOWNID, "unknown file handle")
        if cmd == FILE_CLOSE:
            del self.handles[h]
            self.closed.append(h)
            return reply
        path, mode, state = entry
        if cmd == FILE_WRITE and mode == "w":
            data = msg.get(m2.RAW, F_DATA, b"")
            last = msg.boolean(F_LAST, False)
            self.chunks[path].append([len(data), last])
            state += data
            if last:
                self.files[path] = bytes(state)
                del self.handles[h]
                self.freed.append(h)
            return reply
        if cmd == FILE_READ and mode == "r":
            data = self.files.get(path, b"")
            wanted = min(msg.u32(F_WANTED, 4096), MAX_CHUNK, self.chunk.get(path, MAX_CHUNK))
            chunk = data[state:state + wanted]
            entry[2] = state + len(chunk)
            extra = self.extra.get(path, 0)
            if extra and chunk:
                chunk += b"\xee" * extra
            reply.set(m2.RAW, F_DATA, chunk)
            end = entry[2] >= len(data)
            reply.set_bool(F_LAST, end)
            if end:
                # The end of the file ends the handle: the client owes no close for it.
                del self.handles[h]
                self.freed.append(h)
            return reply
        raise _error(consts.ERROR_NOTALLOWED, "wrong command for this handle")


def control_file_faults(server, req):
    """Sets (or, without numbers, clears) the lies about one file: skew adds
    to the size announced on open, extra to every chunk read, and chunk caps
    the bytes of each read."""
    path = req["path"]
    for key in ("skew", "extra", "chunk"):
        table = getattr(server.files, key)
        if req.get(key):
            table[path] = int(req[key])
        else:
            table.pop(path, None)
    return {}


def control_file_chunks(server, req):
    """The chunks of a path's latest upload: [[length, last], ...]."""
    return {"chunks": server.files.chunks.get(req["path"], [])}


def control_file_handles(server, req):
    """The handles still open, those closed with command 5 and those freed by
    their file's last chunk (numbers come back, so a number may recur)."""
    files = server.files
    return {"open": sorted(files.handles), "closed": list(files.closed), "freed": list(files.freed)}


CONTROL_OPS = {
    "file_faults": control_file_faults,
    "file_chunks": control_file_chunks,
    "file_handles": control_file_handles,
}
