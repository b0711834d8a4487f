#!/usr/bin/env python3
"""Outside check of the object views page's device views against the test server on loopback.

The "Device" view is the tabbed device view; a device's settings window lists nine pages, two
devices' only "General" and "Polling"; no output of the page ever holds a device's stored
password; an upgrade chosen in the router-system device list reaches the server's traffic log
for the device selected, and the MAC mappings' "Refresh" reaches it as command 30.

usage: device_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from objectviews_check import run  # noqa: E402
from samplercheck import TestServer, fail  # noqa: E402

SECRET = "stored-device-pw"
NINE = ["General", "Polling", "Services", "Outages", "Snmp", "Qendrova", "Zorv", "History", "Tools"]


def lines_with(lines, prefix):
    return [line for line in lines if line.startswith(prefix)]


def main():
    sampler, peer_dir, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    server = TestServer(peer_dir, work)
    try:
        server.control({"op": "set", "id": 1100, "fields": {"fields": {"pwd": SECRET, "qendrova": True}}})
        everything = []

        lines = run(sampler, server.port, work, "--open", "Device")
        everything += lines
        if "view Device DeviceView" not in lines:
            fail("the device view: %r" % lines[:3])
        tabs = [line.split(" ", 2)[2] for line in lines_with(lines, "tab ")]
        if tabs != ["List", "Tree", "Qendrova", "Types", "Mac Mappings"]:
            fail("tabs %r" % tabs)

        lines = run(sampler, server.port, work, "--edit", "1100")
        everything += lines
        # Each page line whole and on its own: the session's log goes to standard error and never
        # runs into them.
        torn = [line for line in lines if "page " in line and not re.fullmatch(r"page \d+ \S+ [01]", line)]
        if torn:
            fail("torn page lines: %r" % torn)
        pages = [m.group(1) for m in (re.fullmatch(r"page \d+ (\S+) [01]", line) for line in lines) if m]
        if pages != NINE:
            fail("pages of one device: %r" % pages)

        # The router-system devices: gw selected, the sample version chosen from "Upgrade".
        since = len(server.control({"op": "traffic"})["entries"])
        lines = run(sampler, server.port, work, "--open", "Device", "--tab", "Qendrova/Device",
                    "--select", "gw", "--press", "Upgrade/sample Version")
        everything += lines
        if "pressed Upgrade sample Version" not in lines:
            fail("no upgrade pressed: %r" % lines[-5:])
        entries = server.control({"op": "traffic", "since": since})["entries"]
        upgrades = [e[3] for e in entries if "SYS_TO=[103, 15]" in e[3] and "SYS_CMD=8;" in e[3]]
        if len(upgrades) != 1 or "STD_ID=1100" not in upgrades[0] or "'sample Version'" not in upgrades[0]:
            fail("upgrade requests %r" % upgrades)

        lines = run(sampler, server.port, work, "--open", "Device", "--tab", "Mac Mappings", "--press", "Refresh")
        everything += lines
        if "pressed Refresh " not in lines:
            fail("no refresh pressed: %r" % lines[-5:])
        entries = server.control({"op": "traffic", "since": since})["entries"]
        if not any("SYS_CMD=30" in e[3] for e in entries if e[2] == "in"):
            fail("no MAC mapping refresh reached the server")

        for line in everything:
            if SECRET in line:
                fail("the password in the output: %r" % line)
            if line.startswith("DEBUG: "):
                fail("a log line among the page's lines: %r" % line)
        print("device views: ok")
    finally:
        server.stop()


if __name__ == "__main__":
    main()
