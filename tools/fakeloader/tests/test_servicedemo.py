"""The demo service under the fake loader: hello, policies, object lists, subscriptions with
batched notifications, the stop request and the crash report."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import fakeloader  # noqa: E402
from fakeloader import consts, m2  # noqa: E402

DEMO = os.environ.get("SERVICEDEMO", "")
HANDLER = 7
NAME = 0x100001
VALUE = 0x100002


@unittest.skipUnless(DEMO and os.path.exists(DEMO), "SERVICEDEMO names no built demo service")
class ServiceDemoTest(unittest.TestCase):
    def start(self, *args, **kw):
        loader = fakeloader.FakeLoader([DEMO, "--handler-id", str(HANDLER)] + list(args), **kw)
        self.addCleanup(loader.close)
        loader.answer_hello()
        loader.wait_running()
        return loader

    def test_hello_carries_twelve_identity_values(self):
        loader = self.start()
        self.assertEqual(loader.hello.u32s(consts.SYS_TO), [1])
        self.assertEqual(len(loader.hello.u32s(1)), 12)

    def test_policies_listed_and_enforced(self):
        loader = self.start()
        reply = loader.request([HANDLER], consts.CMD_GETPOLICIES, policy=64)
        rows = {r.u32(consts.STD_ID): r for r in reply.msgs(consts.STD_OBJS)}
        self.assertEqual(rows[consts.CMD_GETALL].u32(1), 64)
        self.assertTrue(rows[consts.CMD_GETALL].boolean(2))
        self.assertEqual(rows[consts.CMD_SETOBJ].u32(1), 128)
        self.assertFalse(rows[consts.CMD_SETOBJ].boolean(2))
        refused = loader.request([HANDLER], consts.CMD_SETOBJ, {(m2.U32, consts.STD_ID): 1}, policy=64, reqid=2)
        self.assertEqual(refused.u32(consts.SYS_STATUS), consts.STATUS_ERROR)
        self.assertEqual(refused.u32(consts.SYS_ERRNO), consts.ERROR_NOTALLOWED)

    def test_get_all_lists_the_objects_with_their_count(self):
        loader = self.start()
        reply = loader.request([HANDLER], consts.CMD_GETALL, policy=64)
        objs = reply.msgs(consts.STD_OBJS)
        self.assertEqual([o.string(NAME) for o in objs], ["alder", "birch", "cedar"])
        self.assertEqual(reply.u32(consts.STD_OBJ_COUNT), 3)

    def test_broken_path_and_unknown_command(self):
        loader = self.start()
        reply = loader.request([HANDLER, 3], consts.CMD_GET)
        self.assertEqual(reply.u32(consts.SYS_ERRNO), consts.ERROR_BRKPATH)
        reply = loader.request([HANDLER], consts.CMD_GET, reqid=2)
        self.assertEqual(reply.u32(consts.SYS_ERRNO), consts.ERROR_NOTIMP)
        self.assertEqual(reply.string(consts.SYS_ERRSTR), "not implemented")

    def test_changes_reach_other_subscribers_in_one_notification(self):
        loader = self.start()
        for sender, reqid in (((900, 1), 1), ((901, 1), 2)):
            reply = loader.request([HANDLER], consts.CMD_SUBSCRIBE, sender=sender, reqid=reqid)
            self.assertNotEqual(reply.u32(consts.SYS_STATUS), consts.STATUS_ERROR)
        # Two changes that arrive together go out in one notification.
        loader.send_together([
            loader.make_request([HANDLER], consts.CMD_SETOBJ,
                                {(m2.U32, consts.STD_ID): oid, (m2.U32, VALUE): 40 + oid},
                                sender=(900, 1), reqid=reqid)
            for reqid, oid in ((3, 1), (4, 2))])
        for reqid in (3, 4):
            reply = loader.reply_to((900, 1), reqid)
            self.assertIsNotNone(reply)
            self.assertNotEqual(reply.u32(consts.SYS_STATUS), consts.STATUS_ERROR)
        loader.quiet(0.5)
        notes = [m for m in loader.received if m.u32(consts.SYS_CMD) == consts.CMD_NOTIFY]
        self.assertEqual(len(notes), 1, notes)
        note = notes[0]
        # Only the subscriber that did not make the changes is told.
        self.assertEqual(note.u32s(consts.SYS_TO), [901, 1])
        self.assertEqual(note.u32s(consts.SYS_ORIGINATOR), [900, 1])
        self.assertEqual(note.u32s(consts.SYS_FROM), [HANDLER])
        objs = note.msgs(consts.STD_OBJS)
        self.assertEqual([(o.u32(consts.STD_ID), o.u32(VALUE)) for o in objs], [(1, 41), (2, 42)])
        self.assertEqual(note.u32(consts.STD_OBJ_COUNT), 3)

    def test_ticks_notify_every_subscriber_at_once(self):
        loader = self.start("--tick", "5")
        loader.request([HANDLER], consts.CMD_SUBSCRIBE, sender=(900, 1), reqid=1)
        loader.request([HANDLER], consts.CMD_SUBSCRIBE, sender=(901, 2), reqid=2)
        note = loader.receive_where(lambda m: m.u32(consts.SYS_CMD) == consts.CMD_NOTIFY, 5.0)
        self.assertIsNotNone(note)
        self.assertEqual(note.u32s(consts.SYS_TO), [0xFF0002, 2, 900, 1, 2, 901, 2])
        self.assertEqual(len(note.msgs(consts.STD_OBJS)), 3)

    def test_stop_request_is_answered_with_the_saved_state(self):
        loader = self.start()
        loader.request([HANDLER], consts.CMD_SUBSCRIBE, sender=(900, 1))
        loader.control(fakeloader.CTRL_STOP)
        msg = loader.receive_where(lambda m: m.u32(consts.SYS_CTRL) == fakeloader.CTRL_STOPPING)
        self.assertIsNotNone(msg)
        self.assertEqual(msg.u32(consts.SYS_CTRL_ARG), 1)
        state = msg.get(m2.MESSAGE, 4)
        self.assertEqual(state.u32s(2), [HANDLER])
        self.assertEqual(loader.wait(), 0)

    def test_crash_report_on_segmentation_fault(self):
        loader = self.start()
        loader.request([HANDLER], consts.CMD_NOOP)
        loader.proc.send_signal(signal.SIGSEGV)
        status = loader.wait()
        self.assertEqual(status, -signal.SIGSEGV)
        out = loader.collect_output()
        self.assertIn("--- signal=11 ---", out)
        self.assertRegex(out, r"rip=0x[0-9a-f]{16} eflags=0x[0-9a-f]{16}\n")
        self.assertIn("\nmaps:\n", out)
        self.assertIn("\nbacktrace: ", out)
        self.assertRegex(out, r"died with signal 11 on \w{3} \w{3} \d\d \d\d:\d\d:\d\d \d{4}\n")

    def test_identity_state_reference(self):
        # Known answer of the reference itself: an all-zero key.
        state = fakeloader.identity_state(0, 0, 0)
        self.assertEqual(len(state), 259)
        self.assertEqual(sorted(state[:256]), list(range(256)))
        # After 1024 steps i has come round to 0 and the key position to 1024 % 12.
        self.assertEqual((state[256], state[258]), (0, 4))
        self.assertEqual((fakeloader.identity_state(1, 0x105, 2)[256]), 5)


if __name__ == "__main__":
    unittest.main()
