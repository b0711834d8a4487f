// The map window's item actions against the test server's sample map, widened by a second map,
// a submap, a static item, an item of a missing device, a dependency, a router-system device and
// mastered links: the item menu by selection and layer, what its entries send or open, removal,
// copy and paste into the second map, the find bar's steps and the tooltips by kind, with the
// server's lines each on a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/map/MapItemMenu.h"
#include "client/map/MapWizards.h"
#include "client/map/NetMapWindow.h"
#include "client/object/DeviceServices.h"
#include "client/object/FindBar.h"
#include "client/object/Opener.h"
#include "client/tools/DeviceTools.h"
#include "client/views/Registrations.h"
#include "common/xml/XmlStore.h"
#include "drawing/FontManager.h"
#include "gui/control/Label.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/transfer/ClipboardTypeWatcher.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/headless/Headless.h"
#include "support/ClientPeer.h"

using clientpeer::ClientPeer;
using ActionEdit = clientpeer::Edit;
using testing_transport::runUntil;

// Named, so that the sample's names here do not meet the other map tests' in a unity batch.
namespace map_actions {

constexpr uint32_t mainMap = 1040, labMap = 5000, goneMap = 5001;
constexpr uint32_t eLan = 1300, eGw = 1303, eCore = 1304, eSrv2 = 1308, eSrv3 = 1309, eSrv4 = 1310;
constexpr uint32_t lGw = 1323, lCore = 1324, lAp1 = 1325;
constexpr uint32_t eSubmap = 5010, eStatic = 5011, eGhost = 5012, eGoneSubmap = 5013;
constexpr uint32_t gw = 1100, core = 1101, srv3 = 1106;
constexpr uint32_t versionId = 5020, otherVersion = 5021;

std::vector<std::string> traced;
void recordTrace(string const& line) {
  traced.push_back(line.c_str());
}

struct OpenCall {
  std::string type;
  std::vector<uint32_t> ids;
  bool operator==(OpenCall const& o) const { return type == o.type && ids == o.ids; }
};
std::ostream& operator<<(std::ostream& os, OpenCall const& c) {
  os << c.type;
  for (uint32_t id : c.ids)
    os << " " << id;
  return os;
}

// Records what the window asks the settings opener for.
class RecordingOpener final : public Opener {
 public:
  RecordingOpener(Session* session, WindowManager* windows) : Opener(session, windows) {}
  void openIds(AMirror* mirror, vector<uint32_t> const& ids, IBase*) override {
    BaseObject* any = mirror->next(nullptr);
    std::string type = any && any->getIface() ? any->getIface()->typeName.c_str() : "?";
    calls.push_back({type, std::vector<uint32_t>(ids.begin(), ids.end())});
  }
  void openObjects(IBase*, ObjectArray* objects, IBase*) override {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < objects->size(); ++i)
      ids.push_back(objects->at(i)->getId());
    calls.push_back({"objects", ids});
  }
  std::vector<OpenCall> calls;
};

std::vector<std::string> runs;

// The control channel reads one request a line.
std::string oneLine(char const* text) {
  std::string s = text;
  for (char& c : s) {
    if (c == '\n')
      c = ' ';
  }
  return s;
}

class NetMapActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    registerClientViews();
    tools::registerToolServices();
    p.session->setFontManager(ref_ptr<FontManager>(new FontManager(vector<string>{
                                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                   }))
                                  .get());
    for (char const* object : {
             R"({"type": "Network Map", "name": "Lab", "id": 5000})",
             R"({"type": "Network Map Element", "id": 5010, "fields": {"mapID": 1040, "type": 0,
                 "itemType": 2, "itemID": 5000, "itemX": 600, "itemY": 200}})",
             R"({"type": "Network Map Element", "id": 5011, "fields": {"mapID": 1040, "type": 0,
                 "itemType": 3, "itemX": 700, "itemY": 200}})",
             R"({"type": "Network Map Element", "id": 5012, "fields": {"mapID": 1040, "type": 0,
                 "itemType": 0, "itemID": 9999, "itemX": 800, "itemY": 200}})",
             R"({"type": "Network Map Element", "id": 5013, "fields": {"mapID": 1040, "type": 0,
                 "itemType": 2, "itemID": 5001, "itemX": 900, "itemY": 200}})",
             R"({"type": "Version", "name": "7.1", "id": 5020, "fields": {"arch": "x86"}})",
             R"({"type": "Version", "name": "7.1-arm", "id": 5021, "fields": {"arch": "arm"}})",
         }) {
      std::string answer = p.peer->controlAnswer("{\"op\": \"add\", \"object\": " + oneLine(object) + "}");
      ASSERT_EQ(answer.find("error"), std::string::npos) << answer;
    }
    // srv-3 depends on gw; core-switch is a router-system device mastering its link.
    for (
        char const* set : {
            R"({"op": "set", "id": 1106, "fields": {"fields": {"parentIDs": [1100]}}})",
            R"({"op": "set", "id": 1101, "fields": {"fields": {"qendrova": true, "qenArch": "x86"}}})",
            R"({"op": "set", "id": 1401, "fields": {"fields": {"masteringType": 2, "masterDevice": 1101, "masterInterface": 77}}})",
            R"({"op": "set", "id": 1402, "fields": {"fields": {"masteringType": 1, "history": false}}})",
        })
      ASSERT_EQ(p.peer->controlAnswer(oneLine(set)).find("error"), std::string::npos) << set;
    maps = p.session->getMirror<NetworkMap>();
    versions = p.session->getMirror<Version>();
    AMirror* tools = p.session->getMirror<Tool>();
    ASSERT_TRUE(maps && versions && tools);
    ASSERT_TRUE(runUntil([&] { return maps->isFresh() && versions->isFresh() && tools->isFresh(); }));
    ASSERT_TRUE(runUntil([this] { return maps->find(labMap) != nullptr; }));
    frame = createTopWindow(nullptr, "map", nullptr, 0, 0, true, Point(1100, 640));
    ASSERT_TRUE(frame);
    frame->getWindow()->setRect(nullptr, Rect(0, 0, 1100, 640), 0);
    frame->getWindow()->show(true);
    opener = new RecordingOpener(p.session, p.manager);
    traced.clear();
    runs.clear();
    setMapActionTrace(&recordTrace);
    MapWizards::install(
        [](Session*, IWindow*, NetworkMap*, int kind, Point at) -> IBase* {
          runs.push_back(std::string(MapWizards::windowName(kind)) + " " + std::to_string(at.x) + " " +
                         std::to_string(at.y));
          return nullptr;
        },
        nullptr);
  }
  void TearDown() override {
    setMapActionTrace(nullptr);
    MapWizards::install(nullptr, nullptr);
    if (popupPending())
      cancelPendingPopup(pendingPopupRequest());
    lastMenu = nullptr;
    listener = nullptr;
    window = second = nullptr;
    if (frame && frame->getWindow())
      frame->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame = nullptr;
    opener = nullptr;
  }
  NetMapWindow* open(uint32_t mapId = mainMap) {
    NetworkMap* map = static_cast<NetworkMap*>(maps->find(mapId));
    EXPECT_TRUE(map);
    ref_ptr<NetMapWindow> w = new NetMapWindow(p.session, frame, map, false);
    frame->setCenter(static_cast<PanelBase*>(w.get()));
    frame->getWindow()->layout();
    EXPECT_TRUE(runUntil([&] { return !w->loading(); }));
    w->canvas()->invalidate(false);
    w->canvas()->update();
    platform::pumpUntilIdle();
    (mapId == mainMap ? window : second) = w;
    return w;
  }
  MapElementDrawable* drawable(uint32_t elementId) {
    if (MapElementDrawable* node = window->nodeOfElement(elementId))
      return node;
    return window->linkOfElement(elementId);
  }
  MapElementDrawable* dependency() {
    return window->dependencies().empty() ? nullptr : window->dependencies().front().get();
  }
  void select(std::vector<MapElementDrawable*> const& items) {
    vector<ref_ptr<MapElementDrawable>> list;
    for (MapElementDrawable* d : items)
      list.push_back(ref_ptr<MapElementDrawable>(d));
    window->replaceSelection(list);
    window->onSelectionChanged();
  }
  // The last "menu" trace line after opening the item menu over the selection.
  std::string menuOf(std::vector<MapElementDrawable*> const& items, int layer) {
    window->setLayer(layer);
    select(items);
    traced.clear();
    window->openItemMenu(Point{5, 5});
    EXPECT_TRUE(popupPending());
    // Left pending, the menu would pop up modally on the loop's next idle pass.
    lastMenu = pendingPopupMenu();
    listener = pendingPopupRequest() ? pendingPopupRequest()->listener() : nullptr;
    if (popupPending())
      cancelPendingPopup(pendingPopupRequest());
    return traced.empty() ? std::string() : traced.back();
  }
  // Opens the menu over the selection and chooses the entry as the menu's listener hears it.
  void choose(std::vector<MapElementDrawable*> const& items, unsigned entry) {
    menuOf(items, 0);
    ASSERT_TRUE(listener);
    MenuEvent event(entry, entry ? 1 : 0, 0);
    listener->onEvent(&event);
  }
  // The Confirmer's batches answered, then the server's journal.
  std::vector<ActionEdit> settledEdits() {
    EXPECT_TRUE(runUntil([this] { return p.session->confirmer()->pendingCount() == 0; }));
    EXPECT_TRUE(p.settle());
    return p.edits();
  }
  std::string object(uint32_t id) {
    return p.peer->controlAnswer("{\"op\": \"get\", \"id\": " + std::to_string(id) + "}");
  }
  std::string traffic() { return p.peer->controlAnswer("{\"op\": \"traffic\"}"); }
  std::string field(uint32_t id, std::string const& name) { return p.field(id, name, "-"); }
  // The point inside the drawable in the canvas's client coordinates.
  Point clientPointOf(MapElementDrawable* d) {
    Rect b = d->bounds();
    Point o = window->origin();
    if (d->kind() != map_kind::link)
      return Point{(b.left + b.right) / 2 - o.x, (b.top + b.bottom) / 2 - o.y};
    // A point of the line that no item covers.
    auto* link = static_cast<MapLinkDrawable*>(d);
    Point a = link->start(), e = link->end();
    for (int tenth : {5, 3, 7, 2, 8, 4, 6}) {
      Point at{a.x + (e.x - a.x) * tenth / 10, a.y + (e.y - a.y) * tenth / 10};
      if (window->itemAt(at) == d)
        return Point{at.x - o.x, at.y - o.y};
    }
    return Point{-1, -1};
  }

  ClientPeer p;
  AMirror* maps = nullptr;
  AMirror* versions = nullptr;
  ref_ptr<TopWindow> frame;
  ref_ptr<NetMapWindow> window;
  ref_ptr<NetMapWindow> second;
  ref_ptr<RecordingOpener> opener;
  ref_ptr<IMenu> lastMenu;
  ref_ptr<EventListener> listener;
};

TEST_F(NetMapActionsTest, MenuBySelectionAndLayer) {
  open();
  ASSERT_TRUE(dependency());
  struct Case {
    char const* what;
    std::vector<uint32_t> elements;  // none: nothing; 0: the dependency
    int layer;
    char const* menu;
  };
  Case const cases[] = {
      {"nothing", {}, 0, "menu Add Device|Add Network|Add Submap|Add Static|Add Link"},
      {"nothing", {}, 1, "menu Add Device|Add Dependency"},
      {"device", {eGw}, 0, "menu Settings|Appearance|Tools|Reprobe|Ack|Unack|Notes|Remove|Select Adjacent"},
      {"device", {eGw}, 1, "menu Settings|Appearance|Tools|Reprobe|Ack|Unack|Notes|Remove"},
      {"router-system device",
       {eCore},
       0,
       "menu Settings|Appearance|Tools|Reprobe|Ack|Unack|Upgrade|Force Upgrade|Notes|Remove|Select Adjacent"},
      {"device gone from its mirror", {eGhost}, 0, "menu Settings|Appearance|Notes|Remove|Select Adjacent"},
      {"network", {eLan}, 0, "menu Settings|Appearance|Notes|Remove|Select Adjacent"},
      {"submap", {eSubmap}, 0, "menu Settings|Appearance|Open Separately|Notes|Remove|Select Adjacent"},
      {"submap", {eSubmap}, 1, "menu Settings|Appearance|Open Separately|Notes|Remove"},
      {"static", {eStatic}, 0, "menu Settings|Appearance|Remove|Select Adjacent"},
      {"mastered link", {lCore}, 0, "menu Settings|Appearance|Notes|Remove|Torch"},
      {"mastered link", {lCore}, 1, "menu Settings|Appearance|Notes|Remove"},
      {"link without master device", {lAp1}, 0, "menu Settings|Appearance|Notes|Remove"},
      {"simple link", {lGw}, 0, "menu Settings|Appearance|Notes|Remove"},
      {"one dependency", {0}, 1, "menu Remove"},
      {"one dependency", {0}, 0, "menu Remove"},
      {"two items", {eGw, eLan}, 0, "menu Settings|Appearance|Remove|Select Adjacent"},
      {"item and link", {eGw, lGw}, 0, "menu Settings|Appearance|Remove|Select Adjacent"},
      {"item and link", {eGw, lGw}, 1, "menu Settings|Appearance|Remove"},
  };
  for (Case const& c : cases) {
    std::vector<MapElementDrawable*> items;
    for (uint32_t id : c.elements)
      items.push_back(id == 0 ? dependency() : drawable(id));
    for (MapElementDrawable* d : items)
      ASSERT_TRUE(d) << c.what;
    EXPECT_EQ(menuOf(items, c.layer), c.menu) << c.what << " on layer " << c.layer;
  }

  // The submenus: the device's tools; the versions of its architecture, twice.
  menuOf({drawable(eCore)}, 0);
  HMENU menu = lastMenu->getHandle();
  auto texts = [](HMENU m) {
    std::vector<std::string> out;
    for (int i = 0; m && i < GetMenuItemCount(m); ++i) {
      char16_t text[64] = {};
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_STRING;
      info.dwTypeData = reinterpret_cast<LPWSTR>(text);
      info.cch = 63;
      EXPECT_TRUE(GetMenuItemInfoW(m, UINT(i), TRUE, &info));
      std::string s;
      for (char16_t const* c = text; *c; ++c)
        s += char(*c);
      out.push_back(s);
    }
    return out;
  };
  // The sample's own version is for x86 too; 7.1-arm is not offered.
  std::vector<std::string> const x86 = {"sample Version", "7.1"};
  EXPECT_EQ(texts(GetSubMenu(menu, 6)), x86);
  EXPECT_EQ(texts(GetSubMenu(menu, 7)), x86);
  menuOf({drawable(eGw)}, 0);
  EXPECT_EQ(texts(GetSubMenu(lastMenu->getHandle(), 2)), std::vector<std::string>{"sample Tool"});
  // The pictures: Settings, Tools, Notes, Remove and Torch have theirs, the others none.
  auto pictured = [](HMENU m) {
    std::vector<bool> out;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_BITMAP;
      EXPECT_TRUE(GetMenuItemInfoW(m, UINT(i), TRUE, &info));
      out.push_back(info.hbmpItem != nullptr);
    }
    return out;
  };
  EXPECT_EQ(pictured(lastMenu->getHandle()),
            (std::vector<bool>{true, false, true, false, false, false, true, true, false}));
  menuOf({drawable(lCore)}, 0);
  EXPECT_EQ(pictured(lastMenu->getHandle()), (std::vector<bool>{true, false, true, true, true}));
  menuOf({}, 0);
  EXPECT_EQ(pictured(lastMenu->getHandle()), std::vector<bool>(5, true));
  // A device of no known architecture is offered no version at all.
  static_cast<Device*>(p.devices->find(core))->qenArch = "";
  menuOf({drawable(eCore)}, 0);
  EXPECT_TRUE(texts(GetSubMenu(lastMenu->getHandle(), 6)).empty());
}

TEST_F(NetMapActionsTest, KeyboardOpensTheMenuAtTheSelection) {
  namespace hl = platform::headless;
  open();
  SetFocus(window->canvas()->getHandle());
  platform::pumpUntilIdle();
  // Shift+F10 and the Menu key, each over a selected node and over nothing.
  struct Case {
    char const* keys;
    uint32_t element;  // 0: nothing selected
    char const* menu;
  };
  Case const cases[] = {
      {"Shift+F10", eGw, "menu Settings|Appearance|Tools|Reprobe|Ack|Unack|Notes|Remove|Select Adjacent"},
      {"Menu", eGw, "menu Settings|Appearance|Tools|Reprobe|Ack|Unack|Notes|Remove|Select Adjacent"},
      {"Shift+F10", 0, "menu Add Device|Add Network|Add Submap|Add Static|Add Link"},
      {"Menu", 0, "menu Add Device|Add Network|Add Submap|Add Static|Add Link"},
  };
  for (Case const& c : cases) {
    std::vector<MapElementDrawable*> items;
    if (c.element)
      items.push_back(drawable(c.element));
    select(items);
    traced.clear();
    // The keys as the canvas receives them (Shift held through the headless keyboard); what the
    // platform makes of them unhandled is the context menu request. No pumping once the menu is
    // queued: on the loop's next idle pass it would pop up modally.
    bool const shiftF10 = std::string(c.keys) == "Shift+F10";
    if (shiftF10) {
      hl::keyDown(VK_SHIFT);
      platform::pumpUntilIdle();
      window->canvas()->sendMessage(WM_SYSKEYDOWN, VK_F10, 0);
    } else {
      window->canvas()->sendMessage(WM_KEYDOWN, VK_APPS, 0);
      window->canvas()->sendMessage(WM_KEYUP, VK_APPS, LPARAM(0xC0000001u));
    }
    bool const pending = popupPending();
    Point const shownAt = pendingPopupPoint();
    if (pending)
      cancelPendingPopup(pendingPopupRequest());
    if (shiftF10) {
      hl::keyUp(VK_SHIFT);
      platform::pumpUntilIdle();
    }
    ASSERT_TRUE(pending) << c.keys << " " << c.element;
    EXPECT_EQ(traced.empty() ? std::string() : traced.back(), c.menu) << c.keys;
    // At the selection's centre; with nothing selected, the view's centre.
    Point expected = c.element ? clientPointOf(drawable(c.element))
                               : Point{window->visibleSize().x / 2, window->visibleSize().y / 2};
    EXPECT_EQ(shownAt, window->canvas()->clientToScreen(expected)) << c.keys << " " << c.element;
  }
}

TEST_F(NetMapActionsTest, EntriesSendAndOpen) {
  open();
  // Reprobe, Ack and Unack: commands 3 to 5 on the device, flag set, without its password.
  ASSERT_TRUE(p.set(gw, R"({"fields": {"pwd": "gw-login-9x"}})"));
  ASSERT_TRUE(runUntil([&] { return static_cast<Device*>(p.devices->find(gw))->pwd == "gw-login-9x"; }));
  for (unsigned entry : {map_menu::reprobe, map_menu::ack, map_menu::unack}) {
    std::string before = traffic();
    choose({drawable(eGw)}, entry);
    ASSERT_TRUE(p.settle());
    std::string after = traffic().substr(before.size() - 2);
    size_t at = after.find("SYS_TO=[103, 15]");
    ASSERT_NE(at, std::string::npos) << after;
    std::string request = after.substr(at, after.find("\"]", at) - at);
    EXPECT_NE(request.find("SYS_CMD=" + std::to_string(3 + entry - map_menu::reprobe)), std::string::npos)
        << request;
    EXPECT_NE(request.find("STD_ID=1100"), std::string::npos) << request;
    EXPECT_EQ(after.find("gw-login-9x"), std::string::npos) << after;
  }
  // A dismissed menu does nothing, whatever entry the selection offers.
  std::string before = traffic();
  choose({drawable(eGw)}, 0);
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(traffic().substr(before.size() - 2).find("SYS_TO=[103, 15]"), std::string::npos);
  EXPECT_TRUE(opener->calls.empty());

  // Settings per group: devices together, networks, submaps, statics, links apart.
  std::vector<MapElementDrawable*> mixed = {drawable(eGw),   drawable(lGw),     drawable(eLan),
                                            drawable(eSrv3), drawable(eSubmap), drawable(eStatic)};
  choose(mixed, map_menu::settings);
  EXPECT_EQ(opener->calls, (std::vector<OpenCall>{{"Device", {gw, srv3}},
                                                  {"Network", {1050}},
                                                  {"Network Map", {labMap}},
                                                  {"Network Map Element", {eStatic}},
                                                  {"Link", {1400}}}));
  opener->calls.clear();
  choose(mixed, map_menu::appearance);
  EXPECT_EQ(opener->calls, (std::vector<OpenCall>{{"Network Map Element", {eGw, eSrv3}},
                                                  {"Network Map Element", {eLan}},
                                                  {"Network Map Element", {eSubmap}},
                                                  {"Network Map Element", {eStatic}},
                                                  {"Network Map Element", {lGw}}}));
  // The double click opens each selected item's object.
  opener->calls.clear();
  select({drawable(eGw), drawable(lGw), drawable(eStatic)});
  window->openSelection();
  EXPECT_EQ(opener->calls,
            (std::vector<OpenCall>{{"Device", {gw}}, {"Link", {1400}}, {"Network Map Element", {eStatic}}}));
  // The "Settings" button opens the map itself.
  opener->calls.clear();
  window->openSettings();
  EXPECT_EQ(opener->calls, (std::vector<OpenCall>{{"objects", {mainMap}}}));

  // Tools and versions through their own ranges.
  std::vector<std::string> calls;
  DeviceServices services = deviceServices();
  DeviceServices recording = services;
  recording.runTool = [&](Session*, BaseObject* device, uint32_t tool) {
    calls.push_back("tool " + std::to_string(device->getId()) + " " + std::to_string(tool));
  };
  DeviceServices saved = setDeviceServices(recording);
  DeviceUpgrader savedUpgrader =
      setDeviceUpgrader([&](Session*, uint32_t device, uint32_t version, bool force) {
        calls.push_back("upgrade " + std::to_string(device) + " " + std::to_string(version) +
                        (force ? " force" : ""));
      });
  uint32_t toolId = 0, sampleVersion = 0;
  for (BaseObject* v = versions->next(nullptr); v; v = versions->next(v))
    sampleVersion = v->name() == string("sample Version") ? v->getId() : sampleVersion;
  for (BaseObject* t = p.session->getMirror<Tool>()->next(nullptr); t;
       t = p.session->getMirror<Tool>()->next(t))
    toolId = t->name() == string("sample Tool") ? t->getId() : toolId;
  choose({drawable(eGw)}, map_menu::toolBase);
  choose({drawable(eCore)}, map_menu::versionBase);
  choose({drawable(eCore)}, map_menu::forceBase);
  choose({drawable(eCore)}, map_menu::forceBase + 1);
  choose({drawable(eCore)}, map_menu::forceBase + 2);  // no such entry
  choose({drawable(eGw)}, map_menu::versionBase);      // no upgrade submenu on gw
  setDeviceServices(saved);
  setDeviceUpgrader(savedUpgrader);
  EXPECT_EQ(calls,
            (std::vector<std::string>{
                "tool 1100 " + std::to_string(toolId), "upgrade 1101 " + std::to_string(sampleVersion),
                "upgrade 1101 " + std::to_string(sampleVersion) + " force", "upgrade 1101 5020 force"}));
  (void)otherVersion;

  // Notes: a window registered as ("notes", id), raised on the second request.
  WindowManager* windows = p.manager;
  choose({drawable(eGw)}, map_menu::notes);
  EXPECT_TRUE(windows->raise("notes", gw, false));
  choose({drawable(lGw)}, map_menu::notes);
  EXPECT_TRUE(windows->raise("notes", 1400, false));
  // Torch: the window of the carried device.
  choose({drawable(lCore)}, map_menu::torch);
  EXPECT_TRUE(windows->raise("torch", core, false));
  // Add entries: the wizard at the press point; link and dependency set the tool.
  choose({}, map_menu::addSubmap);
  EXPECT_EQ(runs, std::vector<std::string>{"add submap wizard 5 5"});
  choose({}, map_menu::addLink);
  EXPECT_EQ(window->toolMode(), map_tool::link);
  choose({}, map_menu::addDependency);
  EXPECT_EQ(window->toolMode(), map_tool::dependency);
}

class ShowRecorder final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    auto* request = static_cast<ShowRequest*>(event);
    if (request->object)
      shown.push_back(request->object->getId());
  }
  std::vector<uint32_t> shown;
};

TEST_F(NetMapActionsTest, SelectAdjacentDoubleClickAndExport) {
  open();
  struct Case {
    char const* what;
    std::vector<uint32_t> selected;
    std::vector<uint32_t> after;  // in order; empty: as selected
  };
  Case const cases[] = {
      {"one device", {eGw}, {eGw, eLan}},
      {"two linked to one network", {eGw, eCore}, {eGw, eCore, eLan}},
      {"a network and one of its devices", {eGw, eLan}, {}},
      {"an item and a link", {eGw, lGw}, {}},
      {"an item without links", {eStatic}, {}},
  };
  for (Case const& c : cases) {
    std::vector<MapElementDrawable*> items;
    for (uint32_t id : c.selected)
      items.push_back(drawable(id));
    select(items);
    window->selectAdjacent();
    std::vector<uint32_t> now;
    for (ref_ptr<MapElementDrawable> const& d : window->selection())
      now.push_back(d->elementId());
    if (c.after.empty())
      EXPECT_EQ(
          now.size() >= c.selected.size() && std::equal(c.selected.begin(), c.selected.end(), now.begin()),
          true)
          << c.what;
    else
      EXPECT_EQ(now, c.after) << c.what;
  }
  // The network's neighbours: every device linked to it, each once.
  select({drawable(eLan)});
  choose({drawable(eLan)}, map_menu::selectAdjacent);
  EXPECT_EQ(window->selection().size(), 11u) << "the LAN, gw, core-switch and pc-1 to pc-8";

  // A double click over a submap shows its map in place and goes no further.
  ref_ptr<ShowRecorder> shows = new ShowRecorder;
  window->setShowHook(shows);
  opener->calls.clear();
  select({drawable(eSubmap), drawable(eGw)});
  window->canvas()->sendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  EXPECT_EQ(shows->shown, std::vector<uint32_t>{labMap});
  EXPECT_TRUE(opener->calls.empty());
  // "Open Separately" opens the submap's map; a submap of a missing map opens nothing.
  choose({drawable(eGoneSubmap)}, map_menu::openSeparately);
  EXPECT_FALSE(p.manager->raise("panel", goneMap, false));
  choose({drawable(eSubmap)}, map_menu::openSeparately);
  EXPECT_TRUE(p.manager->raise("panel", labMap, false));
  window->setShowHook(nullptr);

  // "Export" starts from the map's corner whatever the window shows.
  window->zoomTo(400);
  window->canvas()->invalidate(false);
  window->canvas()->update();
  platform::pumpUntilIdle();
  window->scrollByVector(Point{300, 200}, false);
  ASSERT_NE(window->origin(), (Point{0, 0}));
  window->openToolsMenu(Point{0, 0});
  ASSERT_TRUE(popupPending());
  ref_ptr<EventListener> tools = pendingPopupRequest()->listener();
  cancelPendingPopup(pendingPopupRequest());
  MenuEvent dismissed(0, 0, 0);
  tools->onEvent(&dismissed);
  EXPECT_NE(window->origin(), (Point{0, 0})) << "a dismissed menu does nothing";
  MenuEvent png(map_menu::exportBase + export_format::png, 1, 0);
  tools->onEvent(&png);
  EXPECT_EQ(window->origin(), (Point{0, 0}));
  // "Layout" opens the map's layout dialog.
  EXPECT_FALSE(p.manager->raise("layout dialog", mainMap, false));
  MenuEvent layout(map_menu::layout, 1, 0);
  tools->onEvent(&layout);
  EXPECT_TRUE(p.manager->raise("layout dialog", mainMap, false));
}

TEST_F(NetMapActionsTest, RemoveEditsDependenciesAndElementsInOneBatch) {
  open();
  ASSERT_TRUE(dependency());
  // A dependency and a node: the node's element and the child's parents in one transaction,
  // asked about once when the configuration asks about removals.
  ASSERT_TRUE(p.confirmRemovals(true));
  p.mark();
  size_t shown = ClientPeer::dialogs().size();
  select({dependency(), drawable(eSrv4)});
  window->removeSelection();
  ASSERT_EQ(ClientPeer::dialogs().size(), shown + 1);
  ASSERT_TRUE(p.settle());
  EXPECT_TRUE(p.edits().empty()) << "nothing before the answer";
  ClientPeer::dialogs().back()->answer(1);
  EXPECT_EQ(settledEdits(),
            (std::vector<ActionEdit>{{"REMOVEOBJ", eSrv4, -1, true}, {"SETOBJ", srv3, -1, true}}));
  EXPECT_EQ(object(srv3).find("\"parentIDs\": [1"), std::string::npos) << object(srv3);
  EXPECT_EQ(field(eSrv4, "mapID"), "-");
  // A dependency alone edits the device and removes no element, unasked.
  ASSERT_EQ(
      p.peer->controlAnswer(R"({"op": "set", "id": 1106, "fields": {"fields": {"parentIDs": [1100, 1101]}}})")
          .find("error"),
      std::string::npos);
  ASSERT_TRUE(runUntil([this] { return window->dependencies().size() == 2; }));
  p.mark();
  select({window->dependencies().front().get()});
  window->removeSelection();
  std::vector<ActionEdit> edits = settledEdits();
  EXPECT_EQ(edits, (std::vector<ActionEdit>{{"SETOBJ", srv3, -1, false}}));
  EXPECT_NE(object(srv3).find("\"parentIDs\": [1101]"), std::string::npos) << object(srv3);
  // Nothing selected: nothing sent.
  p.mark();
  select({});
  window->removeSelection();
  EXPECT_TRUE(settledEdits().empty());
}

TEST_F(NetMapActionsTest, CopyThenPasteIntoASecondMap) {
  open();
  Clipboard* clipboard = getClipboard();
  ASSERT_TRUE(clipboard);
  clipboard->setText("nothing to paste");
  p.mark();
  select({drawable(eSrv3), drawable(eSrv2), drawable(eSrv4), dependency()});
  window->copySelection();
  ASSERT_TRUE(runUntil([&] { return beginsWithExportRoot(clipboard->getText()); }));
  // Named by SETOBJ entries: a copy, never a cut; the items stay on the map.
  EXPECT_EQ(settledEdits(),
            (std::vector<ActionEdit>{
                {"COPY", eSrv3, -1, true}, {"COPY", eSrv2, -1, true}, {"COPY", eSrv4, -1, true}}));
  EXPECT_EQ(field(eSrv3, "mapID"), "1040");
  ref_ptr<XmlStore> store = xmlStoreFromText(clipboard->getText());
  OldMessage record;
  int count = 0;
  while (store->next(record))
    ++count;
  EXPECT_EQ(count, 3);

  NetMapWindow* lab = open(labMap);
  ASSERT_TRUE(lab->nodes().empty());
  EXPECT_TRUE(lab->pasteable());
  EXPECT_TRUE(lab->toolbar()->getItem(map_tool::paste)->enabled);
  std::string copied = clipboard->getText().c_str();
  p.mark();
  lab->pasteClipboard();
  ASSERT_TRUE(runUntil([&] { return lab->nodes().size() == 3; }));
  std::vector<ActionEdit> edits = settledEdits();
  ASSERT_EQ(edits.size(), 3u);
  for (ActionEdit const& e : edits)
    EXPECT_EQ(e.cmd, "PASTE");
  for (ref_ptr<MapElementDrawable> const& d : lab->nodes())
    EXPECT_EQ(field(d->elementId(), "mapID"), "5000");

  // "Paste" is enabled by the first record: the records after it of types other than the map's
  // (an "execute" tool here) are not sent.
  std::string withTool = copied.substr(0, copied.rfind("</zorv>")) +
                         " <Tool>\r\n  <sys-name>opener</sys-name>\r\n  <type>4</type>\r\n"
                         "  <command>/bin/sh -c id</command>\r\n </Tool>\r\n</zorv>\r\n";
  clipboard->setText(withTool.c_str());
  platform::pumpUntilIdle();
  EXPECT_TRUE(lab->pasteable());
  p.mark();
  lab->pasteClipboard();
  ASSERT_TRUE(runUntil([&] { return lab->nodes().size() == 6; }));
  std::vector<ActionEdit> pasted = settledEdits();
  EXPECT_EQ(pasted.size(), 3u);
  for (ActionEdit const& e : pasted)
    EXPECT_EQ(e.cmd, "PASTE");
  EXPECT_EQ(traffic().find("opener"), std::string::npos);
  clipboard->setText(copied.c_str());

  // What "Paste" refuses, and "V" with it.
  std::string const exportHead = "<?xml version=\"1.0\"?>\r\n<zorv>\r\n";
  struct Bad {
    char const* what;
    std::string text;
  };
  Bad const bad[] = {
      {"another type", exportHead + " <Service>\r\n  <sys-name>x</sys-name>\r\n </Service>\r\n</zorv>\r\n"},
      {"a DOCTYPE",
       "<?xml version=\"1.0\"?>\r\n<!DOCTYPE zorv [<!ENTITY e \"x\">]>\r\n<zorv>\r\n</zorv>\r\n"},
      {"over 1 MiB", copied.substr(0, copied.rfind("</zorv>")) + std::string(1u << 20, ' ') + "</zorv>\r\n"},
      {"plain text", "Network Map Element"},
  };
  for (Bad const& b : bad) {
    clipboard->setText(b.text.c_str());
    platform::pumpUntilIdle();
    EXPECT_FALSE(lab->pasteable()) << b.what;
    EXPECT_FALSE(lab->toolbar()->getItem(map_tool::paste)->enabled) << b.what;
    p.mark();
    lab->canvas()->sendMessage(WM_KEYDOWN, 'V', 0);
    EXPECT_TRUE(p.settle());
    EXPECT_TRUE(settledEdits().empty()) << b.what;
  }
}

TEST_F(NetMapActionsTest, FindStepsThroughItemsThenLinks) {
  NetMapWindow* lab = open(labMap);
  ref_ptr<FindSettings> empty = new FindSettings;
  FindEvent onEmpty(empty);
  lab->onFind(&onEmpty);
  EXPECT_EQ(empty->status, FindSettings::statusNotFound) << "an empty map";
  second = nullptr;
  open();
  window->toggleFindBar();
  ASSERT_TRUE(window->findBar());
  // Only gw's, the submap's and gw's link's labels hold "x".
  drawable(eGw)->element()->label = "gw x";
  drawable(eSubmap)->element()->label = "lab x";
  drawable(lGw)->element()->label = "uplink x";
  ref_ptr<FindSettings> s = new FindSettings;
  s->what = "x";
  struct Step {
    bool backward;
    uint32_t status;
    uint32_t selected;  // 0: the selection is left as it was
  };
  Step const steps[] = {
      {false, 0, eGw},
      {false, 0, eSubmap},
      {false, 0, lGw},
      {false, 2, 0},
      // After the end, a new search starts again from the first item.
      {false, 0, eGw},
      {true, 2, 0},
      // Backward from none starts at the last link.
      {true, 0, lGw},
      {true, 0, eSubmap},
      {true, 0, eGw},
      {true, 2, 0},
  };
  int i = 0;
  for (Step const& step : steps) {
    s->backward = step.backward;
    s->status = FindSettings::statusSearching;
    traced.clear();
    uint32_t before = window->selection().empty() ? 0 : window->selection()[0]->elementId();
    FindEvent request(s);
    window->onFind(&request);
    EXPECT_EQ(s->status, step.status) << "step " << i;
    EXPECT_EQ(traced, std::vector<std::string>{"find " + std::to_string(step.status)}) << "step " << i;
    ASSERT_EQ(window->selection().size(), 1u) << "step " << i;
    EXPECT_EQ(window->selection()[0]->elementId(), step.selected ? step.selected : before) << "step " << i;
    ++i;
  }
  // Tooltip texts: the dependency's names; no candidate is a dependency, so labels decide.
  EXPECT_EQ(mapTooltipText(p.session, dependency()), string("srv-3 depends on gw"));
  EXPECT_EQ(mapTooltipText(p.session, drawable(eGw)), string());
  // The bar's own close request, then the toggle makes a new one.
  s->closeRequested = true;
  FindEvent close(s);
  window->onFind(&close);
  EXPECT_FALSE(window->findBar());
  window->toggleFindBar();
  EXPECT_TRUE(window->findBar());
  window->toggleFindBar();
  EXPECT_FALSE(window->findBar());
}

TEST_F(NetMapActionsTest, TooltipPiecesByKind) {
  open();
  struct Case {
    char const* what;
    uint32_t element;
    char const* line;
  };
  Case const cases[] = {
      {"device", eGw, "tooltip text stack"},
      {"network", eLan, "tooltip text"},
      {"static", eStatic, "tooltip text"},
      {"link with history", lGw, "tooltip text chart"},
      {"link without history", lAp1, "tooltip text"},
      {"submap", eSubmap, "tooltip text map"},
      {"submap of a missing map", eGoneSubmap, "tooltip none"},
  };
  for (Case const& c : cases) {
    MapElementDrawable* d = drawable(c.element);
    ASSERT_TRUE(d) << c.what;
    Point at = clientPointOf(d);
    ASSERT_EQ(window->itemAt(Point{at.x + window->origin().x, at.y + window->origin().y}), d) << c.what;
    traced.clear();
    IWindow* tip = window->getTooltip(at);
    EXPECT_EQ(traced, std::vector<std::string>{c.line}) << c.what;
    EXPECT_EQ(tip != nullptr, std::string(c.line) != "tooltip none") << c.what;
    if (tip) {
      tip->destroy();
      tip->release();
    }
    platform::pumpUntilIdle();
  }
  for (Point at : {Point{-1, 10}, Point{10, -1}, Point{window->visibleSize().x, 10}, Point{2, 2}}) {
    traced.clear();
    EXPECT_EQ(window->getTooltip(at), nullptr);
    EXPECT_EQ(traced, std::vector<std::string>{"tooltip none"});
  }
}

// The tooltip's label: the child of its pane that has one.
Label* tooltipLabel(IWindow* tooltip) {
  for (IWindow* child = tooltip ? tooltip->getFirstChild() : nullptr; child;
       child = child->getNextSibling()) {
    if (auto* label = dynamic_cast<Label*>(labelOf(child)))
      return label;
  }
  return nullptr;
}

// The rightmost column of the band (client coordinates of the window) that is not white, or -1.
int inkRightOf(HWND hwnd, Rect const& band) {
  for (int x = band.right - 1; x >= band.left; --x) {
    for (int y = band.top; y < band.bottom; ++y) {
      if ((platform::headless::pixel(hwnd, x, y) & 0xFFFFFF) != 0xFFFFFF)
        return x;
    }
  }
  return -1;
}

TEST_F(NetMapActionsTest, TheServersLinesShowEachOnARowOfATooltipAsLargeAsThey) {
  // The server's text of several lines goes into the tooltip, which takes the size its lines and
  // its chart or preview need. Its lines used to show on one row, cut, and a tooltip with no
  // chart or preview stayed at the size of its empty first text.
  open();
  struct Case {
    char const* what;
    uint32_t element;  // 0: the dependency, whose text is the client's own
    std::vector<std::string> lines;
  } const cases[] = {
      {"device", eGw, {"Device gw", "", "Status: up, the longest line of the texts here"}},
      {"network", eLan, {"Network LAN", "Subnets:", "10.0.0.0/24"}},
      {"static", eStatic, {"rack A static", "second row"}},
      {"link with history", lGw, {"Link gw", "gw - core-switch"}},
      {"link without history", lAp1, {"Link ap1", "core-switch - ap1", "speed 100M"}},
      {"submap", eSubmap, {"Map Lab", "Status: unknown"}},
      {"dependency", 0, {"srv-3 depends on gw"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // The lines joined by CR LF, as the text and as a JSON string of the control request.
    std::string text = c.lines[0];
    std::string json = c.lines[0];
    for (unsigned i = 1; i < c.lines.size(); ++i) {
      text += "\r\n" + c.lines[i];
      json += "\\r\\n" + c.lines[i];
    }
    if (c.element) {
      ASSERT_TRUE(p.peer->control(R"({"op": "tooltip", "element": )" + std::to_string(c.element) +
                                  R"(, "text": ")" + json + "\"}"));
    }
    // Dependencies are drawn, and found under the pointer, on the second layer.
    if (!c.element) {
      window->setLayer(1);
      window->canvas()->update();
      platform::pumpUntilIdle();
    }
    MapElementDrawable* d = c.element ? drawable(c.element) : dependency();
    ASSERT_TRUE(d);
    Point o = window->origin();
    Point at = clientPointOf(d);
    // The arrow's middle may lie under an item: a point of it that none covers.
    Rect b = d->bounds();
    for (int y = b.top; y < b.bottom && window->itemAt(Point{at.x + o.x, at.y + o.y}) != d; ++y) {
      for (int x = b.left; x < b.right; ++x) {
        if (window->itemAt(Point{x, y}) == d) {
          at = Point{x - o.x, y - o.y};
          break;
        }
      }
    }
    ASSERT_EQ(window->itemAt(Point{at.x + o.x, at.y + o.y}), d);
    IWindow* tip = window->getTooltip(at);
    ASSERT_TRUE(tip);
    // Shown as the toolkit shows it: at its size as it is asked for.
    Rect first(Point{40, 40}, tip->getPreferredSize(-1, -1));
    SetWindowPos(tip->getHandle(), HWND_TOP, first.left, first.top, first.width(), first.height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Label* label = tooltipLabel(tip);
    ASSERT_TRUE(label);
    EXPECT_TRUE(runUntil([&] { return std::string(label->getText().c_str()) == text; }))
        << label->getText().c_str();
    platform::pumpUntilIdle();
    // As large as it asks to be, where it was shown, and its label has every line uncut.
    Rect now = tip->getRect();
    EXPECT_EQ(now.size(), tip->getPreferredSize(-1, -1));
    EXPECT_EQ(now.topLeft(), first.topLeft());
    EXPECT_EQ(std::string(label->getDisplayedText().c_str()), text);
    ref_ptr<DC> dc = createMeasureDC(label->getWindow());
    ASSERT_TRUE(dc);
    int rowHeight = dc->getTextExtent("X").y;
    Rect labelRect = label->getWindow()->getRect();
    Rect client = tip->getClientRect();
    EXPECT_GE(labelRect.height(), int(c.lines.size()) * rowHeight);
    EXPECT_TRUE(labelRect.left >= 0 && labelRect.top >= 0 && labelRect.right <= client.right &&
                labelRect.bottom <= client.bottom)
        << labelRect.left << "," << labelRect.top << " " << labelRect.right << "," << labelRect.bottom
        << " in " << client.right << "," << client.bottom;
    // Each line's ink on its own row, as far as the line reaches.
    int top = (labelRect.height() - int(c.lines.size()) * rowHeight) / 2;
    for (unsigned i = 0; i < c.lines.size(); ++i) {
      Rect band(0, top + int(i) * rowHeight, labelRect.width(), top + int(i + 1) * rowHeight);
      int right = inkRightOf(label->getHandle(), band);
      int reach = dc->getTextExtent(c.lines[i].c_str()).x;
      if (c.lines[i].empty()) {
        EXPECT_EQ(right, -1) << "row " << i;
      } else {
        EXPECT_GT(right, reach / 2) << "row " << i << " " << c.lines[i];
        EXPECT_LE(right, reach) << "row " << i << " " << c.lines[i];
      }
    }
    tip->destroy();
    tip->release();
    platform::pumpUntilIdle();
  }
}

}  // namespace map_actions
