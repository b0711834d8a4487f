// The service, IP protocol and frame-type tables, and lookups in every name table.
#include "common/convert/NameTables.h"

#include "base/RefPtr.h"
#include "common/convert/TableEnum.h"

namespace {

// Maps numeric ids to fixed names, and offers the same tables as enumerations. Each table here
// ends in a row with a null name, which the counting and scanning loops stop at and which the
// binary search may read. Services and IP protocols are searched by halving, so their ids must
// ascend and a new row has to go in at its place, before the end row. Frame types are unordered
// and get a linear scan instead. Names may repeat, as "ircu" does for 6665 to 6669, so a name does
// not lead back to one id.
NameEntry const services[] = {
    {1, "tcpmux"},
    {5, "rje"},
    {7, "echo"},
    {9, "discard"},
    {11, "systat"},
    {13, "daytime"},
    {15, "netstat"},
    {17, "qotd"},
    {18, "rwp"},
    {19, "chargen"},
    {20, "ftp-data"},
    {21, "ftp"},
    {22, "ssh"},
    {23, "telnet"},
    {25, "smtp"},
    {29, "msg-icp"},
    {31, "msg-auth"},
    {33, "dsp"},
    {37, "time"},
    {38, "rap"},
    {39, "rlp"},
    {40, "mc-ftp"},
    {42, "name"},
    {43, "nicname"},
    {49, "tacacs"},
    {50, "re-mail-ck"},
    {53, "dns"},
    {57, "mtp"},
    {59, "nfile"},
    {63, "whois++"},
    {66, "sql-net"},
    {67, "bootps"},
    {68, "bootpc"},
    {69, "tftp"},
    {70, "gopher"},
    {79, "finger"},
    {80, "http"},
    {87, "link"},
    {88, "kerberos"},
    {95, "supdup"},
    {96, "dixie"},
    {98, "linuxconf"},
    {101, "hostname"},
    {102, "iso-tsap"},
    {105, "csnet-ns"},
    {106, "poppassd"},
    {109, "pop2"},
    {110, "pop3"},
    {111, "sunrpc"},
    {113, "auth"},
    {115, "sftp"},
    {117, "uucp-path"},
    {119, "nntp"},
    {120, "cfdptkt"},
    {123, "ntp"},
    {124, "secureid"},
    {129, "pwdgen"},
    {133, "statsrv"},
    {135, "epmap"},
    {137, "netbios-ns"},
    {138, "netbios-dgm"},
    {139, "netbios-ssn"},
    {150, "sql-net"},
    {152, "bftp"},
    {153, "sgmp"},
    {161, "snmp"},
    {175, "vmnet"},
    {177, "xdmcp"},
    {178, "nextstep"},
    {179, "bgp"},
    {180, "slmail"},
    {199, "smux"},
    {210, "z39.50"},
    {218, "mpp"},
    {220, "imap3"},
    {259, "esro-gen"},
    {311, "asip-webadmin"},
    {350, "matip-type-a"},
    {351, "matip-type-b"},
    {363, "rsvp-tunnel"},
    {366, "odmr"},
    {387, "aurp"},
    {389, "ldap"},
    {407, "timbuktu"},
    {434, "mobileip"},
    {443, "https"},
    {444, "snpp"},
    {445, "smb"},
    {458, "appleqtc"},
    {468, "photuris"},
    {500, "isakmp"},
    {512, "biff"},
    {513, "rlogin"},
    {514, "syslog"},
    {515, "lpr"},
    {517, "talk"},
    {520, "rip"},
    {521, "ripng"},
    {522, "uls"},
    {531, "irc"},
    {543, "klogin"},
    {545, "appleqtcsrvr"},
    {548, "afpovertcp"},
    {554, "rtsp"},
    {563, "nntps"},
    {575, "vemmi"},
    {581, "bdp"},
    {593, "ms-rpc"},
    {608, "sift-uft"},
    {626, "asia"},
    {631, "ipp"},
    {635, "mountd"},
    {636, "ldaps"},
    {642, "esro-emsdp"},
    {648, "rrp"},
    {655, "tinc"},
    {660, "mac-srvr-admin"},
    {666, "doom"},
    {674, "acap"},
    {687, "asipregistry"},
    {700, "buddyphone"},
    {705, "agentx"},
    {901, "swat"},
    {993, "imaps"},
    {995, "pop3s"},
    {1062, "veracity"},
    {1080, "socks"},
    {1085, "webobjects"},
    {1227, "dns2go"},
    {1352, "lotusnote"},
    {1381, "apple-licman"},
    {1417, "timbuktu-srv1"},
    {1418, "timbuktu-srv2"},
    {1419, "timbuktu-srv3"},
    {1420, "timbuktu-srv4"},
    {1433, "ms-sql-s"},
    {1434, "ms-sql-m"},
    {1494, "ica"},
    {1503, "t.120"},
    {1521, "oracle-sql"},
    {1525, "prospero-np"},
    {1526, "pdap-np"},
    {1527, "tlisrv"},
    {1604, "icabrowser"},
    {1680, "microcom-sbp"},
    {1701, "l2tp"},
    {1719, "h323gatestat"},
    {1720, "h323hostcall"},
    {1723, "pptp"},
    {1755, "ms-streaming"},
    {1758, "tftp-mcast"},
    {1812, "radius"},
    {1813, "radius-acct"},
    {1818, "etftp"},
    {1973, "dlsrap"},
    {1985, "hsrp"},
    {1999, "tcp-id-port"},
    {2000, "bwtest"},
    {2001, "glimpse"},
    {2049, "nfs"},
    {2064, "distributed-net"},
    {2065, "dlsrpn"},
    {2067, "dlswpn"},
    {2106, "mzap"},
    {2301, "cpq-wbem"},
    {2336, "appleugcontrol"},
    {2427, "mgcp-gateway"},
    {2504, "wlbs"},
    {2535, "madcap"},
    {2543, "reftek"},
    {2592, "netrek"},
    {2628, "dict"},
    {2727, "mgcp-callagent"},
    {2998, "realsecure"},
    {3000, "hbci"},
    {3031, "eppc"},
    {3128, "squid"},
    {3130, "icpv2"},
    {3264, "ccmail"},
    {3283, "net-assistant"},
    {3288, "cops"},
    {3305, "odette-ftp"},
    {3306, "mysql"},
    {3389, "ms-wbt-server"},
    {3986, "tulmar"},
    {3987, "tulmar-tls"},
    {4000, "icq"},
    {4321, "rwhois"},
    {4333, "msql"},
    {4827, "htcp"},
    {5004, "avt-profile-1"},
    {5005, "avt-profile-2"},
    {5010, "yahoo"},
    {5060, "sip"},
    {5190, "aol"},
    {5423, "virtualuser"},
    {5500, "fcp-addr-srvr1"},
    {5501, "fcp-addr-srvr2"},
    {5502, "fcp-srvr-inst1"},
    {5503, "fcp-srvr-inst2"},
    {5504, "fcp-cics-gw1"},
    {5631, "pcanywheredata"},
    {5632, "pcanywherestat"},
    {5678, "discovery"},
    {5800, "vnc-1"},
    {5900, "vnc-2"},
    {6112, "dtspcd"},
    {6665, "ircu"},
    {6666, "ircu"},
    {6667, "ircu"},
    {6668, "ircu"},
    {6669, "ircu"},
    {6699, "napster"},
    {6970, "rtp"},
    {7007, "msbd"},
    {7070, "arcp"},
    {7778, "unreal"},
    {8010, "wingate"},
    {8080, "http-alt"},
    {8291, "tulmar"},
    {8383, "imail-www"},
    {8875, "napster-2"},
    {8888, "napster-3"},
    {11371, "pgp5-key"},
    {14237, "hotsync-1"},
    {14238, "hotsync-2"},
    {18888, "liquidaudio"},
    {21157, "activision"},
    {26000, "quake"},
    {27001, "quake-world"},
    {27015, "half-life"},
    {27960, "quake3"},
    {0, nullptr},
};

// The ids must stay ascending, because ipProtocolName searches by halving; a row out of place
// could make itself or its neighbours impossible to find.
NameEntry const ipProtocols[] = {
    {1, "icmp"},       {2, "igmp"},  {3, "ggp"},        {4, "ipencap"},   {5, "st"},
    {6, "tcp"},        {8, "egp"},   {12, "pup"},       {17, "udp"},      {20, "hmp"},
    {22, "xns-idp"},   {27, "rdp"},  {29, "iso-tp4"},   {36, "xtp"},      {37, "ddp"},
    {39, "idpr-cmtp"}, {47, "gre"},  {50, "ipsec-esp"}, {51, "ipsec-ah"}, {73, "rspf"},
    {81, "vmtp"},      {89, "ospf"}, {94, "ipip"},      {98, "encap"},    {0, nullptr},
};

// Not ordered: the last row gives frame type 0 the name "ip" as well.
NameEntry const ethertypes[] = {
    {0x0004, "802.2"}, {0x0060, "loop"}, {0x0800, "ip"}, {0x0806, "arp"}, {0x8100, "rarp"},
    {0x8137, "ipx"},   {0x86DD, "ipv6"}, {0, "ip"},      {0, nullptr},
};

}  // namespace

NameEntry const* serviceTable() {
  return services;
}
NameEntry const* ipProtocolTable() {
  return ipProtocols;
}
// Not fit for findName, which needs ascending ids: the row for type 0 stands after 0x86DD. Use
// ethertypeName to look up a single type.
NameEntry const* ethertypeTable() {
  return ethertypes;
}

// Stops at the null name and not at id 0, since 0 can be a real id: the frame-type table counts 8
// rows, its last one having id 0. The end row is not counted.
unsigned tableSize(NameEntry const* table) {
  unsigned n = 0;
  while (table[n].name)
    ++n;
  return n;
}

// Finds the first row whose id is not below the wanted one, then checks that it is an exact match.
// Needs ascending ids and a readable end row at table[size]. For protocol 81 among the 24 IP
// protocol rows, mid runs through 12, 18, 21, 20 and 19, and lo ends at 20, "vmtp".
char const* findName(NameEntry const* table, unsigned size, uint32_t id) {
  unsigned lo = 0;
  unsigned hi = size;
  while (lo < hi) {
    // Taking half the distance from lo avoids the overflow that adding lo and hi could cause.
    unsigned mid = lo + (hi - lo) / 2;
    if (table[mid].id < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  // When every id is below the wanted one, lo equals size and this reads the end row, whose null
  // name gives the null result. That is why the end row must exist even though size leaves it out.
  return table[lo].name && table[lo].id == id ? table[lo].name : nullptr;
}

// Counts the rows first, so each call walks the whole table before the search; callers that know
// the size should use the other form.
char const* findName(NameEntry const* table, uint32_t id) {
  return findName(table, tableSize(table), id);
}

// Passes the known table size, which spares a count over the very long manufacturer table on each
// lookup.
char const* manufacturerName(uint32_t oui) {
  return findName(manufacturerTable(), manufacturerTableSize(), oui);
}
char const* serviceName(uint32_t port) {
  // The minus 1 takes the end row out of the search range while leaving it in place at
  // table[size], where findName may read it. The size follows the array by itself when rows are
  // added.
  return findName(services, sizeof services / sizeof *services - 1, port);
}
char const* ipProtocolName(uint32_t protocol) {
  return findName(ipProtocols, sizeof ipProtocols / sizeof *ipProtocols - 1, protocol);
}
char const* ethertypeName(uint32_t type) {
  // A linear scan, because the rows are not in id order. The loop ends on the null name, so type 0
  // still reaches its own row and gives "ip"; an unknown type gives null.
  for (NameEntry const* e = ethertypes; e->name; ++e) {
    if (e->id == type)
      return e->name;
  }
  return nullptr;
}

// Built once for the run in one linear pass; the shared array cache would insert its tens of
// thousands of rows one by one.
IEnum* getManufacturerNames() {
  // Created on the first call and then held by the static reference, which keeps the object behind
  // the returned plain pointer alive. TableEnum leaves out rows that do not ascend, so the
  // manufacturer table must be sorted.
  static ref_ptr<IEnum> names = new TableEnum(manufacturerTable());
  return names.get();
}
IEnum* getServiceNames() {
  return getMapEntryEnum(services);
}
IEnum* getIpProtocolNames() {
  return getMapEntryEnum(ipProtocols);
}
IEnum* getEthertypeNames() {
  // A TableEnum would not do for this table: it would drop the row for type 0, whose id is not
  // above the 0x86DD before it.
  return getMapEntryEnum(ethertypes);
}
