"""Service, discovery and notification-test commands of the object lists."""

from tests.common import PeerTest, logged, pc, wait_for
from testpeer import control

SERVICES, DEVICES, NOTIFICATIONS = [103, 17], [103, 15], [103, 24]
STATUS = 0x102EED
MAIL_PASSWORD = 0x103E87
COMMAND_FLAG = 0x1003EA
ERROR_FAILED, ERROR_UNKNOWNID = 0xFE0006, 0xFE0004
GW, GW_PING = 1100, 1200


class ServiceCommands(PeerTest):
    def command(self, c, path, cmd, oid, fields=None):
        f = {(pc.U, pc.ID): oid, (pc.B, COMMAND_FLAG): True}
        f.update(fields or {})
        return c.request(path, cmd, f)

    def status(self, oid):
        return self.call(self.server.store.object_json, oid)["fields"].get("status", 0)

    def control(self, req):
        answer = self.call(control.handle, self.server, req)
        return answer

    def test_ack_unack_and_reprobe_change_the_status(self):
        c = self.client()
        c.post(SERVICES, pc.SUBSCRIBE, {(pc.UA, pc.FROM): [7]})
        # (status before, command, scripted reprobe status, status after)
        cases = [
            (2, 4, None, 3),   # ack: down to acked
            (3, 5, None, 2),   # unack: back to down
            (1, 4, None, 1),   # ack of an up service changes nothing
            (1, 5, None, 1),   # unack of a service not acked neither
            (1, 3, 2, 2),      # reprobe: the scripted next status
            (2, 3, None, 2),   # reprobe without a script keeps it
        ]
        for before, cmd, scripted, after in cases:
            with self.subTest(before=before, cmd=cmd):
                self.control({"op": "set", "id": GW_PING, "fields": {"fields": {"status": before}}})
                if scripted is not None:
                    self.control({"op": "reprobe", "service": GW_PING, "status": scripted})
                reply = self.command(c, SERVICES, cmd, GW_PING)
                self.assertFalse(pc.is_error(reply))
                self.assertEqual(self.status(GW_PING), after)
        self.assertError(self.command(c, SERVICES, 4, 99999), ERROR_UNKNOWNID)
        journal = self.control({"op": "object_commands", "since": 0})["commands"]
        self.assertEqual([(j["list"], j["cmd"], j["id"]) for j in journal],
                         [(17, cmd, GW_PING) for _, cmd, _, _ in cases] + [(17, 4, 99999)])
        self.assertEqual(len(self.control({"op": "object_commands", "since": 6})["commands"]), 1)

    def test_discovery_adds_one_service_per_probe_then_answers(self):
        self.call(self.server.load_services, {"discover": {str(GW): ["@ping", "@http"]}})
        c = self.client()
        before = len(self.call(lambda: list(self.server.store.lists[17].order)))
        reply = self.command(c, DEVICES, 1, GW)
        self.assertFalse(pc.is_error(reply))
        order = self.call(lambda: list(self.server.store.lists[17].order))
        self.assertEqual(len(order), before + 2)
        names = [self.call(self.server.store.object_json, o)["name"] for o in order[-2:]]
        self.assertEqual(names, ["ping", "http"])
        self.assertError(self.command(c, DEVICES, 1, 99999), ERROR_UNKNOWNID)

    def test_stop_answers_the_running_discovery_and_itself(self):
        self.control({"op": "discover", "device": GW, "probes": ["@ping"], "discover_ms": 600000})
        c = self.client()
        before = len(self.call(lambda: list(self.server.store.lists[17].order)))
        c.reqid += 1
        start_id = c.reqid
        c.send({(pc.UA, pc.TO): DEVICES, (pc.U, pc.REQID): start_id, (pc.U, pc.TYPE): 1,
                (pc.B, pc.REPLYEXP): True, (pc.U, pc.CMD): 1, (pc.U, pc.ID): GW})
        wait_for(lambda: GW in self.server.service_commands.running, "the discovery")
        # A second start while one runs is refused.
        self.assertError(self.command(c, DEVICES, 1, GW), ERROR_FAILED)
        stop = self.command(c, DEVICES, 2, GW)
        self.assertFalse(pc.is_error(stop))
        start = [m for m in c.queue if m.get((pc.U, pc.REQID)) == start_id]
        self.assertEqual(len(start), 1)
        self.assertFalse(pc.is_error(start[0]))
        self.assertEqual(len(self.call(lambda: list(self.server.store.lists[17].order))), before)
        # A stop with nothing running answers too.
        self.assertFalse(pc.is_error(self.command(c, DEVICES, 2, GW)))

    def test_notification_test_answers_ok_or_the_scripted_error(self):
        c = self.client()
        nid = self.control({"op": "add", "object": {"type": "Notification", "name": "mail",
                                                    "fields": {"typeID": 1}}})["id"]
        self.assertFalse(pc.is_error(self.command(c, NOTIFICATIONS, 1, nid)))
        self.control({"op": "test_error", "notification": nid, "text": "mail server refused"})
        reply = self.command(c, NOTIFICATIONS, 1, nid)
        self.assertError(reply, ERROR_FAILED)
        self.assertEqual(reply.get((pc.S, pc.ERRSTR)), "mail server refused")
        self.control({"op": "test_error", "notification": nid, "text": None})
        self.assertFalse(pc.is_error(self.command(c, NOTIFICATIONS, 1, nid)))

    def test_the_mail_password_never_reaches_the_traffic_log(self):
        c = self.client()
        c.post(NOTIFICATIONS, pc.SUBSCRIBE, {(pc.UA, pc.FROM): [7]})
        nid = self.control({"op": "add", "object": {"type": "Notification", "name": "mail",
                                                    "fields": {"mailPassword": "pw-in-store"}}})["id"]
        self.command(c, NOTIFICATIONS, 1, nid, {(pc.S, MAIL_PASSWORD): "pw-on-the-wire"})
        c.get_all(NOTIFICATIONS)
        wait_for(logged(self.server, "***"), "a masked password")
        texts = [e.text for e in self.call(self.server.traffic.since)]
        self.assertFalse([t for t in texts if "pw-in-store" in t or "pw-on-the-wire" in t])
