// The network map list and the scan-entry list.
#include "client/map/MapListViews.h"

#include "base/Dependee.h"
#include "base/MemberListener.h"
#include "client/map/DiscoverySettingsPanel.h"
#include "client/map/MapSettingsDialogs.h"
#include "client/views/ImageChoiceEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/session/Session.h"
#include "common/types/ClientDiscoverInfo.h"
#include "common/types/Device.h"
#include "gui/control/Control.h"
#include "gui/draw/FlagMarks.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ColumnValue.h"
#include "gui/table/ColumnValues.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"

namespace {

// What the map list hands back instead of a settings window when the map went to the show hook.
class MapShownInstead final : public RefCountedAs<IBase> {
 public:
  // Without any interface the answer is non-null yet offers no window to show.
  void* getInterface(uint32_t) override { return nullptr; }
};

// The "Down" column: computed from the device list, told again whenever a device changes.
class DownDevicesColumn final : public ColumnValue {
 public:
  explicit DownDevicesColumn(Session* session) : ColumnValue(true), session_(session) {
    changes_ = new Dependee;
    if (AMirror* devices = session ? session->getMirror<Device>() : nullptr) {
      // The handler captures the Dependee itself and not the column, so it does not depend on the
      // column's own address.
      Dependee* changes = changes_;
      devicesHeard_ = devices->subscribe([changes](unsigned, BaseObject*) { changes->fire(nullptr); });
    }
  }
  string text(BaseObject* row) override {
    // Each call walks the whole device list; nothing is cached, so the cell follows the devices'
    // current state.
    return row ? NetworkMapView::downDevices(session_, row->getId()) : string();
  }
  // Rows sort by the joined names, not by how many devices are down. Both texts are built anew for
  // each comparison, which makes sorting long lists costly.
  bool less(BaseObject* a, BaseObject* b) override { return text(a) < text(b); }
  IDependee* changeEvent() override { return changes_; }

 private:
  ~DownDevicesColumn() override = default;

  ref_ptr<Session> session_;
  ref_ptr<Dependee> changes_;
  // Declared after changes_ and therefore destroyed before it: the subscription is let go while
  // the Dependee its handler points to still exists.
  ref_ptr<IBase> devicesHeard_;
};

IEnum* mirrorOrNothing(AMirror* mirror) {
  return mirror ? static_cast<IEnum*>(mirror) : emptyEnum();
}

// The "scanning" mark shows bitmap 2106; bound once, on first use.
void bindScanningMark() {
  static bool const bound = [] {
    ref_ptr<FlagIcon> icon = createFlagIcon(programImage(2106), 12, "scanning");
    bindFlagMark(discoverScanningFlag(), icon);
    return true;
  }();
  (void)bound;
}

}  // namespace

// ---- network maps ----

NetworkMapView::NetworkMapView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<NetworkMap>() : nullptr, nullptr),
      rowSubscriptions_(createSubscriptionList()) {
  // Heard before the standard activation, which asks createWindow for the settings window.
  if (Table* t = table()) {
    rowSubscriptions_->add(t->activateEvent(), makeListener(this, &NetworkMapView::onActivate));
    rowSubscriptions_->add(t->dragEvent(), makeListener(this, &NetworkMapView::onDrag));
  }
  addStandardActions();
  addFilter("Status", memberAccess<&NetworkMap::status>(), getDeviceStatusChoices(), false);
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 100, true, false);
  addColumn(createIntegerColumn(memberAccess<&NetworkMap::devicesCount>(), 10), "Devices", 60, true, false);
  addColumn(new DownDevicesColumn(session), "Down", 250, true, false);
  addNotesColumn();
}

string NetworkMapView::downDevices(Session* session, uint32_t mapId) {
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  string out;
  if (!devices)
    return out;
  for (BaseObject* o = devices->next(nullptr); o; o = devices->next(o)) {
    auto const* d = static_cast<Device const*>(o);
    // Only devices with status 3 are listed. If "a" and "c" on the map have it and "b" does not,
    // the cell reads "a, c".
    if (d->status != 3)
      continue;
    bool onMap = false;
    // A device may be on several maps and is then named in the cell of each. The flag keeps it to
    // one mention even if the map's id is repeated in its list.
    for (uint32_t id : d->netMapIDs)
      onMap = onMap || id == mapId;
    if (!onMap)
      continue;
    if (!out.empty())
      out += ", ";
    out += d->name();
  }
  return out;
}

void NetworkMapView::setShowHook(EventListener* hook) {
  // Remembered here as well because onActivate has to know whether anyone will take the map before
  // it sets shownByActivation_.
  showHooked_ = hook != nullptr;
  ListPanel::setShowHook(hook);
}

void NetworkMapView::onActivate(IEvent* event) {
  auto* e = static_cast<TableEvent*>(event);
  // Without a hook the flag stays false, and createWindow then answers null.
  if (!showHooked_ || !e->object)
    return;
  // The hook runs foreign code that may drop the last reference to this view, so one is held until
  // the handler ends.
  ref_ptr<NetworkMapView> self = this;
  // Tells the createWindow call of the same activation that the map has been handed to the hook.
  shownByActivation_ = true;
  ShowRequest request(e->object, BaseObject::noId, this);
  fireShow(&request);
}

void NetworkMapView::onDrag(IEvent* event) {
  auto* e = static_cast<TableEvent*>(event);
  if (!e->object)
    return;
  // A drag leaves shownByActivation_ alone, since no settings window is asked for.
  ShowRequest request(e->object, BaseObject::noId, this);
  fireDrag(&request);
}

IBase* NetworkMapView::createWindow(ObjectArray*) {
  if (!shownByActivation_)
    return nullptr;
  // Cleared on use, so one activation accounts for one answer and a later request from elsewhere
  // gets null again.
  shownByActivation_ = false;
  return new MapShownInstead;
}

// ---- scan entries ----

DiscoverInfoListView::DiscoverInfoListView(Session* session, IBase* parent, uint32_t mapId)
    : ListPanel(parent, session, session ? session->getMirror<ClientDiscoverInfo>() : nullptr, nullptr),
      mapId_(mapId) {
  bindScanningMark();
  addStandardActions();
  if (mapId_ != BaseObject::noId)
    setFilter(filterEquals(memberAccess<&DiscoverInfo::netMapID>(), mapId_));
  addColumn(createAddressRangeColumn(memberAccess<&DiscoverInfo::network>()), "Network", 110, true, false);
  addColumn(createBarColumn(memberAccess<&DiscoverInfo::scanProgress>(), 1, 0, 100), "Progress", 70, true,
            false);
  addColumn(createTimeIntervalColumn(memberAccess<&DiscoverInfo::nextScan>(), 1), "Next Scan", 60, true,
            false);
  // In the list of a single map this column would repeat the same name in every row.
  if (mapId_ == BaseObject::noId) {
    AMirror* maps = session ? session->getMirror<NetworkMap>() : nullptr;
    addColumn(createEnumColumn(memberAccess<&DiscoverInfo::netMapID>(), mirrorOrNothing(maps)), "Map", 80,
              true, false);
  }
  if (Table* t = table())
    t->setSortOrder(vector<uint32_t>{2, 3});
  addNotesColumn();
}

IBase* DiscoverInfoListView::createWindow(ObjectArray* objects) {
  if (!objects || objects->empty() || !collection())
    return nullptr;
  if (mapId_ != BaseObject::noId) {
    // Set before the panel is built, which then shows the map as fixed text for a new entry. The
    // configuration's defaults do not touch netMapID, so the value survives them.
    if (auto* first = dynamic_cast<DiscoverInfo*>(objects->at(0)))
      first->netMapID = mapId_;
  }
  return new DiscoverySettingsPanel(pane(), session(), collection(), objects);
}
