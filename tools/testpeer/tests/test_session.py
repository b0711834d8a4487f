"""Login, settings, lists, paging, commands and notifications, end to end
over loopback with the tests' own client."""

import unittest

from tests.common import PeerTest, pc

U, S, B, UA, MA = pc.U, pc.S, pc.B, pc.UA, pc.MA
ERROR_BRKPATH, ERROR_NOTIMP, ERROR_UNKNOWNID = 0xFE0002, 0xFE0003, 0xFE0004
ERROR_NOTALLOWED, ERROR_UNKNOWNNEXTID = 0xFE0009, 0xFE000B
DEVICES, DEVICE_TYPES, CONFIG, PANELS = [103, 15], [103, 14], [103, 3], [103, 59]


def ids(objs):
    return [o[(U, pc.ID)] for o in objs]


class Login(PeerTest):
    def test_wrong_password_then_right_one(self):
        c = self.client(login=False)
        self.assertError(c.request([24, 2], pc.GET), ERROR_NOTALLOWED)
        r = c.login("admin", "wrong")
        self.assertError(r, ERROR_NOTALLOWED)
        self.assertTrue(r[(S, pc.ERRSTR)])
        self.assertError(c.request([103, 100], pc.GET), ERROR_NOTALLOWED)
        r = c.login()
        self.assertEqual(r[(U, pc.STATUS)], 1)
        self.assertEqual(r[(U, pc.TYPE)], 2)
        self.assertEqual(c.request([24, 2], pc.GET)[(S, 22)], "6.43")

    def test_settings_root_list_and_configuration(self):
        c = self.client()
        c.post([103, 100], pc.SUBSCRIBE, {(UA, pc.FROM): [1001]})
        s = c.request([103, 100], pc.GET)
        self.assertEqual((s[(B, 1)], s[(S, 2)], s[(S, 3)], s[(U, 4)]),
                         (True, "/zorv/", "running", 1))
        roots, _ = c.get_all([103, 1])
        by_id = {o[(U, pc.ID)]: o for o in roots}
        self.assertEqual(by_id[15][(S, 0x1007D0)], "Device")
        self.assertFalse(by_id[15][(B, 0x1007D1)])
        self.assertTrue(by_id[14][(B, 0x1007D1)])
        self.assertEqual(by_id[3][(S, pc.NAME)], "Server Configuration")
        configs, _ = c.get_all(CONFIG)
        self.assertEqual(len(configs), 1)
        self.assertIn((U, 0x101013), configs[0])       # server clock

    def test_traffic_log_names_fields_and_hides_the_password(self):
        self.server.password = "pw"
        c = self.client(login=False)
        c.login("admin", "pw")
        objs, _ = c.get_all([103, 1], single=15)
        self.assertEqual([o[(U, pc.ID)] for o in objs], [15])
        c.get_all(DEVICES, single=1100)
        texts = [e.text for e in self.server.traffic.since()]
        # The password as a value (a device's field named "pwd" is no leak).
        self.assertFalse(any("'pw'" in t for t in texts))
        self.assertTrue(any("string 3='***'" in t for t in texts))
        self.assertTrue(any("""u32[] "addresses"=['10.0.0.1']""" in t for t in texts))
        self.assertTrue(any('bool "ordered"=false' in t for t in texts))
        login = self.server.traffic.messages("in")[0]
        self.assertEqual(login.string(3), "pw")       # the decoded record keeps it

    def test_run_id_change_reaches_the_settings_subscriber(self):
        c = self.client()
        c.post([103, 100], pc.SUBSCRIBE, {(UA, pc.FROM): [1001]})
        c.request([103, 100], pc.GET)
        self.call(self.server.set_settings, run_id=9)
        n = c.recv()
        self.assertEqual(n[(UA, pc.TO)], [1001])
        self.assertEqual((n[(B, 1)], n[(S, 3)], n[(U, 4)]), (True, "running", 9))


class Lists(PeerTest):
    server_options = {"page_size": 3}

    def test_pages_follow_the_cursor(self):
        c = self.client()
        objs, replies = c.get_all(DEVICES)
        self.assertEqual(len(objs), 20)
        self.assertEqual(len(replies), 7)
        self.assertEqual([r.get((U, pc.GETALLID)) for r in replies],
                         [3, 6, 9, 12, 15, 18, pc.BADID])
        self.assertEqual(ids(objs), list(range(1100, 1120)))
        self.assertEqual(objs[0][(S, pc.NAME)], "gw")
        self.assertEqual(objs[0][(UA, 0x101F40)], [pc.ipv4("10.0.0.1")])

    def test_single_object_read(self):
        c = self.client()
        objs, replies = c.get_all(DEVICES, single=1105)
        self.assertEqual(ids(objs), [1105])
        objs, _ = c.get_all(DEVICES, single=4242)
        self.assertEqual(objs, [])

    def test_ordered_list_carries_next_ids(self):
        c = self.client()
        objs, _ = c.get_all(DEVICE_TYPES)
        self.assertEqual([o[(U, pc.NEXTID)] for o in objs], ids(objs)[1:] + [pc.BADID])

    def test_status_read_returns_computed_fields_only(self):
        c = self.client()
        r = c.request(CONFIG, pc.GETOBJ, {(U, pc.ID): 1000, (U, pc.FILTER): 2})
        self.assertIn((U, 0x101013), r)
        self.assertIn((UA, 0x100FA3), r)                 # localAddrs, computed
        self.assertNotIn((S, pc.NAME), r)
        self.assertNotIn((U, 0x100FAC), r)                # probeInterval, stored
        self.assertError(c.request(CONFIG, pc.GETOBJ, {(U, pc.ID): 1}), ERROR_UNKNOWNID)

    def test_login_panel(self):
        c = self.client()
        r = c.request(PANELS, 3, {(B, 0x1003EA): True})
        self.assertEqual(r[(U, 0x10040C)], 1045)

    def test_collection_objects_have_their_own_lists(self):
        c = self.client()
        charts = [oid for oid, lid in self.server.store.where.items()
                  if self.server.store.lists[lid].elem_type.name == "Chart"]
        self.assertTrue(charts)
        chart = charts[0]
        self.assertFalse(pc.is_error(c.request([103, chart], pc.GETALL)))
        # A device is no collection: its id names no list.
        device = self.server.store.lists[15].order[0]
        self.assertError(c.request([103, device], pc.GETALL), ERROR_BRKPATH)

    def test_bad_paths_and_commands(self):
        c = self.client()
        self.assertError(c.request([103, 999], pc.GETALL), ERROR_BRKPATH)
        self.assertError(c.request([7, 7], pc.GET), ERROR_BRKPATH)
        self.assertError(c.request(DEVICES, 0xFE0016), ERROR_NOTIMP)
        self.assertError(c.request(DEVICES, pc.SETOBJ, {(U, pc.ID): 5}), ERROR_UNKNOWNID)
        self.assertError(c.request(DEVICES, pc.REMOVEOBJ, {(U, pc.ID): 5}), ERROR_UNKNOWNID)
        self.assertError(c.request(DEVICE_TYPES, pc.MOVEOBJ,
                                   {(U, pc.ID): 1010, (U, pc.NEXTID): 5}), ERROR_UNKNOWNNEXTID)


class Commands(PeerTest):
    def subscribed(self, path, handler):
        c = self.client()
        c.post(path, pc.SUBSCRIBE, {(UA, pc.FROM): [handler]})
        c.get_all(path)
        return c

    def test_add_set_remove_reach_every_subscriber(self):
        watchers = [self.subscribed(DEVICES, 1001), self.subscribed(DEVICES, 1007)]
        editor = self.client()
        r = editor.request(DEVICES, pc.ADDOBJ, {(S, pc.NAME): "new", (B, 0x1003EA): True,
                                                (UA, 0x101F40): [pc.ipv4("10.9.9.9")],
                                                (U, 0x777777): 1})
        new = r[(U, pc.ID)]
        self.assertFalse(pc.is_error(r))
        editor.request(DEVICES, pc.SETOBJ, {(U, pc.ID): new, (S, pc.NAME): "renamed"})
        editor.request(DEVICES, pc.REMOVEOBJ, {(U, pc.ID): new})
        for w, handler in zip(watchers, (1001, 1007)):
            added, changed, dead = w.recv(), w.recv(), w.recv()
            for n in (added, changed, dead):
                self.assertEqual(n[(UA, pc.TO)], [handler])
                self.assertEqual(n[(U, pc.CMD)], pc.NOTIFY)
            obj = added[(MA, pc.OBJS)][0]
            self.assertEqual((obj[(U, pc.ID)], obj[(S, pc.NAME)]), (new, "new"))
            self.assertEqual(obj[(UA, 0x101F40)], [pc.ipv4("10.9.9.9")])
            self.assertNotIn((U, 0x777777), obj)           # not a Device field
            self.assertEqual(changed[(MA, pc.OBJS)][0][(S, pc.NAME)], "renamed")
            self.assertEqual(dead[(MA, pc.OBJS)], [{(U, pc.ID): new, (U, pc.DEAD): 1}])

    def test_unsubscribed_client_hears_nothing(self):
        w = self.subscribed(DEVICES, 1001)
        w.post(DEVICES, pc.UNSUBSCRIBE, {(UA, pc.FROM): [1001]})
        w.request([24, 2], pc.GET)         # the unsubscribe is handled by now
        editor = self.client()
        editor.request(DEVICES, pc.SETOBJ, {(U, pc.ID): 1100, (S, pc.NAME): "x"})
        # Anything sent to w before this reply would be in its queue.
        w.request([24, 2], pc.GET)
        self.assertEqual(w.queue, [])

    def test_command_without_reply_still_notifies(self):
        w = self.subscribed(DEVICES, 1001)
        w.post(DEVICES, pc.SETOBJ, {(U, pc.ID): 1101, (S, pc.NAME): "quiet"})
        n = w.recv()
        self.assertNotIn((U, pc.REQID), n)
        self.assertEqual(n[(MA, pc.OBJS)][0][(S, pc.NAME)], "quiet")

    def test_move_keeps_the_chain_of_next_ids(self):
        w = self.subscribed(DEVICE_TYPES, 1001)
        before, _ = w.get_all(DEVICE_TYPES)
        order = ids(before)
        w.request(DEVICE_TYPES, pc.MOVEOBJ, {(U, pc.ID): order[-1], (U, pc.NEXTID): order[0]})
        n = w.recv()
        objs = n[(MA, pc.OBJS)]
        self.assertEqual((objs[0][(U, pc.ID)], objs[0][(U, pc.NEXTID)]), (order[-1], order[0]))
        self.assertEqual(objs[1][(U, pc.ID)], order[-2])   # old predecessor, now last
        self.assertEqual(objs[1][(U, pc.NEXTID)], pc.BADID)
        after, _ = w.get_all(DEVICE_TYPES)
        self.assertEqual(ids(after), [order[-1]] + order[:-1])
        # Applying the notification as a client does gives the server's order.
        self.assertEqual(relink(before, objs), ids(after))

    def test_add_to_ordered_list_before_an_object(self):
        c = self.client()
        r = c.request(DEVICE_TYPES, pc.ADDOBJ, {(S, pc.NAME): "Printer", (U, pc.NEXTID): 1011})
        after, _ = c.get_all(DEVICE_TYPES)
        self.assertEqual(ids(after), [1010, r[(U, pc.ID)], 1011, 1012, 1013])


class Demonstration(PeerTest):
    def test_churn_flips_a_service_and_its_device_follows(self):
        import random
        w = self.client()
        for path, handler in (([103, 17], 1001), (DEVICES, 1002)):
            w.post(path, pc.SUBSCRIBE, {(UA, pc.FROM): [handler]})
            w.get_all(path)
        sid = self.call(self.server.churn_step, random.Random(3))
        svc, dev = w.recv()[(MA, pc.OBJS)][0], w.recv()[(MA, pc.OBJS)][0]
        self.assertEqual((svc[(U, pc.ID)], svc[(U, 0x102EED)]), (sid, 2))
        self.assertEqual(dev[(U, pc.ID)], svc[(U, 0x102EE1)])
        self.assertEqual(dev[(U, 0x101F60)], 1)                      # servicesDown
        self.assertIn(dev[(U, 0x101F5B)], (2, 3))                    # partially down or down
        self.call(self.server.churn_step, random.Random(3))          # the same one comes back
        self.assertEqual(w.recv()[(MA, pc.OBJS)][0][(U, 0x102EED)], 1)
        self.assertEqual(w.recv()[(MA, pc.OBJS)][0][(U, 0x101F5B)], 1)


def relink(objs, updates):
    """Order of an ordered list after applying object messages the way a
    client mirror does: unlink, then link before the object named by next."""
    order = ids(objs)
    for u in updates:
        oid, nxt = u[(U, pc.ID)], u[(U, pc.NEXTID)]
        order.remove(oid)
        order.insert(order.index(nxt) if nxt in order else len(order), oid)
    return order


class ClientFraming(PeerTest):
    def test_requests_in_one_byte_frames_and_single_byte_sends(self):
        c = self.client(login=False)
        r = c.request([13, 4], 1, {(S, 1): "admin", (U, 7): 11, (S, 3): ""},
                      frame_size=1, split=1)
        self.assertFalse(pc.is_error(r))

    def test_two_records_in_one_frame(self):
        c = self.client()
        one = pc.encode({(UA, pc.TO): [24, 2], (U, pc.CMD): pc.GET, (U, pc.REQID): 50,
                         (B, pc.REPLYEXP): True})
        two = pc.encode({(UA, pc.TO): [24, 2], (U, pc.CMD): pc.GET, (U, pc.REQID): 51,
                         (B, pc.REPLYEXP): True})
        c.send_bytes(len(one).to_bytes(2, "big") + one + len(two).to_bytes(2, "big") + two)
        self.assertEqual([c.recv()[(U, pc.REQID)], c.recv()[(U, pc.REQID)]], [50, 51])


if __name__ == "__main__":
    unittest.main()
