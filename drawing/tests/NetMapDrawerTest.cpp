// NetMapDrawer against the test server's sample map: loading through the refresher, painting,
// zoom, layers, the click rule, dependencies from the devices' parents, and the server's changes
// (map counters, settings, a change while dragging, a map that comes later).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "DrawingTesting.h"
#include "FakePictureHelper.h"
#include "common/files/FileOperator.h"
#include "common/tests/SessionPeer.h"
#include "common/types/Device.h"
#include "drawing/CachedImage.h"
#include "drawing/Cairo.h"
#include "drawing/map/NetMapDrawer.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

using namespace testing_session;
using testing_transport::CoutCapture;
using testing_transport::runUntil;

namespace {

constexpr uint32_t sampleMap = 1040;

class CountingDrawer final : public NetMapDrawer {
 public:
  CountingDrawer(Session* session, uint32_t mapId) : NetMapDrawer(session, mapId) {}
  void onMapLoaded() override { ++loaded; }
  void invalidate(Rect const& area) override { invalidations.push_back(area); }
  void onMapSettingsChanged() override { ++settings; }
  void onSelectionChanged() override { ++selections; }
  void onExtentChanged(Point size, Point extent) override {
    ++extents;
    lastExtent = extent;
  }
  bool isMoving() override { return moving; }

  int loaded = 0;
  int settings = 0;
  int selections = 0;
  int extents = 0;
  bool moving = false;
  Point lastExtent;
  std::vector<Rect> invalidations;
};

class NetMapDrawerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer.emplace();
    ASSERT_TRUE(peer->ready());
    peer->connect();
    ASSERT_TRUE(peer->runUntilState(2));
    peer->session->setFontManager(
        ref_ptr<FontManager>(new FontManager(drawing_testing::samplerFontFiles())).get());
  }
  void TearDown() override {
    drawer = nullptr;
    peer.reset();
  }
  void open(uint32_t mapId = sampleMap) {
    drawer = new CountingDrawer(peer->session, mapId);
    drawer->start();
  }
  bool loaded() {
    return runUntil([&] { return drawer->loaded > 0; });
  }
  // Paints into a new surface of the size; the caller destroys it.
  cairo_surface_t* paint(int w = 1000, int h = 600) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = createCairo(s);
    drawer->draw(cr, Point{w, h});
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
  }
  uint32_t pixel(cairo_surface_t* s, int x, int y) {
    return *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                        y * cairo_image_surface_get_stride(s) + x * 4) &
           0xFFFFFF;
  }
  MapElementDrawable* nodeNamed(uint32_t elementId) { return drawer->nodeOfElement(elementId); }
  bool set(uint32_t id, std::string const& fields) {
    return peer->control(R"({"op": "set", "id": )" + std::to_string(id) + R"(, "fields": {"fields": )" +
                         fields + "}}");
  }
  // Runs until every notification the server sent before now has been handled.
  void settle() { ASSERT_TRUE(peer->settle()); }

  std::optional<SessionPeer> peer;
  ref_ptr<CountingDrawer> drawer;
};

TEST_F(NetMapDrawerTest, LoadsPaintsAndHitsTheSampleMap) {
  open();
  EXPECT_TRUE(drawer->loading());
  ASSERT_TRUE(loaded());
  EXPECT_FALSE(drawer->loading());
  EXPECT_EQ(drawer->nodes().size(), 23u);
  EXPECT_EQ(drawer->links().size(), 20u);
  EXPECT_EQ(drawer->dependencies().size(), 0u);
  EXPECT_EQ(drawer->pendingCount(), 0u);
  cairo_surface_t* s = paint();
  // Every node's bounds hold its fill (not the white background) at its centre.
  for (ref_ptr<MapElementDrawable> const& d : drawer->nodes()) {
    MapNodeDrawable* n = static_cast<MapNodeDrawable*>(d.get());
    ASSERT_TRUE(n->outline());
    EXPECT_NE(pixel(s, n->position().x, n->position().y), 0xFFFFFFu) << n->elementId();
  }
  cairo_surface_destroy(s);
  EXPECT_EQ(drawer->extents, 1);
  // srv-3's node at (320, 300), nothing near the bottom-right corner; the link of srv-3 runs
  // from it up to the Servers network.
  MapElementDrawable* hit = drawer->itemAt(Point{320, 300});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->elementId(), 1309u);
  EXPECT_EQ(drawer->itemAt(Point{990, 590}), nullptr);
  MapElementDrawable* link = drawer->itemAt(Point{365, 250});
  ASSERT_TRUE(link);
  EXPECT_EQ(link->kind(), map_kind::link);
  EXPECT_EQ(link->elementId(), 1329u);
}

TEST_F(NetMapDrawerTest, ZoomLayerAndClicks) {
  open();
  ASSERT_TRUE(loaded());
  cairo_surface_destroy(paint());
  // Zooming in at (100, 100) keeps the map point under it; zooming back restores the origin.
  drawer->setZoom(200, Point{100, 100});
  EXPECT_EQ(drawer->origin().x, 100);
  EXPECT_EQ(drawer->origin().y, 100);
  drawer->setZoom(100, Point{100, 100});
  EXPECT_EQ(drawer->origin().x, 0);
  EXPECT_EQ(drawer->origin().y, 0);
  EXPECT_EQ(drawer->scale(1), 1);
  drawer->setZoom(10, Point{100, 100});
  EXPECT_EQ(drawer->scale(1), 1);
  EXPECT_EQ(drawer->scale(0), 0);
  drawer->setZoom(0, Point{100, 100});
  EXPECT_EQ(drawer->zoom(), 1u);
  drawer->setZoom(100, Point{1, 1});
  drawer->setOrigin(Point{});
  cairo_surface_destroy(paint());

  // Layer 1: the network node (LAN at (200, 100)) is neither drawn nor hit, links are not drawn.
  ASSERT_TRUE(drawer->itemAt(Point{200, 100}));
  drawer->setLayer(1);
  cairo_surface_t* s = paint();
  EXPECT_EQ(drawer->itemAt(Point{200, 100}), nullptr);
  EXPECT_EQ(pixel(s, 200, 100), 0xFFFFFFu);
  EXPECT_EQ(pixel(s, 410, 200), 0xFFFFFFu);
  cairo_surface_destroy(s);
  drawer->setLayer(0);
  cairo_surface_destroy(paint());

  // The click rule over press and release, Ctrl, selected and a group.
  MapElementDrawable* a = nodeNamed(1309);
  MapElementDrawable* b = nodeNamed(1310);
  MapElementDrawable* c = nodeNamed(1311);
  Point pa{320, 300}, pb{365, 360}, pc{410, 420}, empty{990, 590};
  auto selected = [&] {
    std::string out;
    for (ref_ptr<MapElementDrawable> const& d : drawer->selection())
      out += std::to_string(d->elementId()) + " ";
    return out;
  };
  struct Click {
    Point at;
    bool toggle;
    bool release;
    char const* expected;
  };
  std::vector<Click> const clicks = {
      {pa, false, false, "1309 "},
      {pa, false, true, "1309 "},
      // Ctrl-press on unselected nodes adds them; their releases keep them.
      {pb, true, false, "1309 1310 "},
      {pb, true, true, "1309 1310 "},
      {pc, true, false, "1309 1310 1311 "},
      {pc, true, true, "1309 1310 1311 "},
      // A press on a node of the group keeps the group (a drag); the release selects it alone.
      {pb, false, false, "1309 1310 1311 "},
      {pb, false, true, "1310 "},
      // Ctrl-press and release on a selected node removes it.
      {pc, true, false, "1310 1311 "},
      {pc, true, true, "1310 1311 "},
      {pc, true, false, "1310 1311 "},
      {pc, true, true, "1310 "},
      // A press on empty space without Ctrl forgets the selection.
      {empty, false, false, ""},
  };
  for (Click const& k : clicks) {
    drawer->selectAt(k.at, k.toggle, k.release);
    EXPECT_EQ(selected(), k.expected) << k.at.x << "," << k.at.y << " " << k.toggle << k.release;
  }
  EXPECT_FALSE(drawer->itemPressed());
  EXPECT_FALSE(drawer->isSelected(a));
  EXPECT_FALSE(drawer->isSelected(b));
  EXPECT_FALSE(drawer->isSelected(c));
  // The last selected is raised: drawn last, found first.
  EXPECT_EQ(drawer->nodes().back().get(), c);
}

TEST_F(NetMapDrawerTest, CountersRepaintNothingSettingsResetEverything) {
  open();
  ASSERT_TRUE(loaded());
  cairo_surface_destroy(paint());
  ASSERT_TRUE(set(sampleMap, R"({"devicesUp": 3})"));
  settle();
  drawer->invalidations.clear();
  ASSERT_TRUE(set(sampleMap, R"({"devicesUp": 4})"));
  settle();
  ASSERT_EQ(drawer->netMap()->devicesUp, 4u);
  EXPECT_EQ(drawer->invalidations.size(), 0u);
  EXPECT_EQ(drawer->settings, 0);
  MapNodeDrawable* n = drawer->nodeOfElement(1309);
  EXPECT_TRUE(n->outline());
  // A settings change: every drawable reset, the hook called, the whole map repainted.
  ASSERT_TRUE(set(sampleMap, R"({"useBackgroundColor": true, "backgroundColor": 255})"));
  settle();
  EXPECT_EQ(drawer->settings, 1);
  EXPECT_FALSE(n->outline());
  ASSERT_FALSE(drawer->invalidations.empty());
  EXPECT_EQ(drawer->invalidations.back(), Rect());
  EXPECT_EQ(drawer->getBackgroundColor(), 255u);
  cairo_surface_t* s = paint();
  EXPECT_EQ(pixel(s, 990, 590), 0xFF0000u);
  cairo_surface_destroy(s);
}

// A stray coordinate cannot make the scroll range unbounded: both extents stop at 65535 map
// units.
TEST_F(NetMapDrawerTest, ExtentsAreClamped) {
  open();
  ASSERT_TRUE(loaded());
  cairo_surface_destroy(paint());
  EXPECT_EQ(drawer->mapExtent().x, 905);
  EXPECT_EQ(drawer->mapExtent().y, 420);
  int before = drawer->extents;
  ASSERT_TRUE(set(1309, R"({"itemX": 4294967295, "itemY": 70000})"));
  settle();
  cairo_surface_destroy(paint());
  EXPECT_EQ(drawer->extents, before + 1);
  EXPECT_EQ(drawer->mapExtent().x, NetMapDrawer::maxExtent);
  EXPECT_EQ(drawer->mapExtent().y, NetMapDrawer::maxExtent);
  EXPECT_EQ(drawer->viewExtent().x, NetMapDrawer::maxExtent);
  EXPECT_EQ(drawer->lastExtent.x, NetMapDrawer::maxExtent + 5);
  drawer->setZoom(50, Point{1, 1});
  cairo_surface_destroy(paint());
  EXPECT_EQ(drawer->viewExtent().x, drawer->scale(NetMapDrawer::maxExtent));
}

TEST_F(NetMapDrawerTest, DependenciesFollowTheParents) {
  open();
  ASSERT_TRUE(loaded());
  drawer->setLayer(1);
  cairo_surface_destroy(paint());
  // srv-1 (element 1307, at (230, 360)) depends on gw (1100, element 1303 at (50, 300)).
  ASSERT_TRUE(set(1104, R"({"parentIDs": [1100]})"));
  settle();
  ASSERT_EQ(drawer->dependencies().size(), 1u);
  MapDependencyDrawable* dep = static_cast<MapDependencyDrawable*>(drawer->dependencies().front().get());
  EXPECT_EQ(dep->parent()->elementId(), 1303u);
  EXPECT_EQ(dep->child()->elementId(), 1307u);
  cairo_surface_destroy(paint());
  // On layer 1 dependencies are hit after nodes: the middle of the arrow's line.
  MapElementDrawable* hit = drawer->itemAt(Point{140, 330});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->kind(), map_kind::dependency);
  // A device naming itself, or its parent twice, makes no more arrows.
  ASSERT_TRUE(set(1104, R"({"parentIDs": [1100, 1104, 1100]})"));
  settle();
  EXPECT_EQ(drawer->dependencies().size(), 1u);
  // Removing the parent logs the line and removes the arrow.
  {
    CoutCapture out;
    ASSERT_TRUE(set(1104, R"({"parentIDs": []})"));
    settle();
    EXPECT_NE(out.text().find("rem dep: gw->srv-1"), std::string::npos) << out.text();
  }
  EXPECT_EQ(drawer->dependencies().size(), 0u);

  // A node added before its parent's node waits; the parent's node brings the arrow.
  ASSERT_TRUE(peer->control(
      R"({"op": "add", "object": {"type": "Device", "id": 1900, "name": "child-x", "fields": {"parentIDs": [1901], "netMapIDs": [1040], "netMapElementIDs": [1950], "status": 1}}})"));
  ASSERT_TRUE(peer->control(
      R"({"op": "add", "object": {"type": "Device", "id": 1901, "name": "parent-x", "fields": {"netMapIDs": [1040], "netMapElementIDs": [1951], "status": 1}}})"));
  ASSERT_TRUE(peer->control(
      R"({"op": "add", "object": {"type": "Network Map Element", "id": 1950, "name": "e-child-x", "fields": {"mapID": 1040, "type": 0, "itemType": 0, "itemID": 1900, "itemX": 600, "itemY": 500}}})"));
  settle();
  EXPECT_EQ(drawer->pendingCount(), 1u);
  EXPECT_EQ(drawer->dependencies().size(), 0u);
  ASSERT_TRUE(peer->control(
      R"({"op": "add", "object": {"type": "Network Map Element", "id": 1951, "name": "e-parent-x", "fields": {"mapID": 1040, "type": 0, "itemType": 0, "itemID": 1901, "itemX": 800, "itemY": 500}}})"));
  settle();
  EXPECT_EQ(drawer->pendingCount(), 0u);
  ASSERT_EQ(drawer->dependencies().size(), 1u);
  dep = static_cast<MapDependencyDrawable*>(drawer->dependencies().front().get());
  EXPECT_EQ(dep->parent()->elementId(), 1951u);
  EXPECT_EQ(dep->child()->elementId(), 1950u);
  // The parent's node goes: the arrow goes and the child waits again.
  ASSERT_TRUE(peer->control(R"({"op": "remove", "id": 1951})"));
  settle();
  EXPECT_EQ(drawer->dependencies().size(), 0u);
  EXPECT_EQ(drawer->pendingCount(), 1u);
  EXPECT_EQ(drawer->nodes().size(), 24u);

  // A child whose element comes while its parent's node is on the map but the parent device does
  // not yet name the map waits; the device naming the map brings the arrow.
  ASSERT_TRUE(peer->control(
      R"({"op": "add", "object": {"type": "Device", "id": 1911, "name": "parent-y", "fields": {"status": 1}}})"));
  ASSERT_TRUE(peer->control(
      R"({"op": "add", "object": {"type": "Network Map Element", "id": 1961, "name": "e-parent-y", "fields": {"mapID": 1040, "type": 0, "itemType": 0, "itemID": 1911, "itemX": 800, "itemY": 600}}})"));
  ASSERT_TRUE(peer->control(
      R"({"op": "add", "object": {"type": "Device", "id": 1910, "name": "child-y", "fields": {"parentIDs": [1911], "netMapIDs": [1040], "netMapElementIDs": [1960], "status": 1}}})"));
  ASSERT_TRUE(peer->control(
      R"({"op": "add", "object": {"type": "Network Map Element", "id": 1960, "name": "e-child-y", "fields": {"mapID": 1040, "type": 0, "itemType": 0, "itemID": 1910, "itemX": 600, "itemY": 600}}})"));
  settle();
  EXPECT_EQ(drawer->pendingCount(), 2u);
  EXPECT_EQ(drawer->dependencies().size(), 0u);
  ASSERT_TRUE(set(1911, R"({"netMapIDs": [1040], "netMapElementIDs": [1961]})"));
  settle();
  EXPECT_EQ(drawer->pendingCount(), 1u);
  ASSERT_EQ(drawer->dependencies().size(), 1u);
  dep = static_cast<MapDependencyDrawable*>(drawer->dependencies().front().get());
  EXPECT_EQ(dep->parent()->elementId(), 1961u);
  EXPECT_EQ(dep->child()->elementId(), 1960u);
}

TEST_F(NetMapDrawerTest, DragWinsOverTheServerAndRemovalsLeaveTheSelection) {
  open();
  ASSERT_TRUE(loaded());
  cairo_surface_destroy(paint());
  MapNodeDrawable* n = drawer->nodeOfElement(1309);
  drawer->selectAt(Point{320, 300}, false, false);
  ASSERT_TRUE(drawer->itemPressed());
  drawer->setMovingFlag(true);
  n->setPosition(Point{340, 310});
  ASSERT_TRUE(set(1309, R"({"itemX": 10, "itemY": 10})"));
  settle();
  EXPECT_EQ(n->element()->itemX, 340u);
  EXPECT_EQ(n->element()->itemY, 310u);
  EXPECT_EQ(n->position().x, 340);
  // Without a drag the server's value is taken.
  drawer->setMovingFlag(false);
  ASSERT_TRUE(set(1309, R"({"itemX": 30, "itemY": 40})"));
  settle();
  EXPECT_EQ(n->position().x, 30);
  EXPECT_EQ(n->position().y, 40);
  // A removed element leaves the lists and the selection.
  ASSERT_EQ(drawer->selection().size(), 1u);
  int before = drawer->selections;
  ASSERT_TRUE(peer->control(R"({"op": "remove", "id": 1309})"));
  settle();
  EXPECT_EQ(drawer->nodeOfElement(1309), nullptr);
  EXPECT_EQ(drawer->nodes().size(), 22u);
  EXPECT_EQ(drawer->selection().size(), 0u);
  EXPECT_GT(drawer->selections, before);
  // Its link has no geometry until the node is back.
  MapLinkDrawable* link = drawer->linkOfElement(1329);
  ASSERT_TRUE(link);
  cairo_surface_destroy(paint());
  EXPECT_FALSE(link->outline());
  // A changed element the drawer does not know is logged and ignored.
  {
    CoutCapture out;
    ASSERT_TRUE(peer->control(
        R"({"op": "add", "object": {"type": "Network Map Element", "id": 1960, "name": "odd", "fields": {"mapID": 1040, "type": 5}}})"));
    ASSERT_TRUE(set(1960, R"({"label": "x"})"));
    settle();
    EXPECT_NE(out.text().find("NetMapDrawer: no such element"), std::string::npos);
  }
  // A node whose device is missing keeps the defaults (white) and is logged once, not per paint
  // or change; an element of another map makes nothing.
  {
    CoutCapture out;
    ASSERT_TRUE(peer->control(
        R"({"op": "add", "object": {"type": "Network Map Element", "id": 1961, "name": "ghost", "fields": {"mapID": 1040, "type": 0, "itemType": 0, "itemID": 5555, "itemX": 900, "itemY": 500}}})"));
    ASSERT_TRUE(peer->control(
        R"({"op": "add", "object": {"type": "Network Map Element", "id": 1962, "name": "elsewhere", "fields": {"mapID": 7777, "type": 0, "itemX": 900, "itemY": 550}}})"));
    settle();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(set(1961, R"({"itemX": )" + std::to_string(900 + i) + "}"));
      settle();
      cairo_surface_destroy(paint());
    }
    std::string text = out.text();
    size_t first = text.find("NetMapDrawer: no device 5555");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("NetMapDrawer: no device 5555", first + 1), std::string::npos) << text;
    EXPECT_EQ(drawer->nodeOfElement(1961)->getFillColor(), 0xFFFFFFFFu);
    EXPECT_EQ(drawer->nodeOfElement(1962), nullptr);
  }
}

TEST_F(NetMapDrawerTest, AMapAddedLaterEndsLoading) {
  open(1990);
  settle();
  cairo_surface_t* s = paint(200, 100);
  // "Loading..." in black from (40, 50).
  int dark = 0;
  for (int x = 40; x < 160; ++x) {
    for (int y = 30; y < 55; ++y)
      dark += pixel(s, x, y) == 0;
  }
  EXPECT_GT(dark, 20);
  cairo_surface_destroy(s);
  EXPECT_TRUE(drawer->loading());
  ASSERT_TRUE(peer->control(
      R"({"op": "add", "object": {"type": "Network Map", "id": 1990, "name": "Later", "fields": {"type": "Network Map Element"}}})"));
  ASSERT_TRUE(peer->control(
      R"({"op": "add", "object": {"type": "Network Map Element", "id": 1970, "name": "e-later", "fields": {"mapID": 1990, "type": 0, "itemType": 3, "itemX": 50, "itemY": 50}}})"));
  ASSERT_TRUE(loaded());
  settle();
  EXPECT_FALSE(drawer->loading());
  EXPECT_EQ(drawer->nodes().size(), 1u);
}

}  // namespace

namespace {

// A drawer shown in a window of the headless display: invalidate only asks the window for a
// paint, which the loop makes once for everything asked before it.
class WindowDrawer final : public NetMapDrawer {
 public:
  WindowDrawer(Session* session, uint32_t mapId) : NetMapDrawer(session, mapId) {}
  void onMapLoaded() override { loaded = true; }
  void invalidate(Rect const& area) override {
    ++asked;
    if (area == Rect())
      InvalidateRect(hwnd, nullptr, FALSE);
    else
      InvalidateRect(hwnd, area.asRECT(), FALSE);
  }
  HWND hwnd = nullptr;
  bool loaded = false;
  int asked = 0;
};

WindowDrawer* shownDrawer = nullptr;
int mapPaints = 0;

LRESULT CALLBACK mapWindowProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT)
    return DefWindowProcW(hwnd, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  ++mapPaints;
  if (shownDrawer)
    shownDrawer->paint(dc, Point{1000, 600});
  EndPaint(hwnd, &ps);
  return 0;
}

TEST_F(NetMapDrawerTest, ABurstOfNotificationsGivesOnePaint) {
  platform::headless::install();
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = mapWindowProc;
    wc.lpszClassName = u"map canvas";
    return RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND hwnd = CreateWindowExW(0, u"map canvas", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 600, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(hwnd);
  ref_ptr<WindowDrawer> shown = new WindowDrawer(peer->session, sampleMap);
  shown->hwnd = hwnd;
  shown->setVisibleSize(Point{1000, 600});
  shownDrawer = shown;
  shown->start();
  ASSERT_TRUE(runUntil([&] { return shown->loaded; }));
  platform::pumpUntilIdle();
  ASSERT_GT(mapPaints, 0);
  // Every device announced five times over: each asks for its node's area again.
  uint32_t deviceList = peer->session->getMirror<Device>()->path()[1];
  mapPaints = 0;
  shown->asked = 0;
  ASSERT_TRUE(peer->control(R"({"op": "flood", "list": )" + std::to_string(deviceList) + R"(, "count": 5})"));
  settle();
  platform::pumpUntilIdle();
  EXPECT_GE(shown->asked, 100);
  // Each idle moment of the loop paints once: when the notifications arrive in one read that is
  // one paint, but on a busy machine they may come in a few reads with the loop idle between
  // them. What must never happen is a paint per ask.
  EXPECT_GE(mapPaints, 1);
  EXPECT_LE(mapPaints * 10, shown->asked);
  shownDrawer = nullptr;
  DestroyWindow(hwnd);
  shown = nullptr;
}

}  // namespace

namespace {

std::string hexOf(std::string const& bytes) {
  static char const digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Pictures come from the server's file store through the session's file operator: a small red
// PNG is drawn at its size x scale / 100 (as a device type's picture and as the map's
// background), while a header claiming 100000 x 10 pixels and a truncated file are refused by
// the drawing base and the nodes are drawn without them.
TEST_F(NetMapDrawerTest, PicturesFromTheServersFiles) {
  drawing_testing::ScratchDir scratch;
  ref_ptr<FileOperator> files = new FileOperator(peer->session);
  peer->session->setFileOperator(files);
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->isFresh(); }));
  std::string png = scratch / "red.png";
  cairo_surface_t* red = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 30, 20);
  cairo_t* cr = cairo_create(red);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(red, png.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(red);
  std::ifstream in(png, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The PNG signature and an IHDR chunk of 100000 x 10 (its CRC is not checked before the size).
  std::string wide =
      std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\0\0\x0a\x08\x02\0\0\0\0\0\0\0", 33);
  std::string cut = bytes.substr(0, bytes.size() / 2);
  auto addFile = [&](std::string const& name, std::string const& data) {
    EXPECT_TRUE(peer->control(R"({"op": "put_file", "path": "/zorv/files/)" + name +
                              R"(", "data": {"hex": ")" + hexOf(data) + R"("}})"));
    std::string answer = peer->controlAnswer(R"({"op": "add", "object": {"type": "File", "name": ")" + name +
                                             R"(", "fields": {"fullName": ")" + name + R"(", "size": )" +
                                             std::to_string(data.size()) + "}}}");
    size_t at = answer.find("\"id\": ");
    EXPECT_NE(at, std::string::npos) << answer;
    return at == std::string::npos ? 0u : uint32_t(std::stoul(answer.substr(at + 6)));
  };
  uint32_t good = addFile("red.png", bytes), tooWide = addFile("wide.png", wide),
           truncated = addFile("cut.png", cut);
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->find(truncated) != nullptr; }));

  open();
  ASSERT_TRUE(loaded());
  cairo_surface_destroy(paint());
  // The servers' type shows the red picture at 200 %.
  ASSERT_TRUE(set(1012, R"({"imageID": )" + std::to_string(good) + R"(, "imageScale": 200})"));
  MapNodeDrawable* srv3 = drawer->nodeOfElement(1309);
  ASSERT_TRUE(runUntil([&] { return srv3->imageSize().x == 60; }));
  EXPECT_EQ(srv3->imageSize().y, 40);
  // The first painting asks the picture helper for the picture at its size; the next shows it.
  cairo_surface_destroy(paint());
  ASSERT_TRUE(runUntil([&] { return picturesInFlight() == 0; }));
  cairo_surface_t* s = paint();
  EXPECT_EQ(pixel(s, 320, 300), 0xFF0000u);
  cairo_surface_destroy(s);
  // The gateway's own picture: the refused files leave it without one.
  MapNodeDrawable* gw = drawer->nodeOfElement(1303);
  for (uint32_t bad : {tooWide, truncated}) {
    ASSERT_TRUE(set(1303, R"({"itemUseImage": true, "itemImage": )" + std::to_string(bad) + "}"));
    ASSERT_TRUE(runUntil([&] { return gw->imageId() == bad && gw->image(); }));
    EXPECT_EQ(gw->imageSize().x, 0);
    EXPECT_EQ(gw->imageSize().y, 0);
    s = paint();
    EXPECT_NE(pixel(s, 50, 300), 0xFFFFFFu);
    cairo_surface_destroy(s);
  }
  // The map's background at 50 %: 15 x 10 pixels from the origin.
  ASSERT_TRUE(set(sampleMap, R"({"imageID": )" + std::to_string(good) + R"(, "imageScale": 50})"));
  settle();
  ASSERT_TRUE(runUntil([&] {
    cairo_surface_t* p = paint();
    bool red = pixel(p, 2, 2) == 0xFF0000u && pixel(p, 20, 2) == 0xFFFFFFu;
    cairo_surface_destroy(p);
    return red;
  }));
  // An 8000 x 8000 SVG at 400 %, 32000 x 32000 pixels on the map: rendered for the 1000 x 600
  // window at no more than twice its area, not at the size it covers, and shown.
  uint32_t canvas = addFile("canvas.svg",
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8000\" "
                            "height=\"8000\"><rect width=\"8000\" height=\"8000\" "
                            "fill=\"#0000ff\"/></svg>");
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->find(canvas) != nullptr; }));
  ASSERT_TRUE(set(sampleMap, R"({"imageID": )" + std::to_string(canvas) + R"(, "imageScale": 400})"));
  settle();
  ASSERT_TRUE(runUntil([&] {
    cairo_surface_t* p = paint();
    // Blue to its edge, where the rendering is scaled up about 29 times.
    bool blue =
        pixel(p, 0, 0) == 0x0000FFu && pixel(p, 20, 2) == 0x0000FFu && pixel(p, 900, 500) == 0x0000FFu;
    cairo_surface_destroy(p);
    return blue;
  }));
  EXPECT_LE(drawer->mapImages()->heldBytes(), uint64_t(2) * 1000 * 600 * 4 + 30 * 20 * 4);
  drawer = nullptr;
  peer->session->setFileOperator(nullptr);
}

// A node's picture refused for want of room among the files fetched unasked is asked for again
// when the map is next painted once room came back: the copy another node no longer shows is
// given back and the refused picture drawn. A picture refused once was never asked for again.
TEST_F(NetMapDrawerTest, APictureRefusedForRoomIsAskedAgainOnceRoomCameBack) {
  drawing_testing::ScratchDir scratch;
  ref_ptr<FileOperator> files = new FileOperator(peer->session);
  peer->session->setFileOperator(files);
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->isFresh(); }));
  auto png = [&](char const* name, double r, double g, double b) {
    std::string path = scratch / name;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 30, 20);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  auto addFile = [&](std::string const& name, std::string const& data) {
    EXPECT_TRUE(peer->control(R"({"op": "put_file", "path": "/zorv/files/)" + name +
                              R"(", "data": {"hex": ")" + hexOf(data) + R"("}})"));
    std::string answer = peer->controlAnswer(R"({"op": "add", "object": {"type": "File", "name": ")" + name +
                                             R"(", "fields": {"fullName": ")" + name + R"(", "size": )" +
                                             std::to_string(data.size()) + "}}}");
    size_t at = answer.find("\"id\": ");
    EXPECT_NE(at, std::string::npos) << answer;
    uint32_t id = at == std::string::npos ? 0u : uint32_t(std::stoul(answer.substr(at + 6)));
    EXPECT_TRUE(runUntil([&] { return files->fileMirror()->find(id) != nullptr; }));
    return id;
  };
  std::string redBytes = png("red.png", 1, 0, 0), blueBytes = png("blue.png", 0, 0, 1);
  // Room for one of the two pictures.
  FileOperator::Limits limits;
  limits.unasked = redBytes.size() + blueBytes.size() / 2;
  files->setLimits(limits);
  uint32_t red = addFile("red.png", redBytes), blue = addFile("blue.png", blueBytes);
  open();
  ASSERT_TRUE(loaded());
  cairo_surface_destroy(paint());
  MapNodeDrawable* gw = drawer->nodeOfElement(1303);
  MapNodeDrawable* srv3 = drawer->nodeOfElement(1309);
  ASSERT_TRUE(set(1303, R"({"itemUseImage": true, "itemImage": )" + std::to_string(red) + "}"));
  ASSERT_TRUE(runUntil([&] { return gw->image() && gw->imageSize().x == 30; }));
  // The gateway shows the red picture: no room for the blue one, at the node's change nor at a
  // paint.
  ASSERT_TRUE(set(1309, R"({"itemUseImage": true, "itemImage": )" + std::to_string(blue) + "}"));
  ASSERT_TRUE(runUntil([&] { return srv3->imageId() == blue && files->refusedForRoom(blue); }));
  cairo_surface_destroy(paint());
  settle();
  EXPECT_FALSE(srv3->image());
  auto blueOpens = [&] {
    int n = 0;
    for (auto const& line : peer->incoming())
      n += line.find("SYS_CMD=3") != std::string::npos &&
           line.find("/zorv/files/blue.png'") != std::string::npos;
    return n;
  };
  EXPECT_EQ(blueOpens(), 0);
  // The gateway no longer shows it: the red copy is unused, and the next paint asks for the blue
  // one, which takes the red one's room.
  ASSERT_TRUE(set(1303, R"({"itemUseImage": false})"));
  ASSERT_TRUE(runUntil([&] { return gw->imageId() != red; }));
  ASSERT_TRUE(runUntil([&] {
    cairo_surface_destroy(paint());
    return srv3->image() && srv3->imageSize().x == 30;
  }));
  EXPECT_EQ(blueOpens(), 1);
  EXPECT_FALSE(files->refusedForRoom(blue));
  EXPECT_EQ(files->unaskedBytes(), blueBytes.size());
  // The map's background the same way: refused while the node shows the blue picture, drawn
  // once it no longer does.
  ASSERT_TRUE(set(sampleMap, R"({"imageID": )" + std::to_string(red) + R"(, "imageScale": 100})"));
  settle();
  ASSERT_TRUE(runUntil([&] { return files->refusedForRoom(red); }));
  ASSERT_TRUE(set(1309, R"({"itemUseImage": false})"));
  ASSERT_TRUE(runUntil([&] { return srv3->imageId() != blue; }));
  ASSERT_TRUE(runUntil([&] {
    cairo_surface_t* p = paint();
    bool shown = pixel(p, 2, 2) == 0xFF0000u;
    cairo_surface_destroy(p);
    return shown;
  }));
  EXPECT_EQ(files->unaskedBytes(), redBytes.size());
  drawer = nullptr;
  peer->session->setFileOperator(nullptr);
}

// The map's background zoomed a dozen times by the server while each rendering takes its time (the
// helper's stand-in waits for the word): each change ends the rendering in flight, no two run at
// once, and after the last change only the last size is drawn. Rendered in full, every size once
// queued ran after the zoom had ended, keeping the helpers busy for as long again.
TEST_F(NetMapDrawerTest, AZoomedBackgroundRendersOnlyTheSizeShown) {
  picture_testing::FakeHelper helper("slow");
  // No run is cut at a deadline: what ends one is that it is no longer wanted.
  picture_testing::PictureDeadline deadline(600000);
  ref_ptr<FileOperator> files = new FileOperator(peer->session);
  peer->session->setFileOperator(files);
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->isFresh(); }));
  std::string const& svg = picture_testing::smallSvg;
  EXPECT_TRUE(peer->control(R"({"op": "put_file", "path": "/zorv/files/ground.svg", "data": {"hex": ")" +
                            hexOf(svg) + R"("}})"));
  std::string answer = peer->controlAnswer(
      R"({"op": "add", "object": {"type": "File", "name": "ground.svg", "fields": {"fullName": "ground.svg", "size": )" +
      std::to_string(svg.size()) + "}}}");
  size_t at = answer.find("\"id\": ");
  ASSERT_NE(at, std::string::npos) << answer;
  uint32_t ground = uint32_t(std::stoul(answer.substr(at + 6)));
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->find(ground) != nullptr; }));
  open();
  ASSERT_TRUE(loaded());
  // The background fetched and its size read before the zoom starts.
  ASSERT_TRUE(set(sampleMap, R"({"imageID": )" + std::to_string(ground) + R"(, "imageScale": 100})"));
  ASSERT_TRUE(runUntil([&] { return helper.runs().size() == 1 && picturesInFlight() == 0; }));
  int const last = 112;
  for (int percent = 101; percent <= last; ++percent) {
    ASSERT_TRUE(set(sampleMap, R"({"imageID": )" + std::to_string(ground) + R"(, "imageScale": )" +
                                   std::to_string(percent) + "}"));
    settle();
    cairo_surface_destroy(paint());
  }
  // At most the last size's helper is still there, the others killed and reaped (most before
  // they had written their run down).
  auto runs = helper.renderings();
  size_t alive = 0;
  for (auto const& r : runs)
    alive += picture_testing::reaped(r.pid) ? 0 : 1;
  EXPECT_LE(alive, 1u);
  size_t before = runs.size();
  helper.open();
  ASSERT_TRUE(runUntil([&] {
    cairo_surface_t* p = paint();
    bool red = pixel(p, 2, 2) == 0xFF0000u;
    cairo_surface_destroy(p);
    return red && picturesInFlight() == 0;
  }));
  runs = helper.renderings();
  // Once the zoom has ended, the last size alone (if it had not started before).
  ASSERT_FALSE(runs.empty());
  EXPECT_LE(runs.size() - before, 1u);
  EXPECT_EQ(runs.back().width, last);
  for (auto const& r : runs)
    EXPECT_TRUE(picture_testing::reaped(r.pid));
  drawer = nullptr;
  peer->session->setFileOperator(nullptr);
}

// A live map while a picture's rendering runs (the stand-in waits for the word): notices of the
// node's device (its status, every half second on a busy one) and of its element reset the node,
// and the map's overview shows the shared background at another size and repaints in turn. Each
// size is drawn by one run: a reset let go of the picture's watch and its rendering was killed, and
// the two views of the background killed each other's run, so that neither was ever drawn.
TEST_F(NetMapDrawerTest, ALiveMapDrawsEachPictureSizeByOneRun) {
  enum class How { deviceNotices, elementNotices, overview };
  struct Row {
    char const* what;
    How how;
  };
  Row const rows[] = {
      {"the device's status changing", How::deviceNotices},
      {"the node's element changing", How::elementNotices},
      {"the map and its overview repainting in turn", How::overview},
  };
  picture_testing::PictureDeadline deadline(600000);
  ref_ptr<FileOperator> files = new FileOperator(peer->session);
  peer->session->setFileOperator(files);
  // One cache for the session's views, as the program has.
  peer->session->setImageCache(ref_ptr<ImageCache>(new ImageCache).get());
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->isFresh(); }));
  int rowNumber = 0;
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    ++rowNumber;
    [&] {
      picture_testing::FakeHelper helper("slow");
      std::string const& svg = picture_testing::smallSvg;
      std::string name = "ground" + std::to_string(rowNumber) + ".svg";
      ASSERT_TRUE(peer->control(R"({"op": "put_file", "path": "/zorv/files/)" + name +
                                R"(", "data": {"hex": ")" + hexOf(svg) + R"("}})"));
      std::string answer = peer->controlAnswer(R"({"op": "add", "object": {"type": "File", "name": ")" +
                                               name + R"(", "fields": {"fullName": ")" + name +
                                               R"(", "size": )" + std::to_string(svg.size()) + "}}}");
      size_t at = answer.find("\"id\": ");
      ASSERT_NE(at, std::string::npos) << answer;
      std::string ground = std::to_string(std::stoul(answer.substr(at + 6)));
      ASSERT_TRUE(
          runUntil([&] { return files->fileMirror()->find(uint32_t(std::stoul(ground))) != nullptr; }));
      open();
      ASSERT_TRUE(loaded());
      ref_ptr<CountingDrawer> overview;
      std::string gwPicture = R"("itemUseImage": true, "itemImage": )" + ground +
                              R"(, "itemUseImageScale": true, "itemImageScale": 150)";
      // The size of the one run that runs first.
      int first = 150;
      if (row.how == How::overview) {
        first = 100;
        overview = new CountingDrawer(peer->session, sampleMap);
        overview->start();
        ASSERT_TRUE(runUntil([&] { return overview->loaded > 0; }));
        overview->setZoom(50, Point{});
        ASSERT_TRUE(set(sampleMap, R"({"imageID": )" + ground + R"(, "imageScale": 100})"));
        ASSERT_TRUE(runUntil([&] { return helper.runs().size() == 1 && picturesInFlight() == 0; }));
      } else {
        ASSERT_TRUE(set(1303, "{" + gwPicture + "}"));
        ASSERT_TRUE(runUntil([&] { return nodeNamed(1303)->imageSize().x == 150; }));
      }
      cairo_surface_destroy(paint());
      ASSERT_TRUE(runUntil([&] { return helper.runningAt(first, first) != 0; }));
      for (int step = 1; step <= 8; ++step) {
        if (row.how == How::deviceNotices) {
          ASSERT_TRUE(set(1100, R"({"status": )" + std::to_string(step % 2 ? 2 : 1) + "}"));
        } else if (row.how == How::elementNotices) {
          ASSERT_TRUE(set(1303, "{" + gwPicture + R"(, "label": "gw )" + std::to_string(step) + R"("})"));
        } else {
          cairo_t* cr = createCairo(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 200));
          overview->draw(cr, Point{300, 200});
          cairo_surface_destroy(cairo_get_target(cr));
          cairo_destroy(cr);
        }
        settle();
        cairo_surface_destroy(paint());
      }
      helper.open();
      size_t seen = 0;
      // As a live map does: what arrives asks for a repaint, and each view repaints.
      ASSERT_TRUE(runUntil([&] {
        size_t now = drawer->invalidations.size() + (overview ? overview->invalidations.size() : 0);
        if (now != seen) {
          seen = now;
          cairo_surface_destroy(paint());
          if (overview) {
            cairo_t* cr = createCairo(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 200));
            overview->draw(cr, Point{300, 200});
            cairo_surface_destroy(cairo_get_target(cr));
            cairo_destroy(cr);
          }
        }
        if (picturesInFlight() != 0)
          return false;
        if (!overview)
          return nodeNamed(1303)->image() && nodeNamed(1303)->image()->hasSize(Point{150, 150});
        auto runs = helper.renderings();
        return runs.size() >= 2 && runs.back().width == 50;
      }));
      auto runs = helper.renderings();
      ASSERT_EQ(runs.size(), overview ? 2u : 1u);
      EXPECT_EQ(runs[0].width, first);
      if (overview) {
        EXPECT_EQ(runs[1].width, 50);
        // Both views show it, each from its own rendering.
        cairo_surface_t* p = paint();
        EXPECT_EQ(pixel(p, 2, 2), 0xFF0000u);
        cairo_surface_destroy(p);
        p = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 200);
        cairo_t* cr = createCairo(p);
        overview->draw(cr, Point{300, 200});
        cairo_destroy(cr);
        cairo_surface_flush(p);
        EXPECT_EQ(pixel(p, 2, 2), 0xFF0000u);
        cairo_surface_destroy(p);
        EXPECT_EQ(picturesInFlight(), 0u);
      }
      // The next row starts from the sample's looks.
      if (row.how == How::overview) {
        ASSERT_TRUE(set(sampleMap, R"({"imageID": 4294967295})"));
      } else {
        ASSERT_TRUE(set(1303, R"({"itemUseImage": false})"));
      }
      settle();
      overview = nullptr;
      drawer = nullptr;
    }();
  }
  peer->session->setImageCache(nullptr);
  peer->session->setFileOperator(nullptr);
}

}  // namespace
