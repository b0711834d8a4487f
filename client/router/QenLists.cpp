// The ten router-system table lists: their mirrors, columns, filters and Tools addresses.
#include "client/router/QenLists.h"

#include "base/MemberListener.h"
#include "client/object/ObjectTable.h"
#include "client/router/QenDialogs.h"
#include "client/router/QenMirrors.h"
#include "client/router/QenRowTypes.h"
#include "client/router/QenRows.h"
#include "common/convert/EnumConvertors.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ObjectConvertors.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "common/types/QendrovaNeighbor.h"
#include "gui/control/Toolbar.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"

namespace {

// Each list constructor starts a mirror of one router table, hands it to the QenTableView base,
// and then registers columns, filters and Tools addresses that read members of the mirror's rows.
// The path from qenTablePath decides what is mirrored, so a table that cannot be asked for every
// device gets an empty path and a null mirror. Lists built on QenInterfaceNamedList also hold a
// second mirror, of the device's interfaces, to turn interface ids into names. At the end, some
// lists override createWindow to open their own dialog on the chosen rows through one shared
// helper.
constexpr MapEntry fileTypes[] = {{0, " "},   {1, "package"}, {2, "backup"}, {3, "script"}, {4, "rif"},
                                  {5, "dir"}, {6, "ssh"},     {7, "fwf"},    {0, nullptr}};

// The null name ends the table, not the zero key, because 0 is also a real entry here and shows as
// a blank. New states must go before the last entry.
constexpr MapEntry scheduleStates[] = {{0, " "},
                                       {1, "scheduled for uninstall"},
                                       {2, "scheduled for disable"},
                                       {3, "scheduled for enable"},
                                       {0, nullptr}};

// State 0 has a name here, so a lease whose state is 0 reads "waiting" and not a blank cell.
constexpr MapEntry leaseStates[] = {{0, "waiting"}, {1, "testing"}, {2, "busy"}, {3, "offered"},
                                    {4, "bound"},   {5, "authing"}, {0, nullptr}};

constexpr MapEntry directions[] = {{0, "both"}, {1, "upload"}, {2, "download"}, {0, nullptr}};

// The id is unsigned, so the -1 that stands for every device arrives as 4294967295. qenTablePath
// makes the same comparison, which keeps the columns chosen here in step with the path that was
// mirrored.
bool allDevices(uint32_t deviceId) {
  return deviceId == BaseObject::noId;
}

// The result is null without a session, so callers must put emptyEnum() in its place before they
// build a column on it.
AMirror* devicesOf(Session* session) {
  return session ? session->getMirror<Device>() : nullptr;
}

// Two members of the row shown as one text, "a/b".
template <class Row>
IColumnValue* pairColumn(string (*text)(Row const* row)) {
  // No member accessor is given, so the convertor works on the whole row. The pointer arrives as
  // void and must first go back to BaseObject, the type it is taken to have been passed as; only
  // then can dynamic_cast find the Row inside it.
  return createFieldColumn(nullptr, newFunctionConvertor([text](void const* row) {
                             auto* object = dynamic_cast<Row const*>(static_cast<BaseObject const*>(row));
                             // A row of another class gives an empty cell instead of a call on a
                             // null pointer.
                             return object ? text(object) : string();
                           }),
                           nullptr, true);
}

}  // namespace

// ---- files and packages ----

QenFileList::QenFileList(IBase* parent, Session* session, uint32_t deviceId)
    : QenTableView(
          parent, session,
          [&] {
            // The files need a QenFileMirror, whose getParentId builds the container tree, so
            // startQenMirror, which makes a plain Mirror of the row class, does not fit. The
            // lambda's returned ref_ptr is a temporary that lives until the base constructor has
            // finished, so the raw pointer from get() is valid throughout that call.
            vector<uint32_t> path = qenTablePath(QenTable::Files, deviceId);
            // Files have no path for every device: with the device id -1 the path is empty, and
            // the base is given a null mirror.
            if (!session || path.empty())
              return ref_ptr<AMirror>();
            ref_ptr<QenFileMirror> mirror = new QenFileMirror;
            mirror->setMessenger(session->messenger());
            // startQenMirror reads this name from the row's interface; here it is written out,
            // once as the mirror's name and once as its type, and the two must stay equal.
            mirror->setName("Qendrova File");
            mirror->type = "Qendrova File";
            // The messenger, name and type are set before the start, in the same order as in
            // startQenMirror. The last two arguments ask for unordered rows and for every row.
            mirror->start(path, false, BaseObject::noId);
            return ref_ptr<AMirror>(mirror.get());
          }()
              .get(),
          deviceId) {
  addStandardActions();
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 95, true, false);
  // The same type numbers choose the icon in QenFileRow::imageId: type 5 reads "dir" here and gets
  // image 2115 there, type 1 reads "package" and gets 2127. A change to one needs a look at the
  // other.
  addColumn(createMapEntryColumn(memberAccess<&QendrovaFile::type>(), fileTypes), "Type", 60, true, false);
  addColumn(createIntegerColumn(memberAccess<&QendrovaFile::size>(), 10), "Size", 60, true, false);
  addColumn(createServerTimeColumn(memberAccess<&QendrovaFile::time>(), session), "Creation Time", 120, true,
            false);
}

// The subscription list is made in the initialiser list, so it exists even when the body returns
// early for want of a toolbar.
QenPackageList::QenPackageList(IBase* parent, Session* session, uint32_t deviceId)
    : QenTableView(parent, session,
                   startQenMirror<QendrovaPackage>(session, qenTablePath(QenTable::Packages, deviceId)).get(),
                   deviceId),
      buttonWatches_(createSubscriptionList()) {
  addStandardActions();
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 95, true, false);
  addColumn(createTextColumn(memberAccess<&QendrovaPackage::version>()), "Version", 50, true, false);
  addColumn(createServerTimeColumn(memberAccess<&QendrovaPackage::build>(), session), "Build Time", 120, true,
            false);
  addColumn(createMapEntryColumn(memberAccess<&QendrovaPackage::scheduled>(), scheduleStates), "Scheduled",
            180, true, false);
  // The columns are already in place by now, so a table without a toolbar still shows its packages
  // and lacks just the buttons.
  Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr;
  if (!bar)
    return;
  bar->addSpacer(separatorItem);
  for (PackageButton const& b : packageButtons) {
    bar->addItem(b.item, b.text, nullptr, nullptr, b.text);
    // All the buttons share one handler, which tells them apart by the item id in the event. The
    // subscriptions are kept in buttonWatches_ so that they can be dropped together.
    buttonWatches_->add(bar->itemEvent(b.item), makeListener(this, &QenPackageList::onButtonEvent));
  }
}

// The listeners were made with this object's pointer, so the subscriptions are let go while it is
// still a whole QenPackageList, before its members and base are destroyed.
QenPackageList::~QenPackageList() {
  buttonWatches_ = nullptr;
}

// The cast is unchecked. It holds because this handler is subscribed to toolbar item events and
// nothing else; an event of another kind must not be wired to it.
void QenPackageList::onButtonEvent(IEvent* event) {
  onPackageButton(static_cast<ToolbarEvent*>(event)->getItemId());
}

// Looks the item up in packageButtons and sends the command beside it: item 106 matches "Disable"
// and sends 3. The item ids differ from one another, so a click sends one command at most, and an
// id outside the table does nothing.
void QenPackageList::onPackageButton(int item) {
  for (PackageButton const& b : packageButtons) {
    if (b.item == item)
      sendRowCommand(b.command);
  }
}

// ---- interfaces ----

QenInterfaceNamedList::QenInterfaceNamedList(IBase* parent, Session* session, AMirror* mirror,
                                             uint32_t deviceId)
    : QenTableView(parent, session, mirror, deviceId) {
  // Interface ids are resolved against one device's table, so with every device there is no mirror
  // to use and interfaces_ stays null. It is also null without a session. This runs before the
  // body of a derived constructor, which can therefore test interfaces_ at once.
  if (!allDevices(deviceId))
    interfaces_ = createQenInterfaceMirror(session, deviceId);
}

// The interface mirror supplies the rows themselves here, not names for another table, which is
// why this list derives straight from QenTableView and keeps no second mirror.
QenInterfaceList::QenInterfaceList(IBase* parent, Session* session, uint32_t deviceId)
    : QenTableView(parent, session, createQenInterfaceMirror(session, deviceId).get(), deviceId) {
  // One second, against ten for registrations and queues.
  setRefreshPeriod(refreshMs);
  addStandardActions();
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 95, true, false);
  addColumn(createMapEntryColumn(memberAccess<&QendrovaInterface::type>(), qenInterfaceTypes), "Type", 95,
            true, false);
  addColumn(createIntegerColumn(memberAccess<&QendrovaInterface::mtu>(), 10), "MTU", 95, true, false);
  addColumn(createBitrate64Column(memberAccess<&QendrovaInterface::answTxB>()), "Tx Bps", 60, true, false);
  addColumn(createBitrate64Column(memberAccess<&QendrovaInterface::answRxB>()), "Rx Bps", 60, true, false);
  addColumn(createIntegerColumn(memberAccess<&QendrovaInterface::answTxP>(), 10), "Tx Pps", 60, true, false);
  addColumn(createIntegerColumn(memberAccess<&QendrovaInterface::answRxP>(), 10), "Rx Pps", 60, true, false);
}

// ---- addresses, neighbours, ARP, routes ----

QenIpList::QenIpList(IBase* parent, Session* session, uint32_t deviceId)
    : QenInterfaceNamedList(parent, session,
                            startQenMirror<QenIpRow>(session, qenTablePath(QenTable::Ips, deviceId)).get(),
                            deviceId) {
  addStandardActions();
  // The filter offers the interfaces as its choices, so it is left out when there is no mirror to
  // take them from.
  if (interfaces_)
    addFilter("Interface", memberAccess<&QendrovaIp::device>(), interfaces_, false);
  addColumn(createNetworkAddressColumn(memberAccess<&QendrovaIp::address>()), "Address", 100, true, false);
  addColumn(createIpAddressColumn(memberAccess<&QendrovaIp::prefix>()), "Network", 95, true, false);
  addColumn(createIpAddressColumn(memberAccess<&QendrovaIp::broad>()), "Broadcast", 95, true, false);
  // The device member holds an interface id, not the id of the router. The column looks it up in
  // the interface mirror to show a name, and falls back to an empty enum so that it always has
  // something to ask.
  addColumn(
      createEnumColumn(memberAccess<&QendrovaIp::device>(), interfaces_ ? interfaces_.get() : emptyEnum()),
      "Interface", 95, true, false);
  addDeviceAddressField(memberAccess<&QendrovaIp::address>());
}

QenNeighborList::QenNeighborList(IBase* parent, Session* session, uint32_t deviceId)
    : QenInterfaceNamedList(parent, session, createQenNeighborMirror(session, deviceId).get(), deviceId) {
  addStandardActions();
  // The filter and the first column read the same member, dev, so choosing an interface keeps the
  // rows that show its name.
  if (interfaces_)
    addFilter("Interface", memberAccess<&QendrovaNeighbor::dev>(), interfaces_, false);
  addColumn(
      createEnumColumn(memberAccess<&QendrovaNeighbor::dev>(), interfaces_ ? interfaces_.get() : emptyEnum()),
      "Interface", 70, true, false);
  addColumn(createIpAddressColumn(memberAccess<&QendrovaNeighbor::ip>()), "IP", 100, true, false);
  addColumn(createMacAddressColumn(memberAccess<&QendrovaNeighbor::mac>()), "MAC", 105, true, false);
  addColumn(createTextColumn(memberAccess<&QendrovaNeighbor::identity>()), "Identity", 60, true, false);
  addColumn(createTextColumn(memberAccess<&QendrovaNeighbor::version>()), "Version", 60, true, false);
  addDeviceAddressField(memberAccess<&QendrovaNeighbor::ip>());
}

QenArpList::QenArpList(IBase* parent, Session* session, uint32_t deviceId)
    : QenInterfaceNamedList(parent, session,
                            startQenMirror<QenArpRow>(session, qenTablePath(QenTable::Arps, deviceId)).get(),
                            deviceId) {
  addStandardActions();
  if (interfaces_)
    addFilter("Interface", memberAccess<&QendrovaArp::dev>(), interfaces_, false);
  addColumn(createIpAddressColumn(memberAccess<&QendrovaArp::ip>()), "IP", 95, true, false);
  addColumn(createMacAddressColumn(memberAccess<&QendrovaArp::mac>()), "MAC", 100, true, false);
  addColumn(
      createEnumColumn(memberAccess<&QendrovaArp::dev>(), interfaces_ ? interfaces_.get() : emptyEnum()),
      "Interface", 80, true, false);
  addDeviceAddressField(memberAccess<&QendrovaArp::ip>());
}

QenRouteList::QenRouteList(IBase* parent, Session* session, uint32_t deviceId)
    : QenInterfaceNamedList(
          parent, session,
          startQenMirror<QenRouteRow>(session, qenTablePath(QenTable::Routes, deviceId)).get(), deviceId) {
  addStandardActions();
  // Chosen once here because the Interface column below needs it inside a list convertor, which
  // names each id in the route's devs.
  IEnum* names = interfaces_ ? static_cast<IEnum*>(interfaces_.get()) : emptyEnum();
  // A route can hold several interfaces, so devs is a list; this filter passes true as its last
  // argument where the tables with a single interface id pass false.
  if (interfaces_)
    addFilter("Interface", memberAccess<&QendrovaRoute::devs>(), interfaces_, true);
  addColumn(createNetworkAddressColumn(memberAccess<&QendrovaRoute::dst>()), "Destination", 120, true, false);
  addColumn(createAddressListColumn(memberAccess<&QendrovaRoute::gw>()), "Gateway", 95, true, false);
  // Values not set show empty cells, not 0 or 0.0.0.0.
  addColumn(createGatedColumn(memberAccess<&QendrovaRoute::distanceSet>(),
                              createIntegerColumn(memberAccess<&QendrovaRoute::distance>(), 10)),
            "Distance", 80, true, false);
  addColumn(createGatedColumn(memberAccess<&QendrovaRoute::routingMarkSet>(),
                              createTextColumn(memberAccess<&QendrovaRoute::routingMark>())),
            "Routing Mark", 80, true, false);
  addColumn(createGatedColumn(memberAccess<&QendrovaRoute::prefSrcSet>(),
                              createIpAddressColumn(memberAccess<&QendrovaRoute::prefSrc>())),
            "Pref. Source", 95, true, false);
  addColumn(createListColumn(memberAccess<&QendrovaRoute::devs>(), newSelectionConvertor(names)), "Interface",
            100, true, false);
  // The first false is the visibility flag: the two scope columns exist but start hidden.
  addColumn(createIntegerColumn(memberAccess<&QendrovaRoute::scope>(), 10), "Scope", 80, false, false);
  addColumn(createIntegerColumn(memberAccess<&QendrovaRoute::targetScope>(), 10), "Target Scope", 80, false,
            false);
  // Both the destination and the preferred source are registered as addresses of the row. The
  // gateways are shown but not registered.
  addDeviceAddressField(memberAccess<&QendrovaRoute::dst>());
  addDeviceAddressField(memberAccess<&QendrovaRoute::prefSrc>());
}

// ---- wireless registrations and simple queues ----

QenRegistrationList::QenRegistrationList(IBase* parent, Session* session, uint32_t deviceId)
    : QenInterfaceNamedList(parent, session,
                            startQenMirror<QendrovaWirelessRegistration>(
                                session, qenTablePath(QenTable::Registrations, deviceId))
                                .get(),
                            deviceId) {
  using Row = QendrovaWirelessRegistration;
  setRefreshPeriod(refreshMs);
  addStandardActions();
  // Rows gathered over every device come from many routers, and one interface mirror could not
  // name their interfaces, so the first column names the device instead.
  if (allDevices(deviceId)) {
    AMirror* devices = devicesOf(session);
    addColumn(createEnumColumn(memberAccess<&QendrovaObject::deviceID>(),
                               devices ? static_cast<IEnum*>(devices) : emptyEnum()),
              "Device", 60, true, false);
    // The list's own device id is -1 in this case, so the device has to be taken from each row.
    addDeviceIdField(memberAccess<&QendrovaObject::deviceID>());
  } else {
    // The device is known here, but interfaces_ can still be null when there is no session, hence
    // the empty enum.
    addColumn(createEnumColumn(memberAccess<&Row::iface>(), interfaces_ ? interfaces_.get() : emptyEnum()),
              "Interface", 70, true, false);
  }
  addColumn(createTextColumn(memberAccess<&Row::radioName>()), "Radio Name", 60, true, false);
  addColumn(createMacAddressColumn(memberAccess<&Row::addr>()), "MAC", 105, true, false);
  addColumn(createYesNoColumn(memberAccess<&Row::ap>()), "AP", 30, true, false);
  addColumn(createYesNoColumn(memberAccess<&Row::wds>()), "WDS", 30, true, false);
  // The rates are already text and are joined as they stand: "54" and "48" give "54/48".
  addColumn(pairColumn<Row>([](Row const* r) { return r->txRate + "/" + r->rxRate; }), "Tx/Rx Rate", 65, true,
            false);
  addColumn(pairColumn<Row>([](Row const* r) {
              // Signals are printed as signed numbers, so one held as 4294967231 shows as -65. The
              // sent signal comes first, to match the title.
              return string(to_string(int32_t(r->txSignal))) + "/" + to_string(int32_t(r->signal));
            }),
            "Tx/Rx Signal", 65, true, false);
  addColumn(createTextColumn(memberAccess<&Row::comment>()), "Comment", 100, true, false);
  addColumn(createIpAddressColumn(memberAccess<&Row::lastIP>()), "Last IP", 100, true, false);
  addDeviceAddressField(memberAccess<&Row::lastIP>());
}

QenSimpleQueueList::QenSimpleQueueList(IBase* parent, Session* session, uint32_t deviceId)
    : QenInterfaceNamedList(
          parent, session,
          startQenMirror<QenSimpleQueueRow>(session, qenTablePath(QenTable::SimpleQueues, deviceId)).get(),
          deviceId) {
  using Row = QendrovaSimpleQueue;
  setRefreshPeriod(refreshMs);
  addStandardActions();
  // The same choice as for registrations: a Device column over every device, an Interface column
  // for one.
  if (allDevices(deviceId)) {
    AMirror* devices = devicesOf(session);
    addColumn(createEnumColumn(memberAccess<&QendrovaObject::deviceID>(),
                               devices ? static_cast<IEnum*>(devices) : emptyEnum()),
              "Device", 60, true, false);
    addDeviceIdField(memberAccess<&QendrovaObject::deviceID>());
  } else {
    addColumn(createEnumColumn(memberAccess<&Row::dev>(), interfaces_ ? interfaces_.get() : emptyEnum()),
              "Interface", 70, true, false);
  }
  // Holds what differs between the columns, so that one loop can add them; the order of the array
  // is the order of the columns.
  struct Column {
    IColumnValue* value;
    char const* title;
    int width;
    bool visible;
  };
  // Members with In are shown as Rx and members with Out as Tx, for limits, bytes, packets and
  // rates alike. A new column must keep that pairing, or its figures will contradict its
  // neighbours.
  Column const columns[] = {
      {createTextColumn(&BaseObject::nameMember), "Name", 60, true},
      {createTextColumn(memberAccess<&Row::comment>()), "Comment", 100, true},
      {createStringListColumn(memberAccess<&Row::flows>()), "Packet Marks", 100, false},
      {createMapEntryColumn(memberAccess<&Row::direction>(), directions), "Direction", 100, false},
      {createIntegerColumn(memberAccess<&Row::priority>(), 10), "Priority", 100, false},
      {createNetworkAddressColumn(memberAccess<&Row::dst>()), "Destination", 100, true},
      {createAddressListColumn(memberAccess<&Row::srcs>()), "Target", 100, true},
      {createBitrateColumn(memberAccess<&Row::limitIn>()), "Rx Limit", 80, false},
      {createBitrateColumn(memberAccess<&Row::limitInMax>()), "Rx Limit Max", 80, true},
      {createBitrateColumn(memberAccess<&Row::limitOut>()), "Tx Limit", 80, false},
      {createBitrateColumn(memberAccess<&Row::limitOutMax>()), "Tx Limit Max", 80, true},
      {createBitrateColumn(memberAccess<&Row::limitTotal>()), "Total Limit", 80, false},
      {createBitrateColumn(memberAccess<&Row::limitTotalMax>()), "Total Limit Max", 80, false},
      {createU64Column(memberAccess<&Row::bytesIn>()), "Rx Bytes", 60, true},
      {createU64Column(memberAccess<&Row::bytesOut>()), "Tx Bytes", 60, true},
      {createU64Column(memberAccess<&Row::bytesTotal>()), "Total Bytes", 60, false},
      {createIntegerColumn(memberAccess<&Row::packetsIn>(), 10), "Rx Packets", 80, true},
      {createIntegerColumn(memberAccess<&Row::packetsOut>(), 10), "Tx Packets", 80, true},
      {createIntegerColumn(memberAccess<&Row::packetsTotal>(), 10), "Total Packets", 80, false},
      {createBitrateColumn(memberAccess<&Row::bpsIn>()), "Rx Avg. Rate", 80, true},
      {createBitrateColumn(memberAccess<&Row::bpsOut>()), "Tx Avg. Rate", 80, true},
      {createBitrateColumn(memberAccess<&Row::bpsTotal>()), "Total Avg. Rate", 80, false},
      {createIntegerColumn(memberAccess<&Row::ppsIn>(), 10), "Rx Avg. Packet Rate", 80, false},
      {createIntegerColumn(memberAccess<&Row::ppsOut>(), 10), "Tx Avg. Packet Rate", 80, false},
      {createIntegerColumn(memberAccess<&Row::ppsTotal>(), 10), "Total Avg. Packet Rate", 80, false},
  };
  for (Column const& c : columns)
    addColumn(c.value, c.title, c.width, c.visible, false);
  // The destination is registered, but the targets, which are a list, are not.
  addDeviceAddressField(memberAccess<&Row::dst>());
}

// ---- DHCP leases ----

QenDhcpLeaseList::QenDhcpLeaseList(IBase* parent, Session* session, uint32_t deviceId)
    : QenTableView(
          parent, session,
          startQenMirror<QenDhcpLeaseRow>(session, qenTablePath(QenTable::DhcpLeases, deviceId)).get(),
          deviceId) {
  using Row = QendrovaDhcpLease;
  // No column here shows an interface, so the list has no interface mirror and adds no interface
  // filter.
  addStandardActions();
  addColumn(createTextColumn(memberAccess<&Row::comment>()), "Comment", 95, true, false);
  addColumn(createMacAddressColumn(memberAccess<&Row::hwaddr>()), "MAC Address", 95, true, false);
  addColumn(createIpAddressColumn(memberAccess<&Row::ip>()), "Address", 95, true, false);
  addColumn(createMapEntryColumn(memberAccess<&Row::state>(), leaseStates), "Status", 95, true, false);
  addColumn(createIpAddressColumn(memberAccess<&Row::activeIp>()), "Active Address", 95, true, false);
  addColumn(createMacAddressColumn(memberAccess<&Row::activeHwaddr>()), "Active MAC Address", 95, true,
            false);
  addColumn(createTextColumn(memberAccess<&Row::activeHostName>()), "Active Host Name", 95, true, false);
  // The lease's own address and its active address are separate members that can differ, so each
  // is registered.
  addDeviceAddressField(memberAccess<&Row::ip>());
  addDeviceAddressField(memberAccess<&Row::activeIp>());
}

// ---- the windows the lists make themselves ----

namespace {

template <class Dialog>
IBase* qenWindow(QenTableView* list, ObjectArray* objects) {
  // Without rows or a collection there is nothing for a dialog to work on, so the caller gets null
  // and must be ready for it. The null test on objects has to come before empty().
  if (!objects || objects->empty() || !list->collection())
    return nullptr;
  // The dialog gets the list's pane window, session and collection along with the chosen rows, so
  // every Dialog class used here must have a constructor taking these four in this order.
  return static_cast<IBase*>(new Dialog(list->paneWindow(), list->session(), list->collection(), objects));
}

}  // namespace

// This override and the three below differ in the dialog class alone; the null result of qenWindow
// passes straight through.
IBase* QenIpList::createWindow(ObjectArray* objects) {
  return qenWindow<QenIpDialog>(this, objects);
}

IBase* QenArpList::createWindow(ObjectArray* objects) {
  return qenWindow<QenArpDialog>(this, objects);
}

IBase* QenRouteList::createWindow(ObjectArray* objects) {
  return qenWindow<QenRouteDialog>(this, objects);
}

IBase* QenSimpleQueueList::createWindow(ObjectArray* objects) {
  return qenWindow<QenSimpleQueueDialog>(this, objects);
}
