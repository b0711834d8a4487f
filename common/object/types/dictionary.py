"""Reads the field dictionary (FieldDictionary.txt) into types and fields, refusing malformed
lines with the line number. Shared by the descriptor generator and the dictionary checks."""

CODECS = ("bool", "u32", "u64", "string", "IPv4", "IPv6", "raw", "u32 list", "IPv4 list",
          "string list", "none")
CODES = tuple(range(1000, 1019))
FLAGS = (0x2, 0x4, 0x80000000, 0x80000002)
MARKS = ("secret", "rootname")


class DictionaryError(Exception):
    pass


class Field:
    def __init__(self, line, name, fid, codec, code, flags, default, convertor, marks):
        self.line = line
        self.name = name
        self.fid = fid  # None for fields without a message field
        self.codec = codec
        self.code = code
        self.flags = flags
        self.default = default
        self.convertor = convertor  # None: the value code's default
        self.marks = marks


class Member:
    def __init__(self, line, name, cpp_type, initial):
        self.line = line
        self.name = name
        self.cpp_type = cpp_type
        self.initial = initial  # None: the type's own initial value


MEMBER_TYPES = ("uint32_t", "OrderLink", "KeptWords<3>")


class Type:
    def __init__(self, line, number, name, type_id, base, cls, count, rules):
        self.line = line
        self.number = number
        self.name = name  # "" for the root
        self.type_id = type_id
        self.base = base  # None for the root, "" for the root as base, else a type name
        self.cls = cls
        self.count = count
        self.rules = rules  # dict: "editable", "enabled", "element", "ordered", "own"
        self.fields = []
        self.members = []


def _int(text, line, what):
    try:
        return int(text, 0)
    except ValueError:
        raise DictionaryError("line %d: %s %r is not a number" % (line, what, text))


def read(path):
    types = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.rstrip("\n")
            if not text or text.startswith("#"):
                continue
            cells = text.split("\t")
            if cells[0] == "type":
                if len(cells) != 7:
                    raise DictionaryError("line %d: a type line has 7 cells" % number)
                _, name, tid, base, cls, count, rules = cells
                rule = {}
                if rules != "-":
                    for item in rules.split(";"):
                        key, _, value = item.partition("=")
                        if key not in ("editable", "enabled", "element", "ordered", "own") or not value:
                            raise DictionaryError("line %d: unknown rule %r" % (number, item))
                        rule[key] = value
                types.append(Type(number, len(types) + 1, "" if name == "-" else name,
                                  _int(tid, number, "type id") & 0xFFFFFFFF,
                                  None if base == "-" else ("" if base == "root" else base),
                                  cls, _int(count, number, "field count"), rule))
            elif cells[0] == "field":
                if not types:
                    raise DictionaryError("line %d: a field before any type" % number)
                if len(cells) != 9:
                    raise DictionaryError("line %d: a field line has 9 cells" % number)
                _, name, fid, codec, code, flags, default, conv, marks = cells
                if codec not in CODECS:
                    raise DictionaryError("line %d: unknown codec %r" % (number, codec))
                code = _int(code, number, "value code")
                if code not in CODES or code == 1002:
                    raise DictionaryError("line %d: unknown value code %d" % (number, code))
                flags = _int(flags, number, "flags")
                if flags not in FLAGS:
                    raise DictionaryError("line %d: unknown flags %#x" % (number, flags))
                mark = [] if marks == "-" else marks.split(" ")
                for m in mark:
                    if m not in MARKS:
                        raise DictionaryError("line %d: unknown mark %r" % (number, m))
                fid_value = None if fid == "none" else _int(fid, number, "field id")
                if (fid_value is None) != (codec == "none"):
                    raise DictionaryError("line %d: a message field id needs a codec" % number)
                types[-1].fields.append(Field(number, name, fid_value, codec, code, flags, default,
                                              None if conv == "-" else conv, mark))
            elif cells[0] == "member":
                if not types:
                    raise DictionaryError("line %d: a member before any type" % number)
                if len(cells) != 4:
                    raise DictionaryError("line %d: a member line has 4 cells" % number)
                _, name, cpp_type, initial = cells
                if cpp_type not in MEMBER_TYPES:
                    raise DictionaryError("line %d: unknown member type %r" % (number, cpp_type))
                types[-1].members.append(Member(number, name, cpp_type, None if initial == "-" else initial))
            else:
                raise DictionaryError("line %d: unknown line kind %r" % (number, cells[0]))
    return types
