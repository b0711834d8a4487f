// The outages panel: its table, filters by mode, columns, "Remove Resolved" and the row's service.
#include "client/views/OutagesPanel.h"

#include "base/MemberListener.h"
#include "client/object/ObjectTable.h"
#include "client/object/Opener.h"
#include "client/views/ServiceViews.h"
#include "common/convert/text/TimeText.h"
#include "common/db/DBMirror.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/enum/SortedEnum.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"
#include "gui/table/TableMenuBinder.h"
#include "message/Ids.h"

namespace {

// The same id feeds the mirror that loads the rows and ends the address of the removal command, so
// both must go on naming one table.
constexpr uint32_t outageTable = 18;
// The null name ends the list, so the 0 beside it is not a second status next to 0 for "resolved".
constexpr MapEntry outageStatusNames[] = {{0, "resolved"}, {1, "active"}, {0, nullptr}};

// Gives the address of one cell, so each column has its own plain function to hand to filters and
// table columns: outageColumn<OutageStatus> points at columns[4]. The cast is unchecked, so the
// rows passed in must be OutageRecord objects.
template <uint32_t Column>
void* outageColumn(BaseObject* row) {
  return &static_cast<OutageRecord*>(row)->columns[Column];
}

// Passes the whole record on instead of one cell, because outageDuration needs the record to tell
// an active outage from a resolved one.
void* outageRow(BaseObject* row) {
  return row;
}

// The duration cell: the stored duration of a resolved outage, the age of an active one on the
// server's clock.
class OutageDurationConvertor final : public Convertor {
 public:
  explicit OutageDurationConvertor(Session* session) : session_(session) {}
  string toString(void const* value) const override { return formatTimeInterval(duration(value), 1); }
  // Compares the numbers and not the formatted text, so 9 sorts before 10.
  bool compare(void const* a, void const* b) const override { return duration(a) < duration(b); }

 private:
  // Reads the clock on each call, so an active outage gets a newer age whenever its text is asked
  // for again. Without a session or config the clock counts as 0.
  uint32_t duration(void const* value) const {
    Config* config = session_ ? session_->getConfig() : nullptr;
    return outageDuration(static_cast<OutageRecord const*>(value), config ? config->getServerTime() : 0);
  }
  ref_ptr<Session> session_;
};

// The service cell: the name of the probe the service uses; empty for ids the mirrors lack.
class ServiceProbeConvertor final : public Convertor {
 public:
  ServiceProbeConvertor(AMirror* services, AMirror* probes) : services_(services), probes_(probes) {}
  // Takes two lookups: the cell's id finds the service, and the service's probeID finds the probe.
  // A null mirror, a missing service or an object of another type ends the chain with empty text.
  string toString(void const* value) const override {
    uint32_t id = *static_cast<uint32_t const*>(value);
    auto* service = services_ ? dynamic_cast<Service*>(services_->find(id)) : nullptr;
    BaseObject* probe = service && probes_ ? probes_->find(service->probeID) : nullptr;
    return probe ? probe->name() : string();
  }

 private:
  ref_ptr<AMirror> services_;
  ref_ptr<AMirror> probes_;
};

}  // namespace

OutagesPanel::OutagesPanel(Session* session, IBase* parent, IBase*, uint32_t mode, uint32_t id)
    : PanelBase(parent),
      session_(session),
      mode_(mode),
      id_(id),
      outages_(new OutageEnum(mode, id)),
      subscriptions_(createSubscriptionList()) {
  if (session_)
    mirror_ = new DBMirror(session_, outageTable, outages_);
  objectTable_ = new ObjectTable(pane(), session_, outages_, getTitle());
  if (!objectTable_)
    return;
  pane()->setCenter(objectTable_);
  AMirror* devices = session_ ? session_->getMirror<Device>() : nullptr;
  AMirror* maps = session_ ? session_->getMirror<NetworkMap>() : nullptr;
  AMirror* services = serviceMirror(session_);
  AMirror* probes = session_ ? session_->getMirror<Probe>() : nullptr;
  // The columns leave out what the scope already fixes: mode 0 shows neither device nor service,
  // mode 1 only the service, modes 2 and 3 both. A mode above 3 counts as all outages, in line
  // with outageQuery, which falls back to "byTime".
  bool showsDevice = mode_ == OutagesOfMap || mode_ >= AllOutages;
  bool showsService = mode_ != OutagesOfService;

  objectTable_->addFilter("Status", &outageColumn<OutageStatus>, getMapEntryEnum(outageStatusNames), false);
  if (mode_ >= AllOutages && maps && devices) {
    // The indirection turns the row's device id into the Device, whose netMapIDs is then the key.
    // Rows are therefore grouped by the maps their device is on, not by their own map column.
    ref_ptr<SortedEnum> byMap = createSortedEnum(nullptr, memberAccess<&Device::netMapIDs>(), maps, true);
    byMap->addIndirection(&outageColumn<OutageDevice>, devices, false);
    byMap->setSource(outages_);
    objectTable_->addFilterView("Map", byMap);
  }
  if (mode_ == OutagesOfMap && devices) {
    // In this mode id_ is a map's id, so the filter offers just the devices whose netMapIDs
    // contains it.
    ref_ptr<IEnum> onMap = filterEnum(devices, filterContains(memberAccess<&Device::netMapIDs>(), id_));
    objectTable_->addFilter("Device", &outageColumn<OutageDevice>, onMap, false);
  }
  if (showsService && services && probes) {
    // Follows the same path as the map filter: the service id leads to the Service, and its
    // probeID is the key. The groups thus match the Service column, which shows the probe's name.
    ref_ptr<SortedEnum> byProbe = createSortedEnum(nullptr, memberAccess<&Service::probeID>(), probes, false);
    byProbe->addIndirection(&outageColumn<OutageService>, services, false);
    byProbe->setSource(outages_);
    objectTable_->addFilterView("Service", byProbe);
  }

  objectTable_->addColumn(createFlagsColumn(outages_), "Flag", 32, true, true);
  objectTable_->addColumn(createMapEntryColumn(&outageColumn<OutageStatus>, outageStatusNames), "Status", 50,
                          true, false);
  objectTable_->addColumn(createServerTimeColumn(&outageColumn<OutageTime>, session_), "Time", 120, true,
                          false);
  // One convertor fills both convertor arguments of the column. It expects a whole record, so it
  // must be paired with outageRow and not with a cell accessor.
  IConvertor* duration = new OutageDurationConvertor(session_);
  objectTable_->addColumn(createFieldColumn(&outageRow, duration, duration, false), "Duration", 70, true,
                          false);
  if (showsDevice)
    objectTable_->addColumn(createDeviceColumn(&outageColumn<OutageDevice>, session_), "Device", 120, true,
                            false);
  if (showsService) {
    // This branch does not require the two mirrors, as the filter above does; with a null one the
    // column is still there and its cells are empty.
    IConvertor* probe = new ServiceProbeConvertor(services, probes);
    objectTable_->addColumn(createFieldColumn(&outageColumn<OutageService>, probe, probe, true), "Service",
                            70, true, false);
  }
  // Set in every mode, also where no Device column is shown.
  objectTable_->addDeviceIdField(&outageColumn<OutageDevice>);

  Table* t = table();
  if (t) {
    t->setSortOrder(vector<uint32_t>{2, 0});
    rowMenu_ = new TableMenuBinder(t, this, &OutagesPanel::onRowMenu, &OutagesPanel::onRowMenuCommand);
    subscriptions_->add(t->activateEvent(), makeListener(this, &OutagesPanel::onActivate));
  }
  if (Toolbar* bar = objectTable_->toolbar()) {
    bar->addItem(removeResolvedItem, "Remove Resolved", nullptr, nullptr, "");
    subscriptions_->add(bar->itemEvent(removeResolvedItem), makeListener(this, &OutagesPanel::onButton));
  }
  objectTable_->addPrintAndExport();
}

// The order matters. The menu binder and the subscriptions go first because they call back into
// this panel. Left to the reverse order of the members' declarations, the table would be released
// before the mirror; the rows go last because both work on them.
OutagesPanel::~OutagesPanel() {
  rowMenu_ = nullptr;
  subscriptions_ = nullptr;
  // The mirror unsubscribes and lets go of the enumeration before the table does.
  mirror_ = nullptr;
  objectTable_ = nullptr;
  outages_ = nullptr;
}

Table* OutagesPanel::table() const {
  return objectTable_ ? objectTable_->table() : nullptr;
}

void OutagesPanel::load(OldMessage const& message) {
  if (objectTable_)
    objectTable_->load(message);
}

void OutagesPanel::save(OldMessage& message) {
  if (objectTable_)
    objectTable_->save(message);
}

void OutagesPanel::removeResolved() {
  if (!session_)
    return;
  ob::message msg;
  msg.set<ob::U32>(ob::SYS_CMD, 1);
  msg.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{103, outageTable});
  // Mode and id are those the list was built with, so the command covers the scope on screen: mode
  // 2 with id 7 means map 7.
  msg.set<ob::U32>(FIELD_OUTAGE_MODE, mode_);
  msg.set<ob::U32>(FIELD_OUTAGE_ID, id_);
  (void)session_->request(msg, Session::ReplyCallback());
}

// A null row, or one of another type, comes out of the cast as null and is ignored, so callers can
// pass on whatever they found.
void OutagesPanel::openService(BaseObject* row) {
  auto* outage = dynamic_cast<OutageRecord*>(row);
  AMirror* services = serviceMirror(session_);
  Opener* opener = session_ ? findOpener(session_) : nullptr;
  if (!outage || !services || !opener)
    return;
  opener->openId(services, outage->columns[OutageService], pane());
}

void OutagesPanel::onButton(IEvent*) {
  removeResolved();
}

// The cast is unchecked, so this handler may be bound only to an event that carries a TableEvent.
void OutagesPanel::onActivate(IEvent* event) {
  openService(static_cast<TableEvent*>(event)->object);
}

// Without a row under the menu there is no service to open, so nothing is added.
void OutagesPanel::onRowMenu(IEvent* event) {
  auto* e = static_cast<TableMenuEvent*>(event);
  if (e->object)
    e->menu->addItem(serviceSettingsItem, "Service Settings", false);
}

void OutagesPanel::onRowMenuCommand(IEvent* event) {
  auto* choice = static_cast<MenuEvent*>(event);
  if (choice->getItemId() != serviceSettingsItem || !outages_)
    return;
  // Holds a reference until openService returns. If opening the settings made the last other owner
  // let go, release() would otherwise delete the panel in the middle of this call.
  ref_ptr<OutagesPanel> self = this;
  openService(outages_->find(uint32_t(choice->getValue())));
}
