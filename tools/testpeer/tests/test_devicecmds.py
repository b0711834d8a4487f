"""Commands on the device list (reprobe, ack, unack, reboot, reconnect,
upgrade) and the refresh of the MAC mappings."""

import unittest

from tests.common import PeerTest, pc, wait_for
from testpeer import control

DEVICES = [103, 15]
GW, CORE = 1100, 1101


class DeviceCommands(PeerTest):
    def get(self, oid):
        return self.call(control.handle, self.server, {"op": "get", "id": oid})["object"]["fields"]

    def field(self, oid, name, default=None):
        return self.get(oid).get(name, default)

    def command(self, c, cmd, oid, extra=None):
        fields = {(pc.U, pc.ID): oid}
        fields.update(extra or {})
        return c.request(DEVICES, cmd, fields)

    def set(self, oid, fields):
        self.call(control.handle, self.server, {"op": "set", "id": oid, "fields": {"fields": fields}})

    def services_of(self, oid):
        ids = self.call(control.handle, self.server, {"op": "list", "list": 17})["ids"]
        return [s for s in ids if self.field(s, "deviceID") == oid]

    def test_ack_unack_and_reprobe_follow_the_services(self):
        c = self.client()
        services = self.services_of(GW)
        self.assertTrue(services)
        for s in services:
            self.set(s, {"status": 2})
        cases = [
            (3, 3, 2),  # reprobe: every service down, the device down
            (4, 4, 3),  # ack: the down services acknowledged
            (5, 3, 2),  # unack: down again
        ]
        for cmd, device_status, service_status in cases:
            self.assertFalse(pc.is_error(self.command(c, cmd, GW)))
            wait_for(lambda: self.field(GW, "status") == device_status, "status %d" % device_status)
            for s in services:
                self.assertEqual(self.field(s, "status"), service_status)
            self.assertEqual(self.field(GW, "servicesCount"), len(services))

    def test_reboot_and_reconnect_come_back(self):
        self.call(control.handle, self.server, {"op": "device_commands", "reboot_ms": 50})
        self.set(CORE, {"qenStatus": "running", "qenConnected": True})
        c = self.client()
        self.command(c, 9, CORE)
        wait_for(lambda: self.field(CORE, "qenStatus") == "rebooting", "rebooting")
        wait_for(lambda: self.field(CORE, "qenStatus") == "running", "running again")
        self.command(c, 10, CORE)
        wait_for(lambda: self.field(CORE, "qenConnected", False) is False, "disconnected")
        wait_for(lambda: self.field(CORE, "qenConnected", False) is True, "connected again")

    def test_upgrade_sets_the_version_or_the_error(self):
        self.call(control.handle, self.server, {"op": "device_commands", "reboot_ms": 20})
        c = self.client()
        self.command(c, 8, GW, {(pc.S, 0x100405): "7.2", (pc.B, 0x100404): False})
        wait_for(lambda: self.field(GW, "qenVersion") == "7.2", "the new version")
        self.assertEqual(self.field(GW, "qenUpgradeStatus", ""), "")
        self.call(control.handle, self.server, {"op": "device_commands", "upgrade_error": "not enough space"})
        self.command(c, 8, CORE, {(pc.S, 0x100405): "7.3", (pc.B, 0x100404): True})
        wait_for(lambda: self.field(CORE, "qenUpgradeStatus") == "not enough space", "the error")
        self.assertNotEqual(self.field(CORE, "qenVersion"), "7.3")
        # Bad input: no version, an unknown device.
        self.assertError(self.command(c, 8, GW), 0xFE0005)
        self.assertError(self.command(c, 8, 987654, {(pc.S, 0x100405): "7.2"}), 0xFE0004)

    def test_mac_refresh_announces_the_stores_mappings(self):
        self.call(self.server.load_services, {"mac_refresh": [
            {"name": "fresh", "fields": {"address": "10.9.0.7", "mac": "02a1b2c3d4e6", "sourceType": 6}}]})
        c = self.client()
        before = self.call(control.handle, self.server, {"op": "list", "list": 62})["ids"]
        self.assertFalse(pc.is_error(c.request([103, 62], 30)))
        after = self.call(control.handle, self.server, {"op": "list", "list": 62})["ids"]
        self.assertEqual(len(after), len(before) + 1)
        self.assertEqual(self.get(after[-1])["sourceType"], 6)


if __name__ == "__main__":
    unittest.main()
