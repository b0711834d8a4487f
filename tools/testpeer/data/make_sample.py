"""Writes sample-network.json: a small network for demonstrations and tests.
Run it again after changing it: python3 make_sample.py > sample-network.json"""

import json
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
obj("Probe", 1020, "ping", typeID=0)
obj("Probe", 1021, "http", typeID=1, defaultPort=80,
    tcpSend1="GET / HTTP/1.0\r\n\r\n", tcpReceive1="HTTP/1.*")
obj("Probe", 1022, "ssh", typeID=1, defaultPort=22)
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
# Outage history: device, service, start, probe, end, reason (six u32 columns).
outages = [[1100 + i, 1200 + i, 1700000000 + 600 * i, 1020, 1700000300 + 600 * i, 0]
           for i in range(3)]

json.dump({"objects": objs, "files": {"/zorv/files/readme.txt": {"text": readme}},
           "tables": {"18": outages}}, sys.stdout, indent=1)
sys.stdout.write("\n")
