"""Fault switches of the simulated server: error and reply rules matched per
command and path, how writes are split, and the malformed, foreign and
extra-field forms that the injections and replies use."""

from . import consts, m2


class Rule:
    """Matches requests by command and path prefix (either may be None: any),
    `count` times (-1: for ever)."""

    def __init__(self, cmd=None, path=None, count=1):
        self.cmd = cmd
        self.path = tuple(path) if path is not None else None
        self.count = count

    def matches(self, cmd, path):
        if self.count == 0:
            return False
        if self.cmd is not None and cmd != self.cmd:
            return False
        if self.path is not None and tuple(path[:len(self.path)]) != self.path:
            return False
        return True

    def use(self):
        if self.count > 0:
            self.count -= 1


class PageRule:
    """Runs control requests after the `page`-th get-all page of `list` has
    been answered (1 = the first page after the rule was set).  With `every`
    the requests run after every such page, `rounds` times (-1: for ever);
    `random` instead makes that many random changes per page (removals,
    additions and, in ordered lists, moves) from a seeded generator."""

    def __init__(self, list_id, page=1, ops=(), every=False, rounds=1, random=0, seed=1):
        import random as _random
        self.list_id = list_id
        self.page = page
        self.ops = list(ops)
        self.every = every
        self.rounds = rounds
        self.random = random
        self.rng = _random.Random(seed)
        self.seen = 0

    def due(self, list_id):
        """Counts a page of `list_id`; true when the rule acts after it."""
        if list_id != self.list_id or self.rounds == 0:
            return False
        self.seen += 1
        if self.seen < self.page or (not self.every and self.seen != self.page):
            return False
        if self.rounds > 0:
            self.rounds -= 1
        return True


class ErrorRule(Rule):
    """Answer matching requests with an error reply instead of handling them."""

    def __init__(self, errno, errstr="", cmd=None, path=None, count=1):
        super().__init__(cmd, path, count)
        self.errno, self.errstr = errno, errstr


class ReplyRule(Rule):
    """Drop or hold the replies to matching requests (they are handled)."""

    def __init__(self, action, cmd=None, path=None, count=1):
        if action not in ("drop", "hold", "twice"):
            raise ValueError("reply rules drop, hold or send twice")
        super().__init__(cmd, path, count)
        self.action = action


class Faults:
    """Server-wide fault switches; tests change them between steps."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.split_at = []        # offsets at which each write is cut
        self.split_every = 0      # cut every write into pieces of this size
        self.frame_size = 255     # payload bytes per frame
        self.same_proto = False   # write 0xFF as proto after the first frame
        self.empty_every = 0      # an empty frame after every n frames
        self.long_forms = False   # u32/string/message/raw in their long form
        self.silent = False       # read everything, send nothing
        self.hold_replies = False  # keep replies until released
        self.drop_replies = 0     # drop this many replies
        self.delay_ms = 0         # delay replies (demonstrations only)
        self.omit_last_cursor = False  # last get-all page without STD_GETALLID
        self.reverse_order = False  # get-all pages from the last object to the first
        self.extra_fields = False  # objects carry fields of no known type (kinds and ids)
        self.copy_bytes = 0       # objects per copy reply, in bytes (0: the get-all page size)
        self.copy_stall = False   # copy replies bring no objects and never say done
        self.cycle_cursors = False  # get-all: the first page names cursor 1, then empty pages 2, 1, 2...
        # Changes made while a client reads a list: after the n-th page of a list is answered
        # (counted from when the rule was set), the control requests of the rule run, as if
        # another client edited the list between two pages. See `PageRule`.
        self.page_rules = []
        self.errors = []          # ErrorRule list
        self.reply_rules = []     # ReplyRule list

    def match_error(self, cmd, path):
        return self._match(self.errors, cmd, path)

    def match_reply(self, cmd, path):
        return self._match(self.reply_rules, cmd, path)

    @staticmethod
    def _match(rules, cmd, path):
        for rule in rules:
            if rule.matches(cmd, path):
                rule.use()
                return rule
        return None

    def split(self, data):
        cuts = set()
        if self.split_every:
            cuts.update(range(self.split_every, len(data), self.split_every))
        cuts.update(o for o in self.split_at if 0 < o < len(data))
        pieces, last = [], 0
        for c in sorted(cuts):
            pieces.append(data[last:c])
            last = c
        pieces.append(data[last:])
        return pieces


def with_extra_fields(obj):
    """An object message with fields that no type has, one of each kind a
    reader must skip: a client has to ignore them."""
    o = obj.copy()
    o.set_u32(0x10FFF0, 0xDEADBEEF).set_string(0x10FFF1, "extra")
    o.set(m2.U64, 0x10FFF2, 1).set(m2.RAW, 0x10FFF3, b"\x00\x01")
    o.set(m2.MESSAGE, 0x10FFF4, m2.Message().set_u32(1, 1))
    o.set(m2.ADDR6_ARRAY, 0x10FFF5, [bytes(16)]).set(m2.BOOL, 0x10FFF6, True)
    return o


def error_reply(errno, text=""):
    m = m2.Message()
    m.set_u32(consts.SYS_STATUS, consts.STATUS_ERROR)
    m.set_u32(consts.SYS_ERRNO, errno)
    if text:
        m.set_string(consts.SYS_ERRSTR, text)
    return m


def malformed_body(variant, to=None):
    """Record bodies that break the M2 rules in one way each.  With `to` the
    valid leading fields address a handler, so a reader that dispatched half
    a record would deliver it."""
    head = m2.Message()
    if to is not None:
        head.set_u32s(consts.SYS_TO, list(to))
    head.set_u32(consts.SYS_CMD, consts.CMD_NOTIFY)
    good = head.encode()
    if variant == "badmark":
        return b"M3" + good[2:]
    if variant == "truncated":
        # A short string that announces 10 bytes and carries 3.
        return good + bytes((0x10, 0x00, 0xFE, 0x21, 10)) + b"abc"
    if variant == "stray":
        return good + b"\x01\x02"
    if variant == "badkind":
        return good + bytes((0x01, 0x00, 0x00, 0x38)) + b"\x00" * 4
    if variant == "badcount":
        # A u32 array that claims 1000 elements.
        return good + bytes((0x05, 0x00, 0x00, 0x88, 0xE8, 0x03)) + b"\x00" * 8
    raise ValueError("unknown malformed variant %r" % variant)
