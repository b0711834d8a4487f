"""Type dictionary: maps type names and field names to type ids, field ids and
message kinds, and converts JSON values of a store file into field values."""

import ipaddress
import struct

from . import m2
from .types_table import TYPE_TABLE

# Message kind of each field codec.
CODEC_KIND = {
    "bool": m2.BOOL,
    "u32": m2.U32,
    "u64": m2.U64,
    "string": m2.STRING,
    "IPv4": m2.U32,
    "IPv6": m2.ADDR6,
    "raw": m2.RAW,
    "u32 list": m2.U32_ARRAY,
    "IPv4 list": m2.U32_ARRAY,
    "string list": m2.STRING_ARRAY,
}

# Collection types and the type of their elements.
ELEMENT_TYPES = {
    "Panel": "Panel Element",
    "Network Map": "Network Map Element",
    "Address List": "Address List Entry",
    "Chart": "Chart Line",
}

IPV4_CODES = (1013, 1015)


# The faces and heights of the default font records ("font A", "font B", "font C").
FONTS = {"A": (11, "Bitstream Vera Sans"), "B": (9, "Bitstream Vera Sans"),
         "C": (9, "Bitstream Vera Sans Mono")}

# Default texts of the table that need the server's clock.
NOW = "the current time"

_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\", "0": "\0"}


def font_record(letter):
    """The 60-byte font record: height, width, escapement, orientation and
    weight as signed 32-bit little-endian values, eight option bytes (the
    character set the fourth), then the face name NUL-padded to 32 bytes."""
    height, face = FONTS[letter]
    out = bytearray(60)
    out[0:20] = struct.pack("<5i", height, 0, 0, 0, 400)
    out[23] = 1
    out[28:28 + len(face)] = face.encode("ascii")
    return bytes(out)


def _c_text(text):
    body, out, i = text[1:-1], [], 0
    while i < len(body):
        if body[i] == "\\" and i + 1 < len(body):
            out.append(_ESCAPES[body[i + 1]])
            i += 2
        else:
            out.append(body[i])
            i += 1
    return "".join(out)


class Field:
    __slots__ = ("name", "fid", "codec", "code", "flags", "kind", "default")

    def __init__(self, name, fid, codec, code, flags, default=None):
        self.name, self.fid, self.codec, self.code, self.flags = name, fid, codec, code, flags
        self.kind = CODEC_KIND.get(codec)
        self.default = default

    def initial(self, now):
        """The field's value in an object that was not given it, from the
        table's default text; None for a field without a message form or a
        default. `now` (seconds) stands for the current time."""
        d = self.default
        if self.kind is None or d is None:
            return None
        if d == NOW:
            return int(now) & 0xFFFFFFFF
        if self.kind == m2.BOOL:
            return d == "true"
        if self.kind in (m2.U32, m2.U64):
            if "." in d:
                return m2.ipv4(d)
            return (1 << (64 if self.kind == m2.U64 else 32)) - 1 if d == "-1" else int(d, 0)
        if self.kind == m2.STRING:
            return "" if d == "empty" else _c_text(d)
        if self.kind == m2.RAW:
            return font_record(d[-1]) if d.startswith("font ") else b""
        if self.kind == m2.ADDR6:
            return bytes(16)
        if self.kind == m2.U32_ARRAY:
            if d == "empty":
                return []
            items = d[len("list: "):].split(", ")
            return [m2.ipv4(i) if "." in i else (0xFFFFFFFF if i == "-1" else int(i, 0)) for i in items]
        if self.kind == m2.STRING_ARRAY:
            return []
        return None

    def from_json(self, value):
        """Field value from its JSON form: IPv4 addresses as dotted text (or a
        number), IPv6 as text, raw bytes as hex text, lists as JSON arrays."""
        if self.codec == "bool":
            if not isinstance(value, bool):
                raise ValueError("%s: expected true/false" % self.name)
            return value
        if self.kind == m2.U32:
            if isinstance(value, str) and (self.codec == "IPv4" or self.code == 1013):
                return m2.ipv4(value)
            if isinstance(value, str) and value.startswith("0x"):
                return int(value, 16)
            if not isinstance(value, int) or isinstance(value, bool):
                raise ValueError("%s: expected a number" % self.name)
            return value & 0xFFFFFFFF if value == -1 else value
        if self.kind == m2.U64:
            return int(value)
        if self.kind == m2.STRING:
            if not isinstance(value, str):
                raise ValueError("%s: expected text" % self.name)
            return value
        if self.kind == m2.ADDR6:
            return ipaddress.IPv6Address(value).packed
        if self.kind == m2.RAW:
            return bytes.fromhex(value)
        if self.kind == m2.U32_ARRAY:
            return [m2.ipv4(v) if isinstance(v, str) else int(v) for v in value]
        if self.kind == m2.STRING_ARRAY:
            return [str(v) for v in value]
        raise ValueError("%s: field has no message form" % self.name)

    def to_json(self, value):
        if self.kind == m2.U32 and (self.codec == "IPv4" or self.code == 1013):
            return m2.ipv4_text(value)
        if self.kind == m2.U32_ARRAY and self.code in IPV4_CODES:
            return [m2.ipv4_text(v) for v in value]
        if self.kind == m2.ADDR6:
            return str(ipaddress.IPv6Address(value))
        if self.kind == m2.RAW:
            return value.hex()
        return value


class TypeInfo:
    def __init__(self, name, type_id, base, fields):
        self.name = name
        self.type_id = type_id
        self.base = base
        self.fields = fields            # inherited first, in order
        self.by_name = {f.name: f for f in fields}
        self.by_key = {(f.kind, f.fid): f for f in fields if f.kind is not None}

    def derives_from(self, name):
        t = self
        while t is not None:
            if t.name == name:
                return True
            t = t.base
        return False

    @property
    def ordered(self):
        return self.derives_from("Base Object")

    @property
    def element_type(self):
        return ELEMENT_TYPES.get(self.name)


def _build():
    by_name = {}
    for name, type_id, base, fields in TYPE_TABLE:
        base_info = by_name[base] if base is not None else None
        own = [Field(*f) for f in fields]
        inherited = list(base_info.fields) if base_info else []
        by_name[name] = TypeInfo(name, type_id, base_info, inherited + own)
    return by_name


TYPES = _build()
TYPES_BY_ID = {t.type_id: t for t in TYPES.values() if t.type_id is not None}


def lookup(name):
    """A type by name, also accepting the name without blanks ("DeviceType")."""
    t = TYPES.get(name)
    if t is None:
        for info in TYPES.values():
            if info.name and info.name.replace(" ", "") == name:
                return info
    return t


def namer(type_info):
    """Traffic-log naming for the fields of one type: field names from the
    registry and IPv4 addresses in dotted form."""
    def name(kind, fid, value):
        f = type_info.by_key.get((kind, fid)) if type_info is not None else None
        if f is None or fid >> 16 in (0xFE, 0xFF):
            return None
        shown = f.to_json(value)
        if isinstance(shown, bool):
            return '"%s"' % f.name, "true" if shown else "false"
        return '"%s"' % f.name, repr(shown) if isinstance(shown, str) else str(shown)
    return name
