"""The M2 flat form of a message: typed fields under 32-bit keys, little-endian.

A Message maps (kind, field id) to a Python value.  The same id may exist
once under every kind.  Kinds are the top byte of a key (bits 31-27);
bit 24 selects the short form (or is the value of a bool); bit 25 marks a
field that only a raw-tail parse keeps unparsed.
"""

import struct

from . import consts

BOOL = 0x00
U32 = 0x08
U64 = 0x10
ADDR6 = 0x18
STRING = 0x20
MESSAGE = 0x28
RAW = 0x30
BOOL_ARRAY = 0x80
U32_ARRAY = 0x88
U64_ARRAY = 0x90
ADDR6_ARRAY = 0x98
STRING_ARRAY = 0xA0
MESSAGE_ARRAY = 0xA8
RAW_ARRAY = 0xB0

KIND_NAMES = {
    BOOL: "bool", U32: "u32", U64: "u64", ADDR6: "addr6", STRING: "string",
    MESSAGE: "message", RAW: "raw", BOOL_ARRAY: "bool[]", U32_ARRAY: "u32[]",
    U64_ARRAY: "u64[]", ADDR6_ARRAY: "addr6[]", STRING_ARRAY: "string[]",
    MESSAGE_ARRAY: "message[]", RAW_ARRAY: "raw[]",
}
SCALARS = (U64, ADDR6, STRING, MESSAGE, RAW)
ARRAYS = (BOOL_ARRAY, U32_ARRAY, U64_ARRAY, ADDR6_ARRAY, STRING_ARRAY,
          MESSAGE_ARRAY, RAW_ARRAY)

MARK = b"M2"
SHORT = 0x01000000
RAW_TAIL_MARK = 0x02000000
ID_MASK = 0x00FFFFFF


class M2Error(ValueError):
    """Malformed flat form.  `partial` holds the fields read before the fault."""

    def __init__(self, text, partial=None, offset=0):
        super().__init__("%s at offset %d" % (text, offset))
        self.partial = partial
        self.offset = offset


def _enc_str(value):
    if isinstance(value, (bytes, bytearray)):
        return bytes(value)
    return value.encode("utf-8", "surrogateescape")


def _dec_str(data):
    return bytes(data).decode("utf-8", "surrogateescape")


class Message:
    """An ordered set of typed fields; equality ignores order, as readers do."""

    __slots__ = ("fields", "raw_tail")

    def __init__(self, fields=None):
        self.fields = {}
        self.raw_tail = b""
        if fields:
            for (kind, fid), value in fields.items():
                self.set(kind, fid, value)

    # -- generic access ------------------------------------------------------
    def set(self, kind, fid, value):
        if kind not in KIND_NAMES:
            raise ValueError("unknown kind 0x%02x" % kind)
        if not 0 <= fid <= ID_MASK:
            raise ValueError("field id out of range: %r" % fid)
        self.fields[(kind, fid)] = _normalise(kind, value)
        return self

    def get(self, kind, fid, default=None):
        return self.fields.get((kind, fid), default)

    def has(self, kind, fid):
        return (kind, fid) in self.fields

    def erase(self, kind, fid):
        self.fields.pop((kind, fid), None)
        return self

    def copy(self):
        m = Message()
        for key, value in self.fields.items():
            m.fields[key] = _deep_copy(key[0], value)
        return m

    def merge(self, other):
        for key, value in other.fields.items():
            self.fields[key] = _deep_copy(key[0], value)
        return self

    def __len__(self):
        return len(self.fields)

    def __eq__(self, other):
        return isinstance(other, Message) and self.fields == other.fields

    def __repr__(self):
        return "Message(%s)" % text(self)

    # -- typed shortcuts ---------------------------------------------------
    def u32(self, fid, default=None):
        return self.fields.get((U32, fid), default)

    def boolean(self, fid, default=None):
        return self.fields.get((BOOL, fid), default)

    def string(self, fid, default=None):
        return self.fields.get((STRING, fid), default)

    def u32s(self, fid, default=None):
        return self.fields.get((U32_ARRAY, fid), default)

    def msgs(self, fid, default=None):
        return self.fields.get((MESSAGE_ARRAY, fid), default)

    def set_u32(self, fid, v):
        return self.set(U32, fid, v)

    def set_bool(self, fid, v):
        return self.set(BOOL, fid, v)

    def set_string(self, fid, v):
        return self.set(STRING, fid, v)

    def set_u32s(self, fid, v):
        return self.set(U32_ARRAY, fid, v)

    def set_msgs(self, fid, v):
        return self.set(MESSAGE_ARRAY, fid, v)

    # -- wire form -----------------------------------------------------------
    def encode(self, long_forms=False):
        """The flat form.  Arrays come first (SYS_TO, then SYS_FROM), then bools,
        u32 fields, and the other scalars, as the client writes them; readers
        attach no meaning to the order.  `long_forms` writes u32, string,
        message and raw fields in their long form even when short would do."""
        out = bytearray(MARK)
        arrays = [k for k in self.fields if k[0] in ARRAYS]
        head = [k for k in ((U32_ARRAY, consts.SYS_TO), (U32_ARRAY, consts.SYS_FROM))
                if k in self.fields]
        for key in head + [k for k in arrays if k not in head]:
            _write_array(out, key, self.fields[key], long_forms)
        for key, value in self.fields.items():
            if key[0] == BOOL:
                out += struct.pack("<I", (BOOL << 24) | key[1] | (SHORT if value else 0))
        for key, value in self.fields.items():
            if key[0] == U32:
                if value <= 255 and not long_forms:
                    out += struct.pack("<IB", (U32 << 24) | SHORT | key[1], value)
                else:
                    out += struct.pack("<II", (U32 << 24) | key[1], value)
        for key, value in self.fields.items():
            if key[0] in SCALARS:
                _write_scalar(out, key, value, long_forms)
        if len(out) > consts.MAX_MSG_LEN:
            # Nested messages and standalone flat forms share the limit.
            raise ValueError("flat form too long: %d bytes" % len(out))
        return bytes(out)

    @classmethod
    def decode(cls, data, mode=0):
        """Parse a flat form.  Mode 0 needs the mark; mode 1 also keeps fields with
        bit 25 unparsed in `raw_tail`; mode 2 starts at the first field.
        Empty input is an empty message.  Raises M2Error when malformed."""
        m = cls()
        data = bytes(data)
        if not data:
            return m
        pos = 0
        if mode in (0, 1):
            if len(data) < 2 or data[:2] != MARK:
                raise M2Error("missing M2 mark", m, 0)
            pos = 2
        tail = bytearray()
        end = len(data)
        while True:
            if end - pos < 4:
                if pos == end:
                    break
                raise M2Error("%d stray bytes" % (end - pos), m, pos)
            start = pos
            (key,) = struct.unpack_from("<I", data, pos)
            pos += 4
            kind = (key >> 24) & 0xF8
            fid = key & ID_MASK
            short = bool(key & SHORT)
            if kind not in KIND_NAMES:
                raise M2Error("unknown kind 0x%02x" % kind, m, start)
            try:
                value, pos = _read_payload(data, pos, kind, short)
            except M2Error as e:
                e.partial = m
                raise
            if mode == 1 and key & RAW_TAIL_MARK:
                tail += data[start:pos]
                continue
            m.fields[(kind, fid)] = value
        if mode == 1:
            m.raw_tail = bytes(tail)
        return m


def _normalise(kind, value):
    if kind == BOOL:
        return bool(value)
    if kind == U32:
        value = int(value)
        if not 0 <= value <= 0xFFFFFFFF:
            raise ValueError("u32 out of range: %r" % value)
        return value
    if kind == U64:
        value = int(value)
        if not 0 <= value <= 0xFFFFFFFFFFFFFFFF:
            raise ValueError("u64 out of range: %r" % value)
        return value
    if kind == ADDR6:
        value = bytes(value)
        if len(value) != 16:
            raise ValueError("addr6 needs 16 bytes")
        return value
    if kind == STRING:
        return value if isinstance(value, str) else _dec_str(value)
    if kind == MESSAGE:
        if not isinstance(value, Message):
            raise ValueError("message field needs a Message")
        return value
    if kind == RAW:
        return bytes(value)
    element = {BOOL_ARRAY: BOOL, U32_ARRAY: U32, U64_ARRAY: U64, ADDR6_ARRAY: ADDR6,
               STRING_ARRAY: STRING, MESSAGE_ARRAY: MESSAGE, RAW_ARRAY: RAW}[kind]
    return [_normalise(element, v) for v in value]


def _deep_copy(kind, value):
    if kind == MESSAGE:
        return value.copy()
    if kind == MESSAGE_ARRAY:
        return [v.copy() for v in value]
    if kind in ARRAYS:
        return list(value)
    return value


def _check_len(n, what):
    if n > 0xFFFF:
        raise ValueError("%s too long: %d" % (what, n))


def _body(value, is_string, is_message, long_forms):
    """The bytes of a string, nested message or raw value."""
    if is_string:
        return _enc_str(value)
    if is_message:
        return value.encode(long_forms)
    return value


def _write_scalar(out, key, value, long_forms):
    kind, fid = key
    if kind == U64:
        out += struct.pack("<IQ", (kind << 24) | fid, value)
        return
    if kind == ADDR6:
        out += struct.pack("<I", (kind << 24) | fid) + value
        return
    body = _body(value, kind == STRING, kind == MESSAGE, long_forms)
    _check_len(len(body), KIND_NAMES[kind])
    if len(body) <= 255 and not long_forms:
        out += struct.pack("<IB", (kind << 24) | SHORT | fid, len(body)) + body
    else:
        out += struct.pack("<IH", (kind << 24) | fid, len(body)) + body


def _write_array(out, key, values, long_forms):
    kind, fid = key
    _check_len(len(values), "array")
    out += struct.pack("<IH", (kind << 24) | fid, len(values))
    if kind == BOOL_ARRAY:
        out += bytes(1 if v else 0 for v in values)
    elif kind == U32_ARRAY:
        out += struct.pack("<%dI" % len(values), *values)
    elif kind == U64_ARRAY:
        out += struct.pack("<%dQ" % len(values), *values)
    elif kind == ADDR6_ARRAY:
        out += b"".join(values)
    else:
        for v in values:
            body = _body(v, kind == STRING_ARRAY, kind == MESSAGE_ARRAY, long_forms)
            _check_len(len(body), "array element")
            out += struct.pack("<H", len(body)) + body


def _need(data, pos, n):
    if len(data) - pos < n:
        raise M2Error("truncated field", None, pos)


def _read_payload(data, pos, kind, short):
    if kind == BOOL:
        return short, pos
    if kind == U32:
        if short:
            _need(data, pos, 1)
            return data[pos], pos + 1
        _need(data, pos, 4)
        return struct.unpack_from("<I", data, pos)[0], pos + 4
    if kind == U64:
        _need(data, pos, 8)
        return struct.unpack_from("<Q", data, pos)[0], pos + 8
    if kind == ADDR6:
        _need(data, pos, 16)
        return data[pos:pos + 16], pos + 16
    if kind in (STRING, MESSAGE, RAW):
        if short:
            _need(data, pos, 1)
            n = data[pos]
            pos += 1
        else:
            _need(data, pos, 2)
            n = struct.unpack_from("<H", data, pos)[0]
            pos += 2
        _need(data, pos, n)
        body = data[pos:pos + n]
        return _element(kind, body, pos), pos + n
    # Arrays: bit 24 carries no meaning.
    _need(data, pos, 2)
    count = struct.unpack_from("<H", data, pos)[0]
    pos += 2
    if kind == BOOL_ARRAY:
        _need(data, pos, count)
        return [b != 0 for b in data[pos:pos + count]], pos + count
    width = {U32_ARRAY: 4, U64_ARRAY: 8, ADDR6_ARRAY: 16}.get(kind)
    if width:
        _need(data, pos, count * width)
        if kind == ADDR6_ARRAY:
            vals = [data[pos + i * 16:pos + i * 16 + 16] for i in range(count)]
        else:
            vals = list(struct.unpack_from("<%d%s" % (count, "I" if width == 4 else "Q"), data, pos))
        return vals, pos + count * width
    element = {STRING_ARRAY: STRING, MESSAGE_ARRAY: MESSAGE, RAW_ARRAY: RAW}[kind]
    vals = []
    for _ in range(count):
        _need(data, pos, 2)
        n = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        _need(data, pos, n)
        vals.append(_element(element, data[pos:pos + n], pos))
        pos += n
    return vals, pos


def _element(kind, body, pos):
    if kind == STRING:
        return _dec_str(body)
    if kind == MESSAGE:
        try:
            return Message.decode(body)
        except M2Error as e:
            raise M2Error("nested message: " + str(e), None, pos + e.offset)
    return bytes(body)


def _value_text(kind, fid, value, namer=None):
    if kind == BOOL:
        return "true" if value else "false"
    if kind == U32:
        if fid == consts.SYS_CMD and value in consts.CMD_NAMES:
            return consts.CMD_NAMES[value]
        if fid == consts.SYS_ERRNO and value in consts.ERROR_NAMES:
            return consts.ERROR_NAMES[value]
        return str(value) if value < 0x10000 else "0x%x" % value
    if kind == U64:
        return str(value)
    if kind == ADDR6 or kind == RAW:
        return "#" + value.hex()
    if kind == STRING:
        return repr(value)
    if kind == MESSAGE:
        return text(value, namer)
    element = {BOOL_ARRAY: BOOL, U32_ARRAY: U32, U64_ARRAY: U64, ADDR6_ARRAY: ADDR6,
               STRING_ARRAY: STRING, MESSAGE_ARRAY: MESSAGE, RAW_ARRAY: RAW}[kind]
    return "[" + ", ".join(_value_text(element, None, v, namer) for v in value) + "]"


def text(msg, namer=None):
    """One-line text of a message for the traffic log.  `namer(kind, id, value)`
    may name a field and format its value ((name, text), or None for the
    generic form); it also applies inside nested messages."""
    parts = []
    for (kind, fid), value in msg.fields.items():
        named = namer(kind, fid, value) if namer is not None else None
        if named is not None:
            parts.append("%s %s=%s" % (KIND_NAMES[kind], named[0], named[1]))
        else:
            parts.append("%s %s=%s" % (KIND_NAMES[kind], consts.field_name(fid),
                                       _value_text(kind, fid, value, namer)))
    return "{" + "; ".join(parts) + "}"


def ipv4(text_addr):
    """u32 value of a dotted IPv4 address as the wire carries it (octets in order)."""
    parts = text_addr.split(".")
    if len(parts) != 4 or not all(p.isdigit() and int(p) <= 255 for p in parts):
        raise ValueError("not a dotted IPv4 address: %r" % text_addr)
    return int.from_bytes(bytes(int(p) for p in parts), "little")


def ipv4_text(value):
    return ".".join(str(b) for b in value.to_bytes(4, "little"))
