"""The edit journal of the control channel: commands sent alone and inside a
transaction, in arrival order, with their ids, STD_NEXTID, names and the
command flag as sent; reads and other paths left out; "next" picking up where
the last answer ended."""

import unittest

from testpeer import control
from tests.common import PeerTest, pc
from tests.test_transactions import op

U, S, UA, RA = pc.U, pc.S, pc.UA, pc.RA
ROOT, DEVICES, DEVICE_TYPES = [103, 1], [103, 15], [103, 14]
BATCH_ID, BATCH_COPY, COMMAND_FLAG = 0x1003EF, 0x1003F1, 0x1003EA


class EditJournal(PeerTest):
    def journal(self, since=0):
        return self.call(control.handle, self.server, {"op": "edits", "since": since})

    def test_commands_alone_and_in_transactions_in_arrival_order(self):
        c = self.client()
        c.get_all(DEVICES)
        r = c.request(DEVICES, pc.SETOBJ, {(U, pc.ID): 1100, (S, pc.NAME): "edge", (pc.B, COMMAND_FLAG): False})
        self.assertFalse(pc.is_error(r), r)
        r = c.request(ROOT, 15)
        bid = r[(U, BATCH_ID)]
        c.request(ROOT, 14, {(U, BATCH_ID): bid, (RA, pc.OBJS): [
            op(DEVICE_TYPES, pc.MOVEOBJ, id=1013, next=1010),
            op(DEVICES, None, name="pasted")]})
        c.request(ROOT, 16, {(U, BATCH_ID): bid})
        # A command for an unknown object is still what the client sent.
        c.request(DEVICES, pc.REMOVEOBJ, {(U, pc.ID): 4242, (pc.B, COMMAND_FLAG): True})
        answer = self.journal()
        got = [(e["cmd"], e["list"], e["id"], e["next"], e["name"], e["flag"], e["batch"])
               for e in answer["edits"]]
        self.assertEqual(got, [
            ("SETOBJ", 15, 1100, None, "edge", False, False),
            ("MOVEOBJ", 14, 1013, 1010, None, None, True),
            ("PASTE", 15, None, None, "pasted", None, True),
            ("REMOVEOBJ", 15, 4242, None, None, True, False),
        ])
        self.assertIn("edge", answer["edits"][0]["text"])

        # A transaction ended as a copy lists its objects as copied, its removals as cut.
        r = c.request(ROOT, 15)
        bid = r[(U, BATCH_ID)]
        c.request(ROOT, 14, {(U, BATCH_ID): bid, (RA, pc.OBJS): [op(DEVICES, pc.SETOBJ, id=1101),
                                                                op(DEVICES, pc.REMOVEOBJ, id=1102)]})
        c.request(ROOT, 16, {(U, BATCH_ID): bid, (pc.B, BATCH_COPY): 1})
        copied = self.journal(answer["next"])
        self.assertEqual([(e["cmd"], e["id"], e["batch"]) for e in copied["edits"]],
                         [("COPY", 1101, True), ("CUT", 1102, True)])
        answer = copied

        later = self.journal(answer["next"])
        self.assertEqual(later["edits"], [])
        c.request(DEVICES, pc.REMOVEOBJ, {(U, pc.ID): 1100})
        self.assertEqual([(e["cmd"], e["id"]) for e in self.journal(answer["next"])["edits"]],
                         [("REMOVEOBJ", 1100)])
        self.assertTrue(self.call(lambda: 1101 in self.server.store.lists[15].objects))
        self.assertFalse(self.call(lambda: 1102 in self.server.store.lists[15].objects))


if __name__ == "__main__":
    unittest.main()
