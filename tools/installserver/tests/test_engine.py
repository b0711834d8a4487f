"""The server's exchange: discovery answers, sequence rules, the file walk, repeats from the
cache and every fault switch."""

import unittest

from tests.common import INSTALLER, SERVER, Installer, raw
from installserver.engine import Engine, Faults, Item
from installserver.frame import ZERO_MAC
from installserver.traffic import TrafficLog


def engine(faults=None, files=None, block_size=4076, **kw):
    return Engine(SERVER, driver=Item("drivers.pkg", b"D" * 5000),
                  files=files if files is not None else [Item("base.pkg", b"P" * 10),
                                                         Item("setup.scr", b"")],
                  faults=faults, block_size=block_size, log=TrafficLog(), **kw)


class DiscoveryTest(unittest.TestCase):
    def test_drvr_and_dscv_are_answered_with_sequence_1_ack_0_addressed(self):
        for request, tag in ((b"DRVR\n6.1\0", b"OFDR"), (b"DSCV\na\nb\nlabel\ni386\n0.0\n\0", b"OFFR")):
            with self.subTest(tag=tag):
                (a,) = Installer(engine()).broadcast(request)
                self.assertEqual((a.sender, a.receiver, a.seq, a.ack), (SERVER, INSTALLER, 1, 0))
                self.assertTrue(a.payload.startswith(tag))

    def test_own_and_unknown_frames_are_ignored(self):
        e = engine()
        self.assertEqual(e.handle(raw(SERVER, ZERO_MAC, 1, 0, b"DSCV\n")), [])
        self.assertEqual(e.handle(raw(e.rogue_mac, ZERO_MAC, 1, 0, b"DSCV\n")), [])
        self.assertEqual(e.handle(raw(INSTALLER, ZERO_MAC, 1, 0, b"HELO")), [])
        self.assertEqual(e.handle(raw(INSTALLER, SERVER, 1, 1, b"RETR")), [])  # no session
        self.assertEqual(e.handle(b"short"), [])

    def test_offer_payloads(self):
        cases = {"no": b"OFFR\nline\n", "yes": b"OFFR\nline\nkeep\n", "noeol": b"OFFR\nline\nkeep"}
        for keep, payload in cases.items():
            f = Faults()
            f.keep = keep
            (a,) = Installer(engine(f, offer="line")).broadcast(b"DSCV\n")
            self.assertEqual(a.payload, payload)

    def test_long_offer_comes_first_and_the_real_one_later(self):
        f = Faults()
        f.long_offer = True
        out = engine(f).handle(raw(INSTALLER, ZERO_MAC, 1, 0, b"DSCV\n"))
        self.assertEqual(len(out), 2)
        self.assertEqual(out[0][1][20:].split(b"\n")[1], b"L" * 513)
        self.assertGreater(out[1][0], out[0][0])
        self.assertEqual(out[1][1][20:], b"OFFR\ntest installation\n")


class ExchangeTest(unittest.TestCase):
    def test_whole_session(self):
        i = Installer(engine(block_size=4))
        i.discover(b"DSCV\n")
        seen = []
        for request in (b"YACK\n", b"STRT", b"RETR", b"RETR", b"RETR", b"RETR", b"RETR",
                        b"RETR", b"RETR", b"RETR", b"WTRM"):
            (a,) = i.request(request)
            self.assertEqual((a.seq, a.ack), (i.seq + 1, i.seq))
            seen.append(a.payload)
        self.assertEqual(seen, [b"", b"", b"FILE\nbase.pkg\n10\n", b"PPPP", b"PPPP", b"PP", b"",
                                b"FILE\nsetup.scr\n0\n", b"", b"DONE", b"TERM"])

    def test_driver_session_serves_the_driver_only(self):
        i = Installer(engine())
        i.discover(b"DRVR\n6.1\0")
        payloads = [i.request(b"RETR")[0].payload for _ in range(5)]
        self.assertEqual(payloads, [b"FILE\ndrivers.pkg\n5000\n", b"D" * 4076, b"D" * 924, b"", b"DONE"])

    def test_repeated_request_gets_the_same_bytes_and_the_walk_does_not_advance(self):
        e = engine()
        i = Installer(e)
        i.discover(b"DSCV\n")
        i.request(b"YACK\n")
        i.request(b"STRT")
        first = e.handle(raw(INSTALLER, SERVER, 3, 3, b"RETR"))
        again = e.handle(raw(INSTALLER, SERVER, 3, 3, b"RETR"))
        self.assertEqual(first, again)
        nxt = e.handle(raw(INSTALLER, SERVER, 4, 4, b"RETR"))
        self.assertEqual(nxt[0][1][20:], b"P" * 10)

    def test_out_of_order_and_stranger_requests_are_ignored(self):
        e = engine()
        i = Installer(e)
        i.discover(b"DSCV\n")
        self.assertEqual(e.handle(raw(INSTALLER, SERVER, 2, 1, b"YACK\n")), [])
        other = bytes.fromhex("0200000000bb")
        self.assertEqual(e.handle(raw(other, SERVER, 1, 1, b"YACK\n")), [])
        self.assertEqual(len(i.request(b"YACK\n")), 1)

    def test_sequence_numbers_wrap_past_65535(self):
        big = Item("big.pkg", bytes(70000))
        i = Installer(Engine(SERVER, files=[big], block_size=1))
        i.discover(b"DSCV\n")
        i.request(b"YACK\n")
        i.request(b"STRT")
        i.request(b"RETR")
        total = 0
        while True:
            (a,) = i.request(b"RETR")
            if not a.payload:
                break
            total += len(a.payload)
        self.assertEqual(total, 70000)
        self.assertEqual(a.seq, (70000 + 5) & 0xFFFF)


class FaultTest(unittest.TestCase):
    def session(self, faults):
        e = engine(faults)
        i = Installer(e)
        i.discover(b"DSCV\n")  # transmission 1
        return e, i

    def test_drop_then_repeat_sends_the_answer(self):
        f = Faults()
        f.drop = {2}
        e, i = self.session(f)
        self.assertEqual(i.request(b"YACK\n"), [])
        (a,) = i.request(b"YACK\n", repeat=True)
        self.assertEqual((a.seq, a.ack), (2, 1))
        self.assertEqual([x["dir"] for x in e.log.select(tag="")][-2:], ["drop", "out"])

    def test_altered_answers_keep_the_cache_intact(self):
        for switch, check in (("wrong_seq", lambda a: a.seq == 7),
                              ("wrong_sender", lambda a: a.sender != SERVER),
                              ("unaddressed", lambda a: a.receiver == ZERO_MAC)):
            with self.subTest(switch=switch):
                f = Faults()
                setattr(f, switch, {2})
                e, i = self.session(f)
                (bad,) = i.request(b"YACK\n")
                self.assertTrue(check(bad))
                (good,) = i.request(b"YACK\n", repeat=True)
                self.assertEqual((good.sender, good.receiver, good.seq), (SERVER, INSTALLER, 2))

    def test_delay(self):
        f = Faults()
        f.delay = {2: 0.5}
        e = engine(f)
        Installer(e).discover(b"DSCV\n")
        out = e.handle(raw(INSTALLER, SERVER, 1, 1, b"YACK\n"))
        self.assertEqual(out[0][0], 0.5)

    def test_rogue_answers_late_and_injects_copies_first(self):
        f = Faults()
        f.rogue = True
        e = engine(f)
        out = e.handle(raw(INSTALLER, ZERO_MAC, 1, 0, b"DSCV\n"))
        self.assertEqual(out[0][1][:6], SERVER)
        self.assertEqual(out[1][1][:6], e.rogue_mac)
        self.assertGreater(out[1][0], 0)
        out = e.handle(raw(INSTALLER, SERVER, 1, 1, b"YACK\n"))
        self.assertEqual([o[1][:6] for o in out], [e.rogue_mac, SERVER])
        self.assertEqual(out[0][1][16:20], out[1][1][16:20])

    def test_silent_after(self):
        f = Faults()
        f.silent_after = 2
        e, i = self.session(f)
        self.assertEqual(len(i.request(b"YACK\n")), 1)
        self.assertEqual(i.request(b"STRT"), [])
        self.assertEqual(i.request(b"STRT", repeat=True), [])

    def test_ignore_counts_requests(self):
        f = Faults()
        f.ignore = {"YACK": 2}
        e, i = self.session(f)
        self.assertEqual(i.request(b"YACK\n"), [])
        self.assertEqual(i.request(b"YACK\n", repeat=True), [])
        self.assertEqual(len(i.request(b"YACK\n", repeat=True)), 1)

    def test_header_replaces_a_files_announcement_only(self):
        f = Faults()
        f.headers = {"base.pkg": b"FILE\nbase.pkg\n12x4\n"}
        e, i = self.session(f)
        i.request(b"YACK\n")
        i.request(b"STRT")
        payloads = [i.request(b"RETR")[0].payload for _ in range(5)]
        self.assertEqual(payloads, [b"FILE\nbase.pkg\n12x4\n", b"P" * 10, b"",
                                    b"FILE\nsetup.scr\n0\n", b""])

    def test_header_option_decodes_escapes(self):
        from installserver.main import build_faults, parse_args
        f = build_faults(parse_args(["--header", "a.pkg=FILE\\na.pkg\\n-1", "--header", "b=FILE\\nb"]))
        self.assertEqual(f.headers, {"a.pkg": b"FILE\na.pkg\n-1", "b": b"FILE\nb"})


if __name__ == "__main__":
    unittest.main()
