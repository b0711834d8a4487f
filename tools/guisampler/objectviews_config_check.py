#!/usr/bin/env python3
"""Outside check of the object views page's configuration views against the test server.

Every configuration type opens its view and prints "done" last; a probe's "Packet Size" typed in
its settings window is what the server's control channel reads afterwards, a refused size
changes nothing, and two probes edited at once both take a typed value and keep their names; an SNMPv3 profile's passwords and community appear nowhere in the page's output
(with its trace), nor in the CSV export (read with Python's csv, the community column all "***"),
while a typed password still reaches the server. A notification, a service and a device open
by their ids with no lookup of their lists refused.

usage: objectviews_config_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import csv
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail  # noqa: E402

VIEWS = {
    "Snmp Profile": "SnmpProfileListView",
    "Syslog Rule": "SyslogRuleListView",
    "Snmp Trap Rule": "SnmpTrapRuleListView",
    "Tool": "ToolListView",
    "History Action": "HistoryActionListView",
    "Probe": "ProbeListView",
}
SECRETS = ["opsuser-c0mm", "auth-S3cret", "crypt-S3cret", "auth-N3w"]


def run(sampler, port, work, *args):
    env = dict(os.environ, ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret",
               ZORV_DISPLAY="headless")
    result = subprocess.run([sampler, "--page", "objectviews", "--png", os.path.join(work, "page.png"),
                             "--server", "127.0.0.1:%d" % port] + list(args),
                            env=env, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        fail("%s: status %d: %s" % (" ".join(args), result.returncode, result.stderr[-2000:]))
    lines = result.stdout.splitlines()
    # The window trace goes on while the page closes, after "done".
    page_lines = [x for x in lines if not x.startswith(("frame ", "page "))] if "--trace" in args else lines
    if not page_lines or page_lines[-1] != "done":
        fail("%s: the last line is not done: %s" % (" ".join(args), lines[-3:]))
    return lines, result.stderr


def field(server, oid, name):
    return server.control({"op": "get", "id": oid})["object"]["fields"].get(name)


def main():
    sampler, peer_dir, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    server = TestServer(peer_dir, work)
    try:
        server.control({"op": "add", "object": {"type": "Probe", "id": 1090, "name": "echo",
                                                "fields": {"typeID": 1}}})
        server.control({"op": "add", "object": {
            "type": "Snmp Profile", "id": 1095, "name": "secure",
            "fields": {"version": 3, "community": "opsuser-c0mm", "v3Security": 2,
                       "v3AuthPassword": "auth-S3cret", "v3CryptPassword": "crypt-S3cret"}}})
        for type_name, cls in VIEWS.items():
            lines, _ = run(sampler, server.port, work, "--open", type_name)
            if "view %s %s" % (type_name, cls) not in lines:
                fail("%s: no view line: %s" % (type_name, lines[:3]))

        lines, _ = run(sampler, server.port, work, "--edit", "1090", "--type", "Packet Size=1500")
        if "window echo - Probe" not in lines or "item Ok 1" not in lines:
            fail("the probe's window: %s" % lines)
        if "stored icmpSize 1500" not in lines or field(server, 1090, "icmpSize") != 1500:
            fail("the typed packet size: %s, server %s" % (lines, field(server, 1090, "icmpSize")))
        lines, _ = run(sampler, server.port, work, "--edit", "1090", "--type", "Packet Size=27")
        if "invalid Packet Size" not in lines or field(server, 1090, "icmpSize") != 1500:
            fail("a refused packet size: %s, server %s" % (lines, field(server, 1090, "icmpSize")))
        # Two probes edited at once: each keeps its name and both take the typed value.
        lines, _ = run(sampler, server.port, work, "--edit", "1020,1090", "--type", "TTL=70")
        if lines.count("stored icmpTtl 70") != 2 or "window ping, echo - 2 Probes" not in lines:
            fail("two probes at once: %s" % lines)
        for oid, name in ((1020, "ping"), (1090, "echo")):
            got = server.control({"op": "get", "id": oid})["object"]
            if got["name"] != name or got["fields"].get("icmpTtl") != 70:
                fail("probe %d after the common edit: %s" % (oid, got))
        lines, _ = run(sampler, server.port, work, "--edit", "1090", "--list", "Type")
        if "entry Type 1 ICMP" not in lines or "entry Type 8 Function" not in lines:
            fail("the probe types: %s" % lines)

        # Any object the session mirrors opens, whichever lists the page asked for first; its
        # type's list is mirrored with the client's class, so no lookup is refused.
        server.control({"op": "add", "object": {"type": "Notification", "id": 1096, "name": "pager"}})
        for oid, window in ((1096, "window pager - Notification"), (1200, "window ping on gw - Service"),
                            (1100, "window gw - Device")):
            lines, errors = run(sampler, server.port, work, "--edit", str(oid))
            if window not in lines:
                fail("--edit %d: %s %s" % (oid, lines[:5], errors[-500:]))
            refused = [x for x in lines + errors.splitlines() if "refused" in x]
            if refused:
                fail("--edit %d: %s" % (oid, refused))

        path = os.path.join(work, "profiles.csv")
        lines, errors = run(sampler, server.port, work, "--open", "Snmp Profile", "--csv", path, "--edit", "1095",
                            "--type", "Auth Password=auth-N3w", "--trace")
        if "stored v3AuthPassword ***" not in lines:
            fail("the typed password: %s" % lines)
        if field(server, 1095, "v3AuthPassword") != "auth-N3w":
            fail("the server's password: %s" % field(server, 1095, "v3AuthPassword"))
        with open(path, newline="") as f:
            rows = list(csv.reader(f))
        text = "\n".join(lines) + errors + repr(rows)
        for secret in SECRETS:
            if secret in text:
                fail("%s reached the page's output or CSV" % secret)
        community = rows[0].index("Community")
        if len(rows) < 3 or any(r[community] != "***" for r in rows[1:]):
            fail("the community column: %s" % rows)
    finally:
        server.stop()
    print("objectviews_config_check: ok")


if __name__ == "__main__":
    main()
