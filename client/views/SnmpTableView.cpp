// The SNMP table lists: their mirrors, columns, filters and Tools addresses, the refresh request
// and the tab view of one device.
#include "client/views/SnmpTableView.h"

#include "base/MemberListener.h"
#include "base/Text.h"
#include "client/object/ObjectTable.h"
#include "client/router/QenMirrors.h"
#include "client/views/SnmpDialogs.h"
#include "client/views/SnmpInterfaceIndex.h"
#include "client/views/SnmpInterfaces.h"
#include "client/views/SnmpRows.h"
#include "common/convert/NumberConvertors.h"
#include "common/convert/text/AddressText.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/ObjectConvertors.h"
#include "common/session/Session.h"
#include "common/snmp/OidConvertor.h"
#include "gui/control/Control.h"
#include "gui/control/Toolbar.h"
#include "gui/enum/OtherIdEnum.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "platform/WinUser.h"

namespace {

// Builds the list for one kind of SNMP table, and the view that holds one such list per kind as
// tabs. The constructor picks the mirror, hooks up the refresh button and keys, narrows the rows
// to the device, adds the kind's columns and then sends the first table request. The Kind value
// selects the mirror, the title, the columns and the row dialog, so a new kind needs a place in
// both switches that build the list, in both title arrays and, if it has a window, in
// createWindow. Rows reach the columns as untyped pointers, which the convertors cast back.
constexpr uint32_t snmpListRefreshImage = 2016;
constexpr uint32_t snmpListRefreshDisabledImage = 2017;

// Each value table closes with the pair whose name is null, so the value 0 cannot be given a name
// of its own in the middle of a table.
constexpr MapEntry snmpArpTypes[] = {
    {1, "other"}, {2, "invalid"}, {3, "dynamic"}, {4, "static"}, {0, nullptr}};
constexpr MapEntry snmpBridgeStatus[] = {{1, "other"}, {2, "invalid"}, {3, "learned"},
                                         {4, "self"},  {5, "mgmt"},    {0, nullptr}};
constexpr MapEntry snmpLeaseTypes[] = {{1, "static"},         {2, "dynamic"},
                                       {3, "expired"},        {4, "configurationReserved"},
                                       {5, "serverReserved"}, {0, nullptr}};
constexpr MapEntry snmpLeaseProtocols[] = {
    {1, "none"}, {2, "bootp"}, {3, "dhcp"}, {4, "bootpOrDhcp"}, {0, nullptr}};
// Indexed by Kind, so the order must follow the enum; getTitle reads it with kind_ and checks the
// range first.
char const* const snmpListTitles[] = {"Snmp Interfaces",
                                      "Snmp Ips",
                                      "Snmp Routes",
                                      "Snmp Arps",
                                      "Snmp Bridges",
                                      "Snmp Storages",
                                      "Snmp Cpus",
                                      "Snmp Wireless Stations",
                                      "Snmp Wireless Registration Table",
                                      "Snmp Queues",
                                      "Snmp Dhcp Leases"};

// The table's mirror; route and ARP rows are made as the classes that carry their marks.
ref_ptr<AMirror> snmpListMirror(Session* session, SnmpTableView::Kind kind) {
  // Without a session the list is built over a null mirror, and createWindow then refuses to open
  // anything.
  if (!session)
    return nullptr;
  switch (kind) {
    case SnmpTableView::interfaces:
      return session->getMirror<SnmpInterface>();
    case SnmpTableView::ips:
      return session->getMirror<SnmpIp>();
    case SnmpTableView::routes: {
      // The session's own route mirror is looked up only for its path. A second mirror is started
      // on that path with SnmpRouteRow as the row class, because the overridden marks and text
      // colour take effect only if the rows really are of that class.
      AMirror* shared = session->getMirror<SnmpRoute>();
      return shared ? startQenMirror<SnmpRouteRow>(session, shared->path()) : nullptr;
    }
    case SnmpTableView::arps: {
      // Same scheme as for routes: the path comes from the session's mirror, the row class is
      // SnmpArpRow.
      AMirror* shared = session->getMirror<SnmpArp>();
      return shared ? startQenMirror<SnmpArpRow>(session, shared->path()) : nullptr;
    }
    case SnmpTableView::bridges:
      return session->getMirror<SnmpBridgeFdbEntry>();
    case SnmpTableView::storages:
      return session->getMirror<SnmpStorage>();
    case SnmpTableView::cpus:
      return session->getMirror<SnmpCpu>();
    case SnmpTableView::wirelessStations:
      return session->getMirror<SnmpWirelessStation>();
    case SnmpTableView::registrations:
      return session->getMirror<SnmpRegistrationTableEntry>();
    case SnmpTableView::queues:
      return session->getMirror<SnmpQueue>();
    case SnmpTableView::dhcpLeases:
      return session->getMirror<SnmpDhcpLease>();
    default:
      return nullptr;
  }
}

// The address in host order, for counting a mask's leading ones.
uint32_t snmpHostOrder(uint32_t networkOrder) {
  return (networkOrder & 0xFF) << 24 | (networkOrder & 0xFF00) << 8 | (networkOrder >> 8 & 0xFF00) |
         networkOrder >> 24;
}

uint32_t snmpPrefixOf(uint32_t mask) {
  uint32_t host = snmpHostOrder(mask);
  uint32_t bits = 0;
  // The limit is tested before the shift: for a mask of all ones bits reaches 32, and shifting a
  // 32-bit value by 32 is undefined.
  while (bits < 32 && (host & (0x80000000u >> bits)))
    ++bits;
  return bits;
}

// "address/prefix" of two address members of the row.
IColumnValue* snmpNetworkColumn(MemberAccess address, MemberAccess mask) {
  // No member accessor is given, so the convertor works on the whole row and can combine two
  // fields in one cell. The accessors are captured by value because cells are converted after this
  // function has returned. The const_cast is there for the accessors, which take a mutable object;
  // the row is only read.
  return createFieldColumn(nullptr, newFunctionConvertor([address, mask](void const* row) {
                             auto* object = const_cast<BaseObject*>(static_cast<BaseObject const*>(row));
                             uint32_t a = *static_cast<uint32_t*>(address(object));
                             uint32_t m = *static_cast<uint32_t*>(mask(object));
                             return formatIpv4Address(a) + formatString("/%u", snmpPrefixOf(m));
                           }),
                           nullptr, true);
}

}  // namespace

// A const array at namespace scope would be private to this source; the extern declarations in
// SnmpTableView.h give these tables external linkage, so that include must stay.
MapEntry const snmpInterfaceStatus[] = {{1, "up"}, {2, "down"}, {3, "testing"}, {0, nullptr}};
MapEntry const snmpRouteTypes[] = {
    {1, "other"}, {2, "invalid"}, {3, "direct"}, {4, "indirect"}, {0, nullptr}};
// "any" first, for filters; the plain type names follow it.
MapEntry const snmpInterfaceTypesWithAny[] = {{0xFFFFFFFF, "any"},
                                              {1, "other"},
                                              {2, "regular1822"},
                                              {3, "hdh1822"},
                                              {4, "ddn-x25"},
                                              {5, "rfc877-x25"},
                                              {6, "ethernet-csmacd"},
                                              {7, "iso88023-csmacd"},
                                              {8, "iso80024-tokenBus"},
                                              {9, "iso88025-tokenRing"},
                                              {10, "iso88026-man"},
                                              {11, "starLan"},
                                              {12, "proteon-10Mbit"},
                                              {13, "proteon-80Mbit"},
                                              {14, "hyperchannel"},
                                              {15, "fddi"},
                                              {16, "lapb"},
                                              {17, "sdlc"},
                                              {18, "ds1"},
                                              {19, "e1"},
                                              {20, "basicISDN"},
                                              {21, "primaryISDN"},
                                              {22, "propPointToPointSerial"},
                                              {23, "ppp"},
                                              {24, "software loopback"},
                                              {25, "eon"},
                                              {26, "ethernet-3Mbit"},
                                              {27, "nsip"},
                                              {28, "slip"},
                                              {29, "ultra"},
                                              {30, "ds3"},
                                              {31, "sip"},
                                              {32, "frame-relay"},
                                              {63, "isdn"},
                                              {71, "ieee80211"},
                                              {118, "hdlc"},
                                              {131, "tunnel"},
                                              {135, "l2vlan"},
                                              {188, "radioMAC"},
                                              {209, "bridge"},
                                              {0, nullptr}};
// Points at the second entry of the table above, so both names share one array and one closing
// pair. "any" must stay the single entry before the real types, or the plain list would start at
// the wrong place.
MapEntry const* const snmpInterfaceTypes = snmpInterfaceTypesWithAny + 1;

// An interface index is unique only within one device, so the agent and the address are part of
// the lookup. This asks for an index object on each call; code that fills many cells should hold
// one, as addKindColumns does.
string snmpInterfaceName(Session* session, uint32_t agent, uint32_t address, uint32_t ifIndex) {
  ref_ptr<SnmpInterfaceIndex> index = createSnmpInterfaceIndex(session);
  return index->name(agent, address, ifIndex);
}

// The base is constructed before kind_ and deviceId_ are set, which is why its initialiser uses
// the argument kind rather than the member. The temporary reference from snmpListMirror lasts
// until the base constructor has returned.
SnmpTableView::SnmpTableView(IBase* parent, Session* session, Kind kind, uint32_t deviceId)
    : ListPanel(parent, session, snmpListMirror(session, kind).get(), nullptr),
      kind_(kind),
      deviceId_(deviceId) {
  addStandardActions();
  // A panel without a table, toolbar or table widget just lacks the matching refresh controls; the
  // filter, columns and first request below do not depend on them.
  if (ObjectTable* table = objectTable()) {
    if (Toolbar* bar = table->toolbar()) {
      bar->addSpacer(separatorItem);
      bar->addIconItem(refreshItem, "Refresh", programImage(snmpListRefreshDisabledImage),
                       programImage(snmpListRefreshImage));
      // The subscriptions are kept in watches_, which the destructor clears; the button and both
      // keys lead to the same handler.
      watches_->add(bar->itemEvent(refreshItem), makeListener(this, &SnmpTableView::onRefreshEvent));
    }
    if (Table* widget = table->table()) {
      watches_->add(widget->keyEvent(VK_F5, refreshItem), makeListener(this, &SnmpTableView::onRefreshEvent));
      // Letter keys have their upper-case character as virtual key code, so 'R' stands beside
      // VK_F5 here.
      watches_->add(widget->keyEvent('R', refreshItem), makeListener(this, &SnmpTableView::onRefreshEvent));
    }
  }
  // noId stands for the rows of all devices, so no device filter is set then.
  if (deviceId != BaseObject::noId)
    setFilter(new DeviceRowsFilter(session, deviceId));
  // Reads kind_ and deviceId_, so both must be set by now. The age column comes after it and is
  // added for every kind.
  addKindColumns();
  addColumn(createAgeColumn(memberAccess<&SnmpObject::updateTime>(), session), "Updated Before", 70, false,
            false);
  // Sent last, when the filter and columns are in place.
  refresh();
}

SnmpTableView::~SnmpTableView() {
  // Dropped while the list is still whole, before its other members and the base are destroyed, so
  // that no refresh event can arrive during the teardown.
  watches_ = nullptr;
}

uint32_t SnmpTableView::featureFlags() {
  return listactions::CanOpen;
}

string SnmpTableView::getTitle() {
  // kindCount or any larger value would index past the end of the title array, so it gets a fixed
  // text instead.
  return kind_ < kindCount ? string(snmpListTitles[kind_]) : string("(unknown)");
}

namespace {

// The row dialogs share one constructor signature: parent pane, session, mirror, objects. The
// result is a bare pointer from new, returned as the IBase that createWindow promises.
template <class Dialog>
IBase* snmpRowWindow(SnmpTableView* list, ObjectArray* objects) {
  return static_cast<IBase*>(new Dialog(list->paneWindow(), list->session(), list->collection(), objects));
}

}  // namespace

IBase* SnmpTableView::createWindow(ObjectArray* objects) {
  // The dialogs below can therefore count on at least one object and on a non-null mirror.
  if (!objects || objects->empty() || !collection())
    return nullptr;
  switch (kind_) {
    case interfaces:
      return snmpRowWindow<SnmpInterfaceDialog>(this, objects);
    case storages:
      return snmpRowWindow<SnmpStorageDialog>(this, objects);
    case routes:
      return snmpRowWindow<SnmpRouteDialog>(this, objects);
    case wirelessStations:
      return snmpRowWindow<SnmpWirelessStationDialog>(this, objects);
    case registrations:
      return snmpRowWindow<SnmpRegistrationEntryDialog>(this, objects);
    case queues:
      return snmpRowWindow<SnmpQueueDialog>(this, objects);
    // Addresses, ARP entries, bridge entries, CPUs and DHCP leases have no window; activating such
    // a row gets null.
    default:
      return nullptr;
  }
}

void SnmpTableView::onRefreshEvent(IEvent*) {
  refresh();
}

void SnmpTableView::refresh() {
  // deviceId_ is passed on unchanged, noId included, when the list covers all devices.
  requestSnmpTable(session(), collection(), deviceId_);
}

// Prepares the interface names and the name index once, then adds the filters and columns of the
// kind. It only adds and never clears, so it belongs to construction and should run once per list.
void SnmpTableView::addKindColumns() {
  Session* s = session();
  // The interface names a filter chooses among: the device's interfaces, or every polled one.
  ref_ptr<IEnum> names;
  // Without a session or an interface mirror names stays null; the cases below then leave out
  // their interface filter but still add their columns.
  if (AMirror* interfaces = s ? s->getMirror<SnmpInterface>() : nullptr) {
    ref_ptr<IEnum> rows = interfaces;
    // Interface indexes repeat from device to device, so a device's list must offer only that
    // device's interfaces as choices.
    if (deviceId_ != BaseObject::noId)
      rows = filterEnum(interfaces, new DeviceRowsFilter(s, deviceId_));
    // The choices are keyed by ifIndex, not by object id, because ifIndex is the value the
    // filtered rows carry.
    names = getOtherIdEnum(rows, memberAccess<&SnmpInterface::ifIndex>(), &BaseObject::nameMember);
  }
  // One index answers every interface cell of the list; each cell was a walk over every polled
  // interface of the server.
  ref_ptr<SnmpInterfaceIndex> index = createSnmpInterfaceIndex(s);
  switch (kind_) {
    case interfaces:
      addColumn(createTextColumn(&BaseObject::nameMember), "Name", 95, true, false);
      // Uses the table without "any", which is a choice for filters and not a type a row can have.
      addColumn(createMapEntryColumn(memberAccess<&SnmpInterface::type>(), snmpInterfaceTypes), "Type", 85,
                true, false);
      addColumn(createIntegerColumn(memberAccess<&SnmpInterface::mtu>(), 10), "MTU", 50, true, false);
      // Directions are seen from the device: octets going out are Tx, octets coming in are Rx.
      addColumn(createBitrate64Column(memberAccess<&SnmpInterface::outOctetsRate>()), "Tx Rate", 70, true,
                false);
      addColumn(createBitrate64Column(memberAccess<&SnmpInterface::inOctetsRate>()), "Rx Rate", 70, true,
                false);
      break;
    case ips:
      if (names)
        addFilter("Interface", memberAccess<&SnmpIp::ifIndex>(), names, false);
      addColumn(createIpColumn(memberAccess<&SnmpIp::address>(), s), "Address", 105, true, false);
      addColumn(createSnmpInterfaceColumn(index, memberAccess<&SnmpIp::ifIndex>()), "Interface", 60, true,
                false);
      addColumn(createIpAddressColumn(memberAccess<&SnmpIp::netmask>()), "Netmask", 95, true, false);
      addColumn(createIpAddressColumn(memberAccess<&SnmpIp::broadcast>()), "Broadcast", 80, false, false);
      addColumn(createIntegerColumn(memberAccess<&SnmpIp::reasmMaxSize>(), 10), "Reasm Max Size", 80, false,
                false);
      // Names the row's own address as the one the Tools entries work with.
      addDeviceAddressField(memberAccess<&SnmpIp::address>());
      break;
    case routes:
      if (names)
        addFilter("Interface", memberAccess<&SnmpRoute::ifIndex>(), names, false);
      addColumn(snmpNetworkColumn(memberAccess<&SnmpRoute::dest>(), memberAccess<&SnmpRoute::mask>()),
                "Destination", 110, true, false);
      addColumn(createIpColumn(memberAccess<&SnmpRoute::nextHop>(), s), "Next Hop", 80, true, false);
      addColumn(createSnmpInterfaceColumn(index, memberAccess<&SnmpRoute::ifIndex>()), "Interface", 90, true,
                false);
      // The next hop is used here rather than the destination, since the destination is usually a
      // network and the next hop a single host.
      addDeviceAddressField(memberAccess<&SnmpRoute::nextHop>());
      break;
    case arps:
      if (names)
        addFilter("Interface", memberAccess<&SnmpArp::ifIndex>(), names, false);
      addColumn(createIpColumn(memberAccess<&SnmpArp::address>(), s), "IP", 95, true, false);
      addColumn(createPhysAddressColumn(memberAccess<&SnmpArp::physAddress>(), s), "MAC", 100, true, false);
      addColumn(createSnmpInterfaceColumn(index, memberAccess<&SnmpArp::ifIndex>()), "Interface", 80, true,
                false);
      addColumn(createMapEntryColumn(memberAccess<&SnmpArp::type>(), snmpArpTypes), "Type", 80, true, false);
      addDeviceAddressField(memberAccess<&SnmpArp::address>());
      break;
    case bridges:
      // The port number is treated as an interface index: it is filtered by the same names and
      // shown through the same index as the interface columns.
      if (names)
        addFilter("Port", memberAccess<&SnmpBridgeFdbEntry::port>(), names, false);
      addColumn(createPhysAddressColumn(memberAccess<&SnmpBridgeFdbEntry::address>(), s), "MAC", 100, true,
                false);
      addColumn(createSnmpInterfaceColumn(index, memberAccess<&SnmpBridgeFdbEntry::port>()), "Port", 80, true,
                false);
      addColumn(createMapEntryColumn(memberAccess<&SnmpBridgeFdbEntry::status>(), snmpBridgeStatus), "Status",
                80, true, false);
      break;
    case storages:
      addColumn(createTextColumn(&BaseObject::nameMember), "Description", 95, true, false);
      addColumn(createFieldColumn(memberAccess<&SnmpStorage::sizeBytes>(), newByteSize64Convertor(), nullptr,
                                  false),
                "Size", 90, true, false);
      addColumn(createFieldColumn(memberAccess<&SnmpStorage::usedBytes>(), newByteSize64Convertor(), nullptr,
                                  false),
                "Used", 90, true, false);
      break;
    case cpus:
      // The type is an object identifier, not a number from a fixed table, so its convertor is
      // given the mirror of MIB nodes, or null without a session.
      addColumn(createFieldColumn(memberAccess<&SnmpCpu::type>(),
                                  newOidConvertor(s ? s->getMirror<MibNode>() : nullptr), nullptr, true),
                "Type", 95, true, false);
      addColumn(createIntegerColumn(memberAccess<&SnmpCpu::load>(), 10), "Used", 90, true, false);
      break;
    case wirelessStations:
      // This row type holds its interface index in idx; the column resolves it like the ifIndex of
      // the other kinds.
      addColumn(createSnmpInterfaceColumn(index, memberAccess<&SnmpWirelessStation::idx>()), "Interface", 80,
                true, false);
      // Strengths are negative in normal use; printed as an unsigned 32-bit number, -60 would
      // appear as 4294967236.
      addColumn(createSignedColumn(memberAccess<&SnmpWirelessStation::strength>()), "Strength", 50, true,
                false);
      addColumn(createTextColumn(memberAccess<&SnmpWirelessStation::ssid>()), "SSID", 70, true, false);
      addColumn(createIntegerColumn(memberAccess<&SnmpWirelessStation::freq>(), 10), "Frequency", 60, true,
                false);
      break;
    case registrations:
      if (names)
        addFilter("Interface", memberAccess<&SnmpRegistrationTableEntry::iface>(), names, false);
      addColumn(createPhysAddressColumn(memberAccess<&SnmpRegistrationTableEntry::mac>(), s), "MAC", 110,
                true, false);
      addColumn(createSnmpInterfaceColumn(index, memberAccess<&SnmpRegistrationTableEntry::iface>()),
                "Interface", 80, true, false);
      addColumn(createSignedColumn(memberAccess<&SnmpRegistrationTableEntry::strength>()), "Signal Strength",
                50, true, false);
      break;
    case queues:
      addColumn(createTextColumn(&BaseObject::nameMember), "Name", 95, true, false);
      // The queue's source side is headed "Target" and its dst side "Destination"; each is joined
      // with its own mask.
      addColumn(snmpNetworkColumn(memberAccess<&SnmpQueue::src>(), memberAccess<&SnmpQueue::srcMask>()),
                "Target", 105, true, false);
      addColumn(snmpNetworkColumn(memberAccess<&SnmpQueue::dst>(), memberAccess<&SnmpQueue::dstMask>()),
                "Destination", 105, true, false);
      break;
    case dhcpLeases:
      addColumn(createIpColumn(memberAccess<&SnmpDhcpLease::address>(), s), "Address", 105, true, false);
      addColumn(createIpAddressColumn(memberAccess<&SnmpDhcpLease::subnet>()), "Subnet", 105, false, false);
      addColumn(createIpAddressColumn(memberAccess<&SnmpDhcpLease::range>()), "Range", 105, false, false);
      addColumn(createMapEntryColumn(memberAccess<&SnmpDhcpLease::type>(), snmpLeaseTypes), "Type", 60, true,
                false);
      addColumn(createFieldColumn(memberAccess<&SnmpDhcpLease::timeRemaining>(),
                                  newFunctionConvertor([](void const* v) {
                                    // An accessor is given for this column, so the pointer leads
                                    // to the field itself and not to the row, unlike in
                                    // snmpNetworkColumn. The value 0xFFFFFFFF means a lease
                                    // without end and shows as "infinite"; 3600 shows as plain
                                    // "3600".
                                    uint32_t left = *static_cast<uint32_t const*>(v);
                                    return left == 0xFFFFFFFF ? string("infinite") : formatString("%u", left);
                                  }),
                                  nullptr, false),
                "Time Remaining", 80, true, false);
      // Allowed and served protocol share one value table; only the served one is a column shown
      // with the same flags as the main fields.
      addColumn(createMapEntryColumn(memberAccess<&SnmpDhcpLease::allowedProtocol>(), snmpLeaseProtocols),
                "Allowed Protocol", 60, false, false);
      addColumn(createMapEntryColumn(memberAccess<&SnmpDhcpLease::servedProtocol>(), snmpLeaseProtocols),
                "Served Protocol", 60, true, false);
      addColumn(createPhysAddressColumn(memberAccess<&SnmpDhcpLease::physicalAddress>(), s), "MAC", 100, true,
                false);
      addColumn(createTextColumn(memberAccess<&SnmpDhcpLease::clientID>()), "Client", 95, true, false);
      addColumn(createTextColumn(memberAccess<&SnmpDhcpLease::hostName>()), "Host Name", 95, true, false);
      addColumn(createTextColumn(memberAccess<&SnmpDhcpLease::domainName>()), "Domain Name", 95, true, false);
      addDeviceAddressField(memberAccess<&SnmpDhcpLease::address>());
      break;
    // An unknown kind gets no columns of its own; the constructor still adds the age column.
    default:
      break;
  }
}

// Titles and lists are paired by the counter, so tabTitles must keep the order of Kind. Each list
// requests its table in its constructor, so opening this view asks for all eleven tables at once,
// not just for the visible tab.
SnmpTablesView::SnmpTablesView(Session* session, IBase* parent, ObjectList*, uint32_t deviceId)
    : TabbedObjectView(parent), deviceId_(deviceId) {
  IBase* host = tabHost();
  for (uint32_t kind = 0; kind < SnmpTableView::kindCount; ++kind)
    addTab(tabTitles[kind], new SnmpTableView(host, session, SnmpTableView::Kind(kind), deviceId));
}
