"""Writes sample-network.json: a small network for demonstrations and tests.
Run it again after changing it: python3 make_sample.py > sample-network.json"""

import json
import math
import sys

objs = []


def obj(type_name, oid, name, **fields):
    objs.append({"type": type_name, "id": oid, "name": name, "fields": fields})


obj("Server Configuration", 1000, "config", version=1, probeInterval=30,
    localAddrs=["10.0.0.2"], snmpProfileID="@public", mapBackgroundColor="0xFFFFFF")
obj("Snmp Profile", 1001, "public", version=1, community="public", port=161)
obj("Snmp Profile", 1002, "none", version=-1)
for i, n in enumerate(["Router", "Switch", "Server", "Some Device"]):
    obj("Device Type", 1010 + i, n)
obj("Probe", 1020, "ping", typeID=1)
obj("Probe", 1021, "http", typeID=3, defaultPort=80,
    tcpSend1="GET / HTTP/1.0\r\n\r\n", tcpReceive1="HTTP/1.*")
obj("Probe", 1022, "ssh", typeID=3, defaultPort=22)
obj("Link Type", 1030, "Ethernet", style=0, thickness=2)
obj("Link Type", 1031, "Wireless", style=1, thickness=1)
obj("Network Map", 1040, "Main", type="Network Map Element", defaultZoom=100)
obj("Panel", 1045, "Main panel", type="Panel Element", topElementID=1046)
obj("Panel Element", 1046, "main-panel-top", panelID=1045, objID=1040)

nets = [("LAN", "10.0.0.0", "255.255.255.0"), ("Servers", "10.0.1.0", "255.255.255.0"),
        ("WLAN", "10.0.2.0", "255.255.255.0")]
for i, (n, addr, mask) in enumerate(nets):
    obj("Network", 1050 + i, n, subnets=[addr, mask], netMapID=1040,
        netMapElementID="@e-" + n)

devs = [("gw", "Router", "10.0.0.1", 0), ("core-switch", "Switch", "10.0.0.2", 0),
        ("ap-1", "Some Device", "10.0.2.10", 2), ("ap-2", "Some Device", "10.0.2.11", 2)]
devs += [("srv-%d" % i, "Server", "10.0.1.%d" % (10 + i), 1) for i in range(1, 9)]
devs += [("pc-%d" % i, "Some Device", "10.0.0.%d" % (100 + i), 0) for i in range(1, 9)]

sid = 1200
for i, (n, t, addr, net) in enumerate(devs):
    probes = ["ping"] + (["http"] if t == "Server" else [])
    obj("Device", 1100 + i, n, addresses=[addr], dnsNames=[n + ".example.lan"],
        typeID="@" + t, snmpProfileID="@none" if t == "Some Device" else "@public",
        netMapIDs=[1040], netMapElementIDs=["@e-" + n], status=1,
        servicesCount=len(probes), servicesUp=len(probes), customField1="rack %d" % (i % 4))
    for p in probes:
        obj("Service", sid, "%s on %s" % (p, n), deviceID=1100 + i, probeID="@" + p,
            status=1, enabled=True)
        sid += 1

eid = 1300
for i, (n, addr, mask) in enumerate(nets):
    obj("Network Map Element", eid, "e-" + n, mapID=1040, type=0, itemType=1,
        itemID=1050 + i, itemX=200 + 300 * i, itemY=100)
    eid += 1
for i, (n, t, addr, net) in enumerate(devs):
    obj("Network Map Element", eid, "e-" + n, mapID=1040, type=0, itemType=0,
        itemID=1100 + i, itemX=50 + 45 * i, itemY=300 + (i % 3) * 60)
    eid += 1
for i, (n, t, addr, net) in enumerate(devs):
    obj("Network Map Element", eid, "l-" + n, mapID=1040, type=1, linkFrom="@e-" + n,
        linkTo="@e-" + nets[net][0], linkID=1400 + i)
    obj("Link", 1400 + i, "link " + n, netMapID=1040, netMapElementID=eid,
        typeID="@Wireless" if net == 2 else "@Ethernet", masteringType=0,
        speed=54000000 if net == 2 else 1000000000)
    eid += 1

readme = "Sample network of the test server.\n"
obj("File", 1500, "readme.txt", fullName="readme.txt", size=len(readme))
# One object of every other type the server keeps a list of, with a value in nearly every field:
# what the client's mirrors and tables of each type get to show. References name sample objects.
sys.path.insert(0, __import__("os").path.join(__import__("os").path.dirname(__file__), ".."))
from testpeer.types_table import TYPE_TABLE  # noqa: E402

SAMPLE_FIELDS = {
    "Agent": {"address": "10.0.0.3", "user": "operator", "pwd": "agent-secret",
              "parentID": -1, "tulmarPort": 8729},
    "Device Group": {},
    "Mac Mapping": {"mac": "02a1b2c3d4e5", "sourceDeviceID": "@gw"},
    "Address List": {"type": "Address List Entry"},
    "Address List Entry": {"listID": "@sample Address List", "address.first": "10.0.5.1",
                           "address.second": "10.0.5.99"},
    "Discover Info": {"network.first": "10.0.0.0", "network.second": "10.0.0.255",
                      "scanNetworks": ["10.0.1.0", "10.0.1.255"], "singleTime": False,
                      "netMapID": 1040},
    "Notification": {"mailServer": "10.0.1.25", "mailPort": 25, "mailTo": "ops@example.lan",
                     "activity": [0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0],
                     "statusList": [0x00010002, 0x00020001]},
    "Remote Action": {"type": 0, "popupText": "Service down", "deviceID": "@gw",
                      "executeCommand": ""},
    "Syslog Rule": {"src.first": "10.0.0.1", "src.second": "10.0.0.254", "regexp": "link down"},
    "Snmp Trap Rule": {"src.first": "10.0.2.0", "src.second": "10.0.2.255", "trapIDs": [1, 3]},
    "Function": {"code": "x + 1", "descr": "adds one", "minArguments": 1, "maxArguments": 1,
                 "argumentDescrs": ["x"], "builtin": False},
    "History Action": {"status": 2, "time": 1700000600},
    "Tool": {"type": 0, "command": "ping [Device.FirstAddress]", "deviceID": "@gw"},
    "Note": {"objID": "@gw", "timeAdded": 1700000100},
    "Version": {"arch": "x86"},
    "Data Source": {"type": 2, "unit": "ms", "functionDevice": "@gw", "functionCode": "ping()",
                    "functionInterval": 60},
    "Chart": {"type": "Chart Line", "ordered": True},
    "Chart Line": {"chartID": "@sample Chart", "sourceID": "@sample Data Source",
                   "lineStyle": 2, "lineColor": "0x0000FF", "fillColor": "0x00FF00",
                   "lineOpacity": 80, "fillOpacity": 10},
    "Log Entry": {"time": 1700000200},
}


def sample_value(name, codec, code, k):
    """A plain value unlike the usual defaults, for a field with no value of its own here."""
    if code == 1009 or codec == "raw":
        return None  # references and byte records only where given
    if codec == "bool":
        return True
    if codec in ("IPv4",) or code == 1013:
        return "10.9.%d.%d" % (k // 200, 1 + k % 200)
    if codec == "u32":
        if code == 1010:
            return "0x%06X" % ((0x3A5F17 * k) & 0xFFFFFF)
        if code == 1011:
            return 1700000000 + 3600 * k
        return 1  # a valid choice of nearly every selection
    if codec == "u64":
        return 1000000 * (k + 1)
    if codec == "string":
        return "%s %d" % (name, k)
    if codec == "IPv6":
        return "2001:db8::%x" % k
    if codec == "u32 list":
        return [1, 2]
    if codec == "IPv4 list":
        return ["10.9.100.%d" % (1 + k % 200)]
    if codec == "string list":
        return ["%s one" % name, "%s two" % name]
    return None


# The configuration away from its defaults too: the server's time zone, drawing and discovery.
config = next(o for o in objs if o["type"] == "Server Configuration")
for fname, value in {"timeZoneHistory": [0, 3600, 1679792400, 7200], "uniqueID": "5a0e11c0ffee",
                     "probeTimeout": 5, "probeDownCount": 3, "syslogPort": 1514,
                     "mapAntialiasedGeometry": True, "mapUpColor": "0x22C02A",
                     "mapLinkThickness": 3, "mapDepStyle": 0, "chartGridColor": "0xA0A0A0",
                     "chartLineColors": [0x0000FF, 0xFF0000], "customColors": [0x123456],
                     "discoverBlackList": "10.0.0.99", "discoverNamePreference": 2,
                     "discoverHops": 2, "undoQueueSize": 30, "confirmRemove": False,
                     "contentsPaneBehavior": 0, "statsTx": 123456, "statsRx": 654321}.items():
    config["fields"].setdefault(fname, value)

present = {o["type"] for o in objs}
for tname, type_id, _base, fields in TYPE_TABLE:
    if type_id in (None, 1) or tname in present:
        continue
    given = SAMPLE_FIELDS.get(tname, {})
    values = {}
    for k, (fname, fid, codec, code, flags, _default) in enumerate(fields):
        if fid is None or flags & 0x80000000:
            continue
        value = given.get(fname, sample_value(fname, codec, code, k))
        if value is not None:
            values[fname] = value
    for fname, value in given.items():
        values.setdefault(fname, value)
    objs.append({"type": tname, "name": "sample " + tname, "fields": values})

# Two data sources with a day of values at every level (raw each minute, 10-minute, 2-hour and
# 1-day rows), one raw value not a number: the charts' sample data.
next(o for o in objs if o["type"] == "Data Source")["id"] = 1650
obj("Data Source", 1651, "uplink traffic", type=2, unit="bit/s", functionDevice="@gw",
    functionCode="rx()", functionInterval=60)
CHART_DAY = 1700006400
chart_tables = {"69": [], "70": [], "71": [], "72": []}
for source, wave in ((1650, lambda i: round(20 + 5 * math.sin(i / 30.0), 3)),
                     (1651, lambda i: round(1e6 * (2 + math.sin(i / 100.0)), 1))):
    raw = [wave(i) for i in range(1440)]
    for table, minutes in (("69", 1), ("70", 10), ("71", 120), ("72", 1440)):
        for k in range(1440 // minutes):
            part = raw[k * minutes:(k + 1) * minutes]
            chart_tables[table].append([source, CHART_DAY + 60 * minutes * k,
                                        round(sum(part) / len(part), 3)])
chart_tables["69"][720][2] = "nan"

# Outage history in the table's column order: service, device, map, time, status (0 resolved,
# 1 active), duration. The last one is still active.
outages = [[1200 + i, 1100 + i, 1040, 1700000000 + 600 * i, 1 if i == 2 else 0, 0 if i == 2 else 300]
           for i in range(3)]

# The discovery black lists the server settings suggest.
black_lists = ["lab hosts", "guest network"]

json.dump({"objects": objs, "files": {"/zorv/files/readme.txt": {"text": readme}},
           "tables": {"18": outages, **chart_tables}, "black_lists": black_lists}, sys.stdout, indent=1)
sys.stdout.write("\n")
