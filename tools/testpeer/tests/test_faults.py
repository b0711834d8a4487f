"""Fault injection, and the server's own tolerance of bad input."""

import unittest

from testpeer.faults import ErrorRule, ReplyRule, malformed_body
from tests.common import PeerTest, logged, pc, wait_for

U, S, UA, MA = pc.U, pc.S, pc.UA, pc.MA
DEVICES = [103, 15]
ERROR_BUSY = 0xFE000C


def faults(server, **kw):
    for k, v in kw.items():
        setattr(server.faults, k, v)


class OutputFaults(PeerTest):
    server_options = {"page_size": 4}

    def test_odd_framing_and_long_forms_carry_the_same_content(self):
        c = self.client()
        want, _ = c.get_all(DEVICES)
        self.call(faults, self.server, split_every=1, frame_size=1, same_proto=True,
                  empty_every=3, long_forms=True)
        c2 = self.client()
        got, replies = c2.get_all(DEVICES)
        self.assertEqual(got, want)
        self.assertEqual(len(replies), 5)

    def test_writes_split_at_chosen_offsets(self):
        self.call(faults, self.server, split_at=[1, 2, 3, 5, 40])
        c = self.client()
        self.assertEqual(c.request([24, 2], pc.GET)[(S, 22)], "6.43")
        self.assertEqual(self.server.faults.split(b"abcdefgh"),
                         [b"a", b"b", b"c", b"de", b"fgh"])

    def test_page_rule_changes_the_list_between_two_pages(self):
        from testpeer import control
        c = self.client()
        order = self.call(lambda: list(self.server.store.lists[15].order))
        self.call(control.handle, self.server, {
            "op": "after_page", "list": 15, "page": 1,
            "ops": [{"op": "remove", "id": order[0]}]})
        got, _ = c.get_all(DEVICES)
        ids = [m[(U, pc.ID)] for m in got]
        # The cursor is a position: the object at the first page's boundary is never sent.
        self.assertNotIn(order[0], ids[4:])
        self.assertNotIn(order[4], ids)
        self.assertEqual(len(ids), len(order) - 1)

    def test_page_rule_makes_random_changes_after_every_page(self):
        from testpeer import control
        c = self.client()
        before = self.call(lambda: list(self.server.store.lists[14].order))
        self.call(control.handle, self.server, {
            "op": "after_page", "list": 14, "every": True, "rounds": 3, "random": 2, "seed": 3})
        c.get_all([103, 14])
        c.get_all([103, 14])
        after = self.call(lambda: list(self.server.store.lists[14].order))
        self.assertNotEqual(before, after)
        self.assertEqual(self.call(lambda: self.server.faults.page_rules[0].rounds), 0)

    def test_cycling_cursors_never_end(self):
        self.call(faults, self.server, cycle_cursors=True)
        c = self.client()
        cursors = []
        cursor = pc.BADID
        for _ in range(5):
            r = c.request(DEVICES, pc.GETALL, {(U, pc.GETALLID): cursor})
            cursor = r[(U, pc.GETALLID)]
            cursors.append((len(r.get((MA, pc.OBJS), [])), cursor))
        self.assertEqual(cursors, [(4, 1), (0, 2), (0, 1), (0, 2), (0, 1)])

    def test_flood_announces_the_list_again_and_again(self):
        c = self.client()
        c.post(DEVICES, pc.SUBSCRIBE, {(UA, pc.FROM): [1001]})
        c.request([24, 2], pc.GET)   # the subscription is in once this is answered
        self.assertEqual(self.call(self.server.flood, 15, 3), 3)
        n = self.call(lambda: len(self.server.store.lists[15].order))
        for _ in range(3):
            self.assertEqual(len(c.recv()[(MA, pc.OBJS)]), n)

    def test_moves_in_a_list_without_order_are_refused(self):
        from testpeer.store import StoreError
        first = self.call(lambda: self.server.store.lists[15].order[0])
        with self.assertRaises(StoreError):
            self.call(self.server.move_object, first, pc.BADID)

    def test_error_rule_answers_matching_requests(self):
        self.call(self.server.faults.errors.append,
                  ErrorRule(ERROR_BUSY, "try later", cmd=pc.GETALL, path=[103, 15]))
        c = self.client()
        self.assertFalse(pc.is_error(c.request([103, 16], pc.GETALL)))
        r = c.request(DEVICES, pc.GETALL)
        self.assertError(r, ERROR_BUSY)
        self.assertEqual(r[(S, pc.ERRSTR)], "try later")
        self.assertFalse(pc.is_error(c.request(DEVICES, pc.GETALL)))   # used up

    def test_dropped_reply_never_comes(self):
        c = self.client()
        self.call(faults, self.server, drop_replies=1)
        for reqid in (70, 71):
            c.send({(UA, pc.TO): [24, 2], (U, pc.CMD): pc.GET, (U, pc.REQID): reqid,
                    (pc.B, pc.REPLYEXP): True})
        self.assertEqual(c.recv()[(U, pc.REQID)], 71)

    def test_held_replies_leave_on_release_in_order(self):
        c = self.client()
        self.call(faults, self.server, hold_replies=True)
        for reqid in (80, 81):
            c.send({(UA, pc.TO): [24, 2], (U, pc.CMD): pc.GET, (U, pc.REQID): reqid,
                    (pc.B, pc.REPLYEXP): True})
        wait_for(lambda: sum(len(x.held) for x in self.server.connections.values()) == 2,
                 "two held replies")
        self.call(faults, self.server, hold_replies=False)
        self.assertEqual(self.call(self.server.release), 2)
        self.assertEqual([c.recv()[(U, pc.REQID)], c.recv()[(U, pc.REQID)]], [80, 81])

    def test_reply_rules_pick_their_requests(self):
        c = self.client()
        self.call(self.server.faults.reply_rules.append,
                  ReplyRule("drop", cmd=pc.GET, path=[103, 100], count=-1))
        self.call(self.server.faults.reply_rules.append, ReplyRule("hold", path=[24]))
        for reqid, path in ((60, [103, 100]), (61, [24, 2]), (62, [103, 100])):
            c.send({(UA, pc.TO): path, (U, pc.CMD): pc.GET, (U, pc.REQID): reqid,
                    (pc.B, pc.REPLYEXP): True})
        r = c.request([103, 15], pc.GETALL)            # neither rule matches it
        self.assertFalse(pc.is_error(r))
        self.assertEqual(c.queue, [])
        self.assertEqual(self.call(self.server.release), 1)
        self.assertEqual(c.recv()[(U, pc.REQID)], 61)

    def test_silence_acts_but_answers_nothing(self):
        c = self.client()
        self.call(faults, self.server, silent=True)
        c.send({(UA, pc.TO): DEVICES, (U, pc.CMD): pc.SETOBJ, (U, pc.ID): 1100,
                (S, pc.NAME): "hushed", (U, pc.REQID): 90, (pc.B, pc.REPLYEXP): True})
        wait_for(logged(self.server, "silent, not sent"), "a silenced reply")
        self.call(faults, self.server, silent=False)
        r = c.request(DEVICES, pc.GETOBJ, {(U, pc.ID): 1100})
        self.assertEqual(r[(S, pc.NAME)], "hushed")
        self.assertEqual(c.queue, [])

    def test_reversed_pages_and_extra_fields(self):
        c = self.client()
        want, _ = c.get_all([103, 14])
        self.call(faults, self.server, reverse_order=True, extra_fields=True)
        got, _ = c.get_all([103, 14])
        self.assertEqual([o[(U, pc.ID)] for o in got], [o[(U, pc.ID)] for o in reversed(want)])
        self.assertEqual(got[0][(U, 0x10FFF0)], 0xDEADBEEF)
        plain = [{k: v for k, v in o.items() if not 0x10FFF0 <= k[1] <= 0x10FFF6} for o in got]
        self.assertEqual(plain, list(reversed(want)))

    def test_reply_sent_twice(self):
        c = self.client()
        self.call(self.server.faults.reply_rules.append, ReplyRule("twice", path=[24, 2]))
        r = c.request([24, 2], pc.GET)
        self.assertEqual(c.recv(), r)

    def test_last_page_without_cursor(self):
        self.call(faults, self.server, omit_last_cursor=True)
        c = self.client()
        objs, replies = c.get_all(DEVICES)
        self.assertEqual(len(objs), 20)
        self.assertNotIn((U, pc.GETALLID), replies[-1])


class Injections(PeerTest):
    def test_malformed_records_fail_the_clients_reader(self):
        for variant in ("truncated", "badmark", "stray", "badkind", "badcount"):
            with self.subTest(variant):
                self.assertRaises(pc.Malformed, pc.decode, malformed_body(variant, [1001]))
        c = self.client()
        self.call(self.server.inject, "malformed", variant="truncated", to=[1001])
        self.assertRaises(pc.Malformed, pc.decode, c.recv_record())
        self.assertEqual(c.request([24, 2], pc.GET)[(S, 22)], "6.43")

    def test_foreign_proto_frame_and_raw_record(self):
        c = self.client()
        self.call(self.server.inject, "foreign", proto=2, data=b"\x01\x02")
        self.call(self.server.inject, "record", data=b"M2")
        self.assertEqual(c.recv(), {})
        self.assertEqual(c.foreign, [(2, b"\x01\x02")])

    def test_close(self):
        c = self.client()
        self.call(self.server.inject, "close")
        with self.assertRaises(EOFError):
            c.recv()


class BadInput(PeerTest):
    def test_malformed_request_is_dropped_and_logged(self):
        c = self.client()
        for body in (b"M2\x00", b"XX", malformed_body("truncated", [24, 2])):
            c.send_bytes(len(body).to_bytes(2, "big") + body)
        self.assertEqual(c.request([24, 2], pc.GET)[(S, 22)], "6.43")
        self.assertEqual(c.queue, [])
        texts = [e.text for e in self.server.traffic.since()]
        self.assertEqual(sum(t.startswith("malformed record") for t in texts), 3)

    def test_internal_error_gets_an_error_reply_and_keeps_the_session(self):
        def broken(*args):
            raise ZeroDivisionError("boom")
        self.server.on_login = broken
        c = self.client(login=False)
        r = c.login()
        self.assertError(r, 0xFE0006)
        self.assertEqual(r[(S, pc.ERRSTR)], "internal error")
        self.assertError(c.login(), 0xFE0006)
        wait_for(logged(self.server, "internal error: ZeroDivisionError: boom"), "the log entry")

    def test_frames_of_other_protos_are_ignored(self):
        c = self.client()
        c.sock.sendall(b"\x02\x03ab\x00\x05")
        self.assertEqual(c.request([24, 2], pc.GET)[(S, 22)], "6.43")
        wait_for(logged(self.server, "ignore frame proto:3, len:2"), "the ignored frame")

    def test_half_a_record_then_close(self):
        c = self.client()
        c.sock.sendall(b"\x03\x01\x00\x10M")
        c.close()
        wait_for(lambda: not self.server.connections, "the connection to end")
        c2 = self.client()
        self.assertEqual(c2.request([24, 2], pc.GET)[(S, 22)], "6.43")


if __name__ == "__main__":
    unittest.main()
