// The map list, the scan-entry list and the settings windows of maps, map elements and scan
// entries against the test server: the scan entry's shared flag marks, the lists' columns,
// filters and show requests, and the rows each window shows by object count and type.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "client/map/DiscoverySettingsPanel.h"
#include "client/map/MapListViews.h"
#include "client/map/MapSettingsDialogs.h"
#include "client/object/ObjectTable.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/ViewRegistry.h"
#include "client/views/Registrations.h"
#include "common/mirror/LocalEnum.h"
#include "common/types/ClientDiscoverInfo.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/TabbedPane.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "support/ClientPeer.h"
#include "views/FormRowTyping.h"

using clientpeer::ClientPeer;
using testing_transport::runUntil;

namespace {

// The map from the test server that these tests work with. Other map ids used below, such as 4242
// and 987654, stand for "a different map".
constexpr uint32_t mainMap = 1040;

// Rows come back in the client's own string type. Turning them into std::string lets gtest compare
// and print whole lists and lets has() search them.
std::vector<std::string> plain(vector<string> const& rows) {
  std::vector<std::string> out;
  for (string const& r : rows)
    out.push_back(r.c_str());
  return out;
}

// Compares whole rows, so "Outages" does not match "page:Outages", nor "Status" match "Report Scan
// Status". The row counts further down depend on this.
bool has(std::vector<std::string> const& rows, std::string const& row) {
  for (std::string const& r : rows)
    if (r == row)
      return true;
  return false;
}

// Stands in for whatever would react to a view's show or drag request: it records the object ids
// in the order they arrive, so a test can check both which object was handed over and how often.
class CountingShow final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    // The cast is unchecked, so this listener may be installed only on hooks that fire a
    // ShowRequest. A request without an object is recorded as 0.
    auto* r = static_cast<ShowRequest*>(event);
    shown.push_back(r->object ? r->object->getId() : 0);
  }
  std::vector<uint32_t> shown;
};

class MapSettingsTest : public ::testing::Test {
 protected:
  // Order matters: the session must run before its mirrors can be fetched, and the views must be
  // registered before a test asks the registry for one. A fatal assertion here skips the test
  // body, but gtest still runs TearDown.
  void SetUp() override {
    ASSERT_TRUE(p.start());
    registerClientViews();
    maps = p.session->getMirror<NetworkMap>();
    infos = p.session->getMirror<ClientDiscoverInfo>();
    elements = p.session->getMirror<NetworkMapElement>();
    ASSERT_TRUE(maps && infos && elements);
    // Mirrors fill asynchronously. Without this wait, looking up map 1040 or taking the first scan
    // entry could find nothing.
    ASSERT_TRUE(runUntil([this] { return maps->isFresh() && infos->isFresh() && elements->isFresh(); }));
    frame = createTopWindow(nullptr, "views", nullptr, 0, 0, true, Point(700, 500));
    ASSERT_TRUE(frame);
    // Gives the window its 700 by 500 size (20 to 720, 20 to 520) and shows it, because the list
    // tests need a laid-out table before its rows are filled.
    frame->getWindow()->setRect(nullptr, Rect(20, 20, 720, 520), 0);
    frame->getWindow()->show(true);
  }
  void TearDown() override {
    // The frame is still null when SetUp stopped before creating it, hence the test. The window is
    // destroyed first, then the pending messages are pumped while the frame is still referenced,
    // and the reference is dropped last.
    if (frame && frame->getWindow())
      frame->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame = nullptr;
  }
  // Copies of the mirror's objects, or new ones for noId.
  ref_ptr<ObjectArray> copies(AMirror* mirror, std::vector<uint32_t> const& ids) {
    // Settings windows edit the objects they are given, so tests pass copies and leave the
    // mirror's own objects alone. Naming an id twice yields two separate copies, which is how a
    // selection of two objects is made from a single one. Ids other than noId are expected to be
    // in the mirror.
    ref_ptr<ObjectArray> out = new ObjectArray;
    for (uint32_t id : ids) {
      ref_ptr<BaseObject> copy = mirror->createObject();
      // For noId the object stays as createObject() made it, which is what a window for a new
      // entry receives.
      if (id != BaseObject::noId)
        mirror->copyObject(copy, mirror->find(id));
      out->append(copy);
    }
    return out;
  }
  static std::vector<std::string> columnsOf(ListPanel* list) {
    std::vector<std::string> titles;
    LocalEnum<ObjectTableColumn>* columns = list->objectTable()->columns();
    // The enumeration works as a cursor: next(nullptr) gives the first column, next(c) the one
    // after c, and null ends the walk.
    for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c))
      titles.push_back(c->name().c_str());
    return titles;
  }

  // Declared first so that it is destroyed last, after the members that depend on its session.
  ClientPeer p;
  // Plain pointers obtained from the session in SetUp; they hold no reference of their own.
  AMirror* maps = nullptr;
  AMirror* infos = nullptr;
  AMirror* elements = nullptr;
  ref_ptr<TopWindow> frame;
};

TEST_F(MapSettingsTest, ScanEntryMarksAreSharedAndFollowTheFields) {
  struct Case {
    bool scanning, singleTime, enabled;
    std::vector<std::string> marks;
  };
  // The expected order is part of the check: disabled comes before scanning, and scanning before
  // dynamic. An enabled entry that is neither scanning nor single-time has no mark.
  Case const cases[] = {
      {false, false, true, {}},
      {true, false, true, {"scanning"}},
      {false, true, true, {"dynamic"}},
      {true, true, true, {"scanning", "dynamic"}},
      {true, false, false, {"disabled", "scanning"}},
  };
  for (Case const& c : cases) {
    ref_ptr<ClientDiscoverInfo> info = new ClientDiscoverInfo;
    info->scanning = c.scanning;
    info->singleTime = c.singleTime;
    info->enabled = c.enabled;
    vector<FlagLetter*> marks;
    info->getFlagMarks(marks);
    std::vector<std::string> names;
    // The disabled mark is recognised by its address, which works because the mark is one shared
    // object; the others are told apart by their text.
    for (FlagLetter* m : marks)
      names.push_back(m == disabledFlagLetter() ? "disabled" : m->text().c_str());
    EXPECT_EQ(names, c.marks) << c.scanning << c.singleTime << c.enabled;
  }
  // Two calls must return the same pointer: the mark is shared, not created per call.
  EXPECT_EQ(discoverScanningFlag(), discoverScanningFlag());
  EXPECT_EQ(discoverDynamicFlag()->letter(), 'D');
  // The scanning mark has no letter, although its text is "scanning" in the cases above; the
  // dynamic one is drawn with a D.
  EXPECT_EQ(discoverScanningFlag()->letter(), 0);
  // The session's scan entries are of the client class.
  BaseObject* first = infos->next(nullptr);
  // The flag marks live in the client class, so the mirror has to create its entries as that class
  // and not as the plain DiscoverInfo.
  ASSERT_TRUE(first);
  EXPECT_TRUE(dynamic_cast<ClientDiscoverInfo*>(first));
}

TEST_F(MapSettingsTest, MapListColumnsDownDevicesAndShowRequests) {
  ref_ptr<ObjectList> collection = new ObjectList;
  collection->type = "Network Map";
  // The registry picks the view from the collection's type string, so the cast below also proves
  // that "Network Map" leads to NetworkMapView.
  ref_ptr<IPanel> panel = ViewRegistry::instance()->createView(p.session, frame, collection);
  auto* view = dynamic_cast<NetworkMapView*>(panel.get());
  ASSERT_TRUE(view);
  frame->setCenter(panel);
  frame->getWindow()->layout();
  EXPECT_EQ(view->getTitle(), "Network Maps");
  EXPECT_EQ(view->featureFlags(), 238u);
  std::vector<std::string> columns = columnsOf(view);
  EXPECT_TRUE(has(columns, "Name") && has(columns, "Devices") && has(columns, "Down"));
  // Down: the map's devices of status 3, by name; another map's or an up device is not.
  EXPECT_EQ(NetworkMapView::downDevices(p.session, mainMap), "");
  // Device 1100 goes down within the main map, 1101 goes down but is moved to map 4242, and 1102
  // gets status 2. The main map must therefore list just "gw", and map 4242 just "core-switch".
  ASSERT_TRUE(p.set(1100, R"({"fields": {"status": 3}})"));
  ASSERT_TRUE(p.set(1101, R"({"fields": {"status": 3, "netMapIDs": [4242]}})"));
  ASSERT_TRUE(p.set(1102, R"({"fields": {"status": 2}})"));
  ASSERT_TRUE(p.settle());
  // The answer is computed from the session's data, which follows the server with a delay, so the
  // first expected result is polled for. The checks after it can then be made directly.
  ASSERT_TRUE(runUntil([&] { return NetworkMapView::downDevices(p.session, mainMap) == "gw"; }));
  EXPECT_EQ(NetworkMapView::downDevices(p.session, 4242), "core-switch");
  // A map id that no device refers to gives an empty text, the same as a map without down devices.
  EXPECT_EQ(NetworkMapView::downDevices(p.session, 987654), "");
  // Activation and drag hand the map to the hooks; no settings window is opened for it.
  ref_ptr<CountingShow> shows = new CountingShow;
  ref_ptr<CountingShow> drags = new CountingShow;
  // Both hooks have to be in place before the events are fired, otherwise the requests would not
  // be recorded.
  view->setShowHook(shows);
  view->setDragHook(drags);
  // One event on the stack serves both fires. The results are read straight afterwards without
  // pumping, so the hooks must be called synchronously.
  TableEvent activate(maps->find(mainMap), 0, 0);
  view->table()->activateEvent()->fire(&activate);
  view->table()->dragEvent()->fire(&activate);
  // Comparing with a list of exactly one id also catches a request that is sent twice.
  EXPECT_EQ(shows->shown, std::vector<uint32_t>{mainMap});
  EXPECT_EQ(drags->shown, std::vector<uint32_t>{mainMap});
  EXPECT_FALSE(p.manager->find("Network Map", mainMap));
}

TEST_F(MapSettingsTest, ScanListOfAMapAndItsNewEntries) {
  // An entry of a different map is needed to tell the two lists apart: the list of the main map
  // must leave it out, while the unrestricted list shows it.
  ASSERT_TRUE(p.peer->control(
      R"({"op": "add", "object": {"type": "Discover Info", "name": "elsewhere", "fields": {"netMapID": 4242}}})"));
  ASSERT_TRUE(p.settle());
  ASSERT_TRUE(runUntil([&] { return infos->count() >= 2; }));
  // The last argument limits the list to one map; noId means no limit.
  ref_ptr<DiscoverInfoListView> all = new DiscoverInfoListView(p.session, frame, BaseObject::noId);
  ref_ptr<DiscoverInfoListView> ofMap = new DiscoverInfoListView(p.session, frame, mainMap);
  EXPECT_EQ(all->getTitle(), "Discover Infos");
  // The "Map" column is dropped from the limited list because it would repeat the same map in each
  // row. The other columns checked here appear in both.
  std::vector<std::string> allColumns = columnsOf(all), mapColumns = columnsOf(ofMap);
  for (char const* c : {"Network", "Progress", "Next Scan"}) {
    EXPECT_TRUE(has(allColumns, c)) << c;
    EXPECT_TRUE(has(mapColumns, c)) << c;
  }
  EXPECT_TRUE(has(allColumns, "Map"));
  EXPECT_FALSE(has(mapColumns, "Map")) << "limited to one map";
  // Shown one after the other: the table fills once it is laid out.
  for (auto [list, rows] : {std::pair{ofMap.get(), 1}, std::pair{all.get(), int(infos->count())}}) {
    frame->setCenter(static_cast<IPanel*>(list));
    frame->getWindow()->layout();
    platform::pumpUntilIdle();
    EXPECT_TRUE(runUntil([&] { return list->table()->displayedCount() == rows; }))
        << list->table()->displayedCount() << " " << rows;
  }
  // A new entry made from the map's list belongs to the map and names it read-only.
  ref_ptr<ObjectArray> fresh = copies(infos, {BaseObject::noId});
  // The list writes its map into the object passed in, before the user does anything. That is why
  // the check below looks at the caller's own array rather than at the dialog.
  ref_ptr<IBase> window = ofMap->createWindow(fresh);
  auto* dialog = dynamic_cast<DiscoverySettingsPanel*>(window.get());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(static_cast<DiscoverInfo*>(fresh->at(0))->netMapID, mainMap);
  EXPECT_FALSE(dialog->mapEditable());
  dialog->close();
  // From the list of every entry, the map is chosen.
  ref_ptr<ObjectArray> loose = copies(infos, {BaseObject::noId});
  ref_ptr<IBase> other = all->createWindow(loose);
  auto* free = dynamic_cast<DiscoverySettingsPanel*>(other.get());
  ASSERT_TRUE(free);
  EXPECT_TRUE(free->mapEditable());
  free->close();
}

TEST_F(MapSettingsTest, DiscoveryWindowRowsAndNewEntryDefaults) {
  Config* config = p.session->getConfig();
  ASSERT_TRUE(config);
  // The configuration is changed before the dialog is built, because a new entry takes its
  // defaults from it at that moment. The values go out in one command, so the wait below watches
  // just the interval.
  ASSERT_TRUE(p.set(config->getId(),
                    R"({"fields": {"discoverInterval": 7200, "discoverMode": 1, )"
                    R"("discoverNamePreference": 3, "discoverPpp": true, "discoverSkipProbes": [7]}})"));
  ASSERT_TRUE(p.settle());
  ASSERT_TRUE(runUntil([&] { return config->discoverInterval == 7200; }));
  ref_ptr<ObjectArray> fresh = copies(infos, {BaseObject::noId});
  ref_ptr<DiscoverySettingsPanel> dialog = new DiscoverySettingsPanel(nullptr, p.session, infos, fresh);
  // For a new entry this object must already hold the configured values: interval 7200, mode 1,
  // name preference 3 and PPP links on. The single skipped probe becomes the one element of
  // probeIDs.
  auto* d = static_cast<DiscoverInfo*>(dialog->editObject());
  EXPECT_EQ((std::tuple{d->interval, d->mode, d->namePreference, d->ppp}), (std::tuple{7200u, 1u, 3u, true}));
  EXPECT_EQ(d->probeIDs.size(), 1u);
  EXPECT_TRUE(dialog->toolbar()->getItem(ObjectWindow::CopyItem));
  EXPECT_TRUE(dialog->toolbar()->getItem(ObjectWindow::NotesItem));
  EXPECT_TRUE(dialog->toolbar()->getItem(ObjectWindow::RemoveItem));
  std::vector<std::string> one = plain(dialog->rows());
  // The full list in display order: "page:" rows start a tab and "section:" rows a group within
  // it. A row that is added, renamed or moved in the window has to be changed here too.
  EXPECT_EQ(one, (std::vector<std::string>{"page:General",
                                           "Map",
                                           "Network",
                                           "Agent",
                                           "Black List",
                                           "Device Name Preference",
                                           "Discovery Mode",
                                           "Scan Interval",
                                           "Next Scan After",
                                           "Scanning",
                                           "Status",
                                           "Progress",
                                           "section:Services",
                                           "Services To Discover",
                                           "section:Device Types",
                                           "Device Types To Discover",
                                           "section:Advanced",
                                           "Identify Device Types",
                                           "Add Networks",
                                           "Add Links",
                                           "Layer 2 Structure",
                                           "PPP Links",
                                           "Graph Service Poll Times",
                                           "Graph Link Bit Rate",
                                           "Add Serviceless"}));
  // What the user sees: one tab, "General", the options being sections of it.
  TabbedPane* tabs = dialog->form()->getTabbedPane();
  ASSERT_TRUE(tabs);
  // The list has a single "page:" row, so the form must show a single tab; the "section:" rows
  // must not turn into tabs.
  EXPECT_EQ(tabs->getTabCount(), 1);
  dialog->close();
  // An existing entry keeps its own values; two entries show no scan state.
  uint32_t existing = infos->next(nullptr)->getId();
  // The same entry twice counts as a selection of two objects with equal values.
  ref_ptr<ObjectArray> two = copies(infos, {existing, existing});
  // Read before the dialog is built, so that the comparison would notice if the configured
  // defaults were applied to an existing entry as well.
  uint32_t const before = static_cast<DiscoverInfo*>(two->at(0))->interval;
  ref_ptr<DiscoverySettingsPanel> both = new DiscoverySettingsPanel(nullptr, p.session, infos, two);
  EXPECT_EQ(static_cast<DiscoverInfo*>(both->editObject())->interval, before);
  std::vector<std::string> rows = plain(both->rows());
  for (char const* r : {"Next Scan After", "Scanning", "Status", "Progress"})
    EXPECT_FALSE(has(rows, r)) << r;
  // Together with the loop above this shows that exactly the four scan state rows are gone: 25
  // rows for one entry, 21 for two.
  EXPECT_EQ(rows.size(), one.size() - 4);
  both->close();
}

TEST_F(MapSettingsTest, MapWindowRowsByObjectCount) {
  ref_ptr<ObjectArray> one = copies(maps, {mainMap});
  ref_ptr<MapSettingsDialog> dialog = new MapSettingsDialog(nullptr, p.session, maps, one);
  std::vector<std::string> rows = plain(dialog->rows());
  for (char const* r : {"page:General", "Name", "Default Zoom", "Status", "Devices", "Report Scan Status",
                        "Auto Scan", "page:Polling", "page:Outages", "Outages", "page:Appearance",
                        "page:Background", "Image", "Scale", "Tile"})
    EXPECT_TRUE(has(rows, r)) << r;
  EXPECT_TRUE(dialog->devicesPie());
  EXPECT_TRUE(dialog->autoScan());
  EXPECT_TRUE(dialog->outages());
  // A map's window offers notes but neither copy nor remove, unlike the scan entry's window, which
  // has the three of them.
  EXPECT_FALSE(dialog->toolbar()->getItem(ObjectWindow::CopyItem));
  EXPECT_TRUE(dialog->toolbar()->getItem(ObjectWindow::NotesItem));
  EXPECT_FALSE(dialog->toolbar()->getItem(ObjectWindow::RemoveItem));
  // Thirty optional pairs on "Appearance".
  int optional = 0;
  // A trailing '?' marks an optional row. The empty test comes first because back() on an empty
  // string is undefined.
  for (std::string const& r : rows)
    optional += !r.empty() && r.back() == '?';
  EXPECT_EQ(optional, 30);
  size_t const oneCount = rows.size();
  dialog->close();
  // Two maps: neither the status, the pie, the scan list nor the outages.
  ref_ptr<ObjectArray> two = copies(maps, {mainMap, mainMap});
  ref_ptr<MapSettingsDialog> both = new MapSettingsDialog(nullptr, p.session, maps, two);
  std::vector<std::string> bothRows = plain(both->rows());
  for (char const* r : {"Status", "Devices", "Auto Scan", "page:Outages", "Outages"})
    EXPECT_FALSE(has(bothRows, r)) << r;
  // The five rows named in the loop account for the whole difference, so nothing else may vanish
  // when several maps are edited.
  EXPECT_EQ(bothRows.size(), oneCount - 5);
  EXPECT_FALSE(both->devicesPie());
  both->close();
}

TEST_F(MapSettingsTest, ElementWindowRowsByTypeAndItemType) {
  struct Case {
    char const* what;
    std::vector<std::pair<uint32_t, uint32_t>> kinds;  // (type, itemType) per object
    std::vector<std::string> rows;
  };
  // The rows that end the window for each kind and mixture below; with() appends them so that a
  // case lists just what is particular to it.
  std::vector<std::string> const tail = {"Font?", "page:Image", "Image?", "Scale?"};
  std::string const note =
      "note:Map specific values of following settings are used for this item if not specified here";
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Mixed selections do not simply show the rows their kinds have in common: a device and a
  // network both have "Label?" when edited alone, yet together they lose it and keep "Shape?".
  // Once an item is mixed with a link, "Item Type" and the note go as well.
  Case const cases[] = {
      {"link",
       {{1, 0}},
       with({"page:General", "Type", "Label?", "Label Refresh Interval", "Thickness?", "Color?",
             "Full Color?", "Label Color?"})},
      {"device",
       {{0, 0}},
       with({"page:General", "Type", "Item Type", note, "Label?", "Label Refresh Interval", "Unknown?", "Up?",
             "Down Partial?", "Down Complete?", "Acked?", "Shape?"})},
      {"network",
       {{0, 1}},
       with({"page:General", "Type", "Item Type", note, "Label?", "Label Refresh Interval", "Color?",
             "Shape?"})},
      {"submap",
       {{0, 2}},
       with({"page:General", "Type", "Item Type", note, "Label?", "Label Refresh Interval", "All Unknown?",
             "All Up?", "Some Partially Down?", "Some Completely Down?", "Some Acknowledged?", "Shape?"})},
      // The static item's label is its own text, never optional.
      {"static",
       {{0, 3}},
       with({"page:General", "Type", "Item Type", note, "Label", "Label Refresh Interval", "Color?",
             "Shape?"})},
      {"device and network", {{0, 0}, {0, 1}}, with({"page:General", "Type", "Item Type", note, "Shape?"})},
      {"item and link", {{0, 0}, {1, 0}}, with({"page:General", "Type"})},
      {"dependency", {{2, 0}}, with({"page:General", "Type"})},
  };
  for (Case const& c : cases) {
    ref_ptr<ObjectArray> objects = new ObjectArray;
    for (auto [type, itemType] : c.kinds) {
      // Elements are built by hand instead of copied, so a case does not depend on the server
      // holding that kind. Objects of a mixed case share the id; what differs is type and
      // itemType.
      ref_ptr<NetworkMapElement> e = new NetworkMapElement;
      e->setId(1300);
      e->mapID = mainMap;
      e->type = type;
      e->itemType = itemType;
      objects->append(e);
    }
    ref_ptr<MapElementSettingsDialog> dialog =
        new MapElementSettingsDialog(nullptr, p.session, elements, objects);
    // An exact comparison, order included, so an unexpected extra row fails as much as a missing
    // one.
    EXPECT_EQ(plain(dialog->rows()), c.rows) << c.what;
    // The reverse of the map's window: an element can be removed, but not copied or given notes.
    EXPECT_TRUE(dialog->toolbar()->getItem(ObjectWindow::RemoveItem)) << c.what;
    EXPECT_FALSE(dialog->toolbar()->getItem(ObjectWindow::CopyItem)) << c.what;
    EXPECT_FALSE(dialog->toolbar()->getItem(ObjectWindow::NotesItem)) << c.what;
    dialog->close();
  }
}

// The ranges of the tables: a value inside is taken, one outside refuses the whole form.
TEST_F(MapSettingsTest, FormsRefuseValuesOutsideTheirRanges) {
  ref_ptr<ObjectArray> one = copies(maps, {mainMap});
  ref_ptr<MapSettingsDialog> map = new MapSettingsDialog(nullptr, p.session, maps, one);
  // The object the form reads and writes. Setting its fields and calling load() puts a value into
  // the form without typing.
  auto* m = static_cast<NetworkMap*>(map->editObject());
  // Restores valid values before each case. apply() judges the whole form, so without this the
  // 1001 left by one scale case would also refuse the down count cases that follow.
  auto validMap = [&] {
    m->probeInterval = 60;
    m->probeTimeout = 5;
    m->probeDownCount = 3;
    m->labelRefreshInterval = 10;
    m->imageScale = 100;
  };
  struct Case {
    char const* what;
    // A pointer to member lets one loop write to different fields of the map.
    uint32_t NetworkMap::*field;
    uint32_t value;
    bool taken;
  };
  // Values on both sides of the limits: scale takes 1 to 1000, the down count ends at 100 and the
  // interval at 86400 seconds, which is 24 hours. Zero is refused for the three of them.
  Case const mapCases[] = {
      {"scale 0", &NetworkMap::imageScale, 0, false},
      {"scale 1", &NetworkMap::imageScale, 1, true},
      {"scale 1000", &NetworkMap::imageScale, 1000, true},
      {"scale 1001", &NetworkMap::imageScale, 1001, false},
      {"down count 0", &NetworkMap::probeDownCount, 0, false},
      {"down count 100", &NetworkMap::probeDownCount, 100, true},
      {"down count 101", &NetworkMap::probeDownCount, 101, false},
      {"interval 86400", &NetworkMap::probeInterval, 86400, true},
      {"interval 86401", &NetworkMap::probeInterval, 86401, false},
      {"interval 0", &NetworkMap::probeInterval, 0, false},
  };
  for (Case const& c : mapCases) {
    validMap();
    m->*c.field = c.value;
    // The form has to be loaded again after the field is changed, so that apply() checks the new
    // value and not what the previous case left in the controls.
    map->form()->load();
    EXPECT_EQ(map->form()->apply(true), c.taken) << c.what;
  }
  map->close();

  ref_ptr<ObjectArray> link = new ObjectArray;
  ref_ptr<NetworkMapElement> e = new NetworkMapElement;
  e->setId(1323);
  e->type = 1;
  // A valid interval is needed here: a new element's own is below the range and would refuse the
  // form whatever the width is.
  e->labelRefreshInterval = 10;
  link->append(e);
  ref_ptr<MapElementSettingsDialog> element =
      new MapElementSettingsDialog(nullptr, p.session, elements, link);
  auto* edit = static_cast<NetworkMapElement*>(element->editObject());
  struct Width {
    bool use;
    uint32_t width;
    bool taken;
  };
  // A width from 1 to 10 is checked only while its option is on: 11 is refused when used and
  // accepted when switched off, since the row then has no value to check.
  for (Width const& w : {Width{true, 0, false}, Width{true, 1, true}, Width{true, 10, true},
                         Width{true, 11, false}, Width{false, 11, true}}) {
    edit->linkUseWidth = w.use;
    edit->linkWidth = w.width;
    element->form()->load();
    EXPECT_EQ(element->form()->apply(true), w.taken) << w.use << " " << w.width;
  }
  element->close();

  ref_ptr<ObjectArray> entry = copies(infos, {infos->next(nullptr)->getId()});
  ref_ptr<DiscoverySettingsPanel> scan = new DiscoverySettingsPanel(nullptr, p.session, infos, entry);
  auto* d = static_cast<DiscoverInfo*>(scan->editObject());
  d->network = AddressRange{0x0001000A, 0xFF01000A};
  // Zero is refused, while 0xFFFFFFFE, one below the largest 32-bit value, is still taken. The
  // scan interval thus lacks the 24 hour limit of the map's probe interval.
  for (auto [interval, taken] : {std::pair{0u, false}, std::pair{1u, true}, std::pair{0xFFFFFFFEu, true}}) {
    d->interval = interval;
    scan->form()->load();
    EXPECT_EQ(scan->form()->apply(true), taken) << interval;
  }
  scan->close();
}

// The label a person types into an element's window reaches the server, for every kind, both
// when the element is added and when an existing one is edited: the journal's add and set carry
// it and the server holds it.
TEST_F(MapSettingsTest, TypedElementLabelsReachTheServer) {
  struct Case {
    char const* what;
    uint32_t type;
    uint32_t itemType;
    bool optional;
  } const cases[] = {
      {"link", 1, 0, true},   {"device", 0, 0, true},  {"network", 0, 1, true},
      {"submap", 0, 2, true}, {"static", 0, 3, false},
  };
  // The label the server received with the last command of the journal's answer.
  auto sentLabel = [&](char const* cmd) {
    std::string answer = p.peer->controlAnswer("{\"op\": \"edits\", \"since\": 0}");
    size_t at = answer.rfind(std::string("\"cmd\": \"") + cmd + "\"");
    if (at == std::string::npos)
      return std::string("<no ") + cmd + ">";
    std::string record = answer.substr(at, answer.find("\"seq\"", at) - at);
    std::smatch m;
    if (!std::regex_search(record, m, std::regex("label[^A-Za-z]+'([^']*)'")))
      return std::string("<no label in ") + record + ">";
    return m[1].str();
  };
  // An optional row has no input until it is added, so that comes first, and pumping lets the form
  // build the field. The static item's label is a plain row and is typed into directly. False
  // means the row was not found.
  auto typeLabel = [&](MapElementSettingsDialog* dialog, Case const& c, std::string const& text) {
    if (c.optional) {
      OptView* label = formtyping::optionalRow(dialog->form(), "Label");
      if (!label)
        return false;
      label->add();
      platform::pumpUntilIdle();
    }
    return formtyping::typeIntoRow(dialog->form(), "Label", text);
  };
  auto open = [&](ref_ptr<ObjectArray> const& objects) {
    ref_ptr<MapElementSettingsDialog> dialog =
        new MapElementSettingsDialog(nullptr, p.session, elements, objects);
    // Registers the window with the manager under its type and the first object's id. The returned
    // reference keeps the dialog alive after it closes, so isClosed() and statusText() can still
    // be read.
    p.manager->add(static_cast<IBase*>(dialog.get()), "Network Map Element", objects->at(0)->getId(),
                   nullptr);
    platform::pumpUntilIdle();
    return dialog;
  };
  for (Case const& c : cases) {
    // The kind is part of the text, for example "rack A link", so an element or a command left
    // from an earlier round cannot satisfy the check.
    std::string const added = std::string("rack A ") + c.what;
    ref_ptr<NetworkMapElement> fresh = new NetworkMapElement;
    fresh->mapID = mainMap;
    fresh->type = c.type;
    fresh->itemType = c.itemType;
    // Without a value inside the range the form would refuse and the window would stay open.
    fresh->labelRefreshInterval = 10;
    ref_ptr<MapElementSettingsDialog> adding = open(new ObjectArray(fresh.get()));
    ASSERT_TRUE(typeLabel(adding, c, added)) << c.what;
    adding->onOk();
    // The window does not have to be closed when onOk() returns. If it stays open, its status text
    // gives the reason in the failure message.
    ASSERT_TRUE(runUntil([&] { return adding->isClosed(); }))
        << c.what << ": " << adding->statusText().c_str();
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(sentLabel("ADDOBJ"), added) << c.what;
    NetworkMapElement* made = nullptr;
    // The new id is not known here, so the element is searched for by the fields it was given. The
    // label is compared last, through p.field(), so that it is looked up just for elements that
    // match otherwise. The search repeats until the mirror has received the element.
    ASSERT_TRUE(runUntil([&] {
      for (BaseObject* o = elements->next(nullptr); o && !made; o = elements->next(o)) {
        auto* e = static_cast<NetworkMapElement*>(o);
        if (e->getId() > 0 && e->mapID == mainMap && e->type == c.type && e->itemType == c.itemType &&
            e->labelRefreshInterval == 10 && e->itemX == 0 && p.field(e->getId(), "label") == added)
          made = e;
      }
      return made != nullptr;
    })) << c.what
        << ": the server holds no element labelled " << added;
    // The id is all that the edit below needs: copies() makes the object to edit from it, and
    // p.field() reads the stored label with it.
    uint32_t const id = made->getId();

    std::string const edited = std::string("rack B ") + c.what;
    ref_ptr<MapElementSettingsDialog> editing = open(copies(elements, {id}));
    // The optional label already has a value, so its row is present and needs no add(). The typed
    // text must replace the old one: the checks expect "rack B link", not both labels joined.
    ASSERT_TRUE(formtyping::typeIntoRow(editing->form(), "Label", edited)) << c.what;
    editing->onOk();
    ASSERT_TRUE(runUntil([&] { return editing->isClosed(); }))
        << c.what << ": " << editing->statusText().c_str();
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(sentLabel("SETOBJ"), edited) << c.what;
    EXPECT_EQ(p.field(id, "label"), edited) << c.what;
  }
}

// A new static item has no refresh interval, below the field's range: the window's status names
// the field in the refusal.
TEST_F(MapSettingsTest, ANewStaticItemNamesTheFieldItRefuses) {
  ref_ptr<NetworkMapElement> fresh = new NetworkMapElement;
  fresh->mapID = mainMap;
  // Item type 3 with the default type is the static item of the cases above. The refresh interval
  // is deliberately left as it is created.
  fresh->itemType = 3;
  ref_ptr<MapElementSettingsDialog> dialog =
      new MapElementSettingsDialog(nullptr, p.session, elements, new ObjectArray(fresh.get()));
  // Runs the validation directly, without typing or pressing OK, so the message must appear from
  // the initial values alone.
  dialog->pollValidation();
  EXPECT_EQ(std::string(dialog->statusText().c_str()),
            "Error in Label Refresh Interval - time interval in range [00:00:01;24:00:00] expected");
  dialog->close();
}

TEST_F(MapSettingsTest, RegisteredWindowsAndView) {
  for (char const* type : {"Network Map", "Network Map Element", "Discover Info"}) {
    // The type is turned into a std::string because == on two char pointers would compare
    // addresses. What is neither of the two named types falls to the scan entries.
    AMirror* mirror = std::string(type) == "Network Map"           ? maps
                      : std::string(type) == "Network Map Element" ? elements
                                                                   : infos;
    BaseObject* first = mirror->next(nullptr);
    ASSERT_TRUE(first) << type;
    ref_ptr<ObjectArray> objects = copies(mirror, {first->getId()});
    // Looks the factory up by type name, which works because SetUp registered the client's views.
    // A null result means that no window is registered for the type.
    SettingsWindowFactory const* factory = findSettingsWindow(type);
    ASSERT_TRUE(factory) << type;
    ref_ptr<IBase> window = (*factory)(nullptr, p.session, mirror, objects);
    EXPECT_TRUE(window) << type;
    // A factory returns the general IBase, so the window has to be cast before it can be closed.
    if (auto* w = dynamic_cast<ObjectWindow*>(window.get()))
      w->close();
  }
  EXPECT_TRUE(ViewRegistry::instance()->isListed("Network Map"));
}

}  // namespace
