// NetMapDrawer against the test server's sample map: loading through the refresher, painting,
// zoom, layers, the click rule, dependencies from the devices' parents, and the server's changes
// (map counters, settings, a change while dragging, a map that comes later).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DrawingTesting.h"
#include "common/tests/SessionPeer.h"
#include "common/types/Device.h"
#include "drawing/Cairo.h"
#include "drawing/map/NetMapDrawer.h"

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
