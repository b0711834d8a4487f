// The map window over 5,000 device nodes and 7,500 links (tools/testpeer/data/make_map.py) served
// by the test server, in a 1920x1080 headless frame, in one run: a 10 px scroll (the window's
// scroll and the paint of the uncovered strip) beside a full repaint of the canvas, the floor
// (scroll_over_repaint, goal 0.5); a drag step of 200 selected nodes (the move and its paint)
// beside painting the same dirty areas with nothing moved (drag_over_dirty, goal 1.5).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "bench/support/ContextHold.h"
#include "bench/support/MapServer.h"
#include "client/map/NetMapWindow.h"
#include "common/object/TypeRegistry.h"
#include "common/session/ServerInfo.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "drawing/FontManager.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TestPeer.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace {

constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;
constexpr uint32_t benchMap = 1040;
constexpr size_t draggedNodes = 200;
using mapClock = std::chrono::steady_clock;

double secondsSince(mapClock::time_point t0) {
  return std::chrono::duration<double>(mapClock::now() - t0).count();
}

// The window with its invalidations recorded while asked, so that the floor can paint the very
// areas a drag step dirtied.
class RecordingMapWindow final : public NetMapWindow {
 public:
  using NetMapWindow::NetMapWindow;
  void invalidate(Rect const& area) override {
    if (recording)
      dirty.push_back(area);
    NetMapWindow::invalidate(area);
  }
  bool recording = false;
  std::vector<Rect> dirty;
};

LPARAM clientPoint(int x, int y) {
  return LPARAM((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}

// The server with the generated map, a session logged in to it and the map window loaded in a
// frame; made once, for both benchmarks.
struct MapWindowWorld {
  MapWindowWorld() {
    // A screen larger than the frame, so that the frame keeps its size.
    platform::headless::install({platform::Monitor{{0, 0, 2560, 1440}, {0, 0, 2560, 1440}, true}});
    std::string fonts;
    (void)platform::pinTestFonts(&fonts);
    context.emplace();
    registerObjectTypes();
    installToolkitServices();
    store = "/tmp/zorv-bench-mapwindow-" + std::to_string(getpid()) + ".json";
    error = bench_support::startMapServer(store, 5000, 7500, &peer, &info);
    if (!error.empty())
      return;
    session = new Session;
    if (!bench_support::connectMapSession(session, *info)) {
      error = "not connected to the test server";
      return;
    }
    AMirror* maps = session->getMirror<NetworkMap>();
    if (!maps || !testing_transport::runUntil([&] { return maps->isFresh(); }, 300)) {
      error = "the maps did not arrive";
      return;
    }
    NetworkMap* map = static_cast<NetworkMap*>(maps->find(benchMap));
    if (!map) {
      error = "the generated map is missing";
      return;
    }
    frame = createTopWindow(nullptr, "map", nullptr, 0, 0, true, Point(frameWidth, frameHeight));
    frame->getWindow()->setRect(nullptr, Rect(0, 0, frameWidth, frameHeight), 0);
    frame->getWindow()->show(true);
    window = new RecordingMapWindow(session, frame, map, false);
    frame->setCenter(static_cast<PanelBase*>(window.get()));
    frame->getWindow()->layout();
    if (!testing_transport::runUntil([&] { return !window->loading(); }, 300)) {
      error = "the map did not load";
      return;
    }
    window->zoomTo(100);
    repaint();
  }
  // The whole canvas painted again.
  void repaint() {
    window->canvas()->invalidate(false);
    window->canvas()->update();
  }
  void closeServer() {
    peer.reset();
    if (!store.empty())
      unlink(store.c_str());
    store.clear();
  }

  std::optional<bench_support::BaseHold> context;
  std::string store;
  std::string error;
  std::unique_ptr<testing_transport::TestPeer> peer;
  ref_ptr<ServerInfo> info;
  ref_ptr<Session> session;
  ref_ptr<TopWindow> frame;
  ref_ptr<RecordingMapWindow> window;
};

MapWindowWorld* mapWorld = nullptr;

MapWindowWorld& mapWindowWorld() {
  if (!mapWorld) {
    mapWorld = new MapWindowWorld;
    // The world stays for the process's life (its windows outlive the benchmarks, and each
    // benchmark runs again after its warm-up), but its server and store go with the process.
    std::atexit([] { mapWorld->closeServer(); });
  }
  return *mapWorld;
}

void BM_MapWindowScrollBesideRepaint(benchmark::State& state) {
  MapWindowWorld& w = mapWindowWorld();
  if (!w.error.empty() || !w.window) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  RecordingMapWindow* m = w.window;
  Point const visible = m->visibleSize();
  if (m->viewExtent().y < visible.y + 20) {
    state.SkipWithError("the map does not scroll at this zoom");
    return;
  }
  // Down one step and back, so that every iteration scrolls over the same part of the map.
  double scrolled = 0, repainted = 0;
  int steps = 0;
  for (auto _ : state) {
    for (int delta : {10, -10}) {
      int const before = m->origin().y;
      auto t0 = mapClock::now();
      m->scrollBy(delta, 1, false);
      m->canvas()->update();
      scrolled += secondsSince(t0);
      if (m->origin().y != before + delta) {
        state.SkipWithError("the view did not scroll by 10 px");
        return;
      }
      t0 = mapClock::now();
      w.repaint();
      repainted += secondsSince(t0);
      ++steps;
    }
  }
  state.counters["canvas_w"] = visible.x;
  state.counters["canvas_h"] = visible.y;
  state.counters["scroll_ms"] = scrolled * 1000 / steps;
  state.counters["repaint_ms"] = repainted * 1000 / steps;
  state.counters["scroll_over_repaint"] = repainted > 0 ? scrolled / repainted : 0;
  state.SetLabel("goal scroll_over_repaint <= 0.5");
}
BENCHMARK(BM_MapWindowScrollBesideRepaint)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_MapWindowDragBesideDirtyRepaint(benchmark::State& state) {
  MapWindowWorld& w = mapWindowWorld();
  if (!w.error.empty() || !w.window) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  RecordingMapWindow* m = w.window;
  m->scrollByVector(Point{-m->origin().x, -m->origin().y}, false);
  m->canvas()->update();
  // The 200 nodes nearest the middle of the view, the grab point on the nearest of them.
  Point const visible = m->visibleSize();
  Point const middle{m->origin().x + visible.x / 2, m->origin().y + visible.y / 2};
  vector<ref_ptr<MapElementDrawable>> nodes;
  for (ref_ptr<MapElementDrawable> const& e : m->nodes())
    nodes.push_back(e);
  auto distance = [&](MapElementDrawable* e) {
    Point p = static_cast<MapNodeDrawable*>(e)->position();
    int64_t dx = p.x - middle.x, dy = p.y - middle.y;
    return dx * dx + dy * dy;
  };
  std::sort(nodes.begin(), nodes.end(),
            [&](ref_ptr<MapElementDrawable> const& a, ref_ptr<MapElementDrawable> const& b) {
              return distance(a.get()) < distance(b.get());
            });
  if (nodes.size() < draggedNodes) {
    state.SkipWithError("the map has too few nodes");
    return;
  }
  nodes.resize(draggedNodes);
  m->replaceSelection(nodes);
  m->onSelectionChanged();
  w.repaint();
  Point const grab = static_cast<MapNodeDrawable*>(nodes[0].get())->position();
  int const gx = grab.x - m->origin().x, gy = grab.y - m->origin().y;
  m->canvas()->sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(gx, gy));
  if (m->selection().size() != draggedNodes) {
    state.SkipWithError("the press did not keep the selection");
    return;
  }
  // Ten pixels right and back: the nodes end where they began and nothing is committed.
  double dragged = 0, floor = 0;
  int steps = 0;
  size_t dirtyAreas = 0;
  for (auto _ : state) {
    for (int dx : {10, 0}) {
      m->dirty.clear();
      m->recording = true;
      auto t0 = mapClock::now();
      m->canvas()->sendMessage(WM_MOUSEMOVE, MK_LBUTTON, clientPoint(gx + dx, gy));
      m->canvas()->update();
      dragged += secondsSince(t0);
      m->recording = false;
      if (m->dirty.empty()) {
        state.SkipWithError("the drag step moved nothing");
        return;
      }
      dirtyAreas += m->dirty.size();
      t0 = mapClock::now();
      for (Rect const& r : m->dirty) {
        if (r == Rect())
          m->canvas()->invalidate(false);
        else
          m->canvas()->invalidateRect(r, false);
      }
      m->canvas()->update();
      floor += secondsSince(t0);
      ++steps;
    }
  }
  m->canvas()->sendMessage(WM_LBUTTONUP, 0, clientPoint(gx, gy));
  state.counters["dirty_areas"] = double(dirtyAreas) / steps;
  state.counters["drag_ms"] = dragged * 1000 / steps;
  state.counters["dirty_ms"] = floor * 1000 / steps;
  state.counters["drag_over_dirty"] = floor > 0 ? dragged / floor : 0;
  state.SetLabel("goal drag_over_dirty <= 1.5");
}
BENCHMARK(BM_MapWindowDragBesideDirtyRepaint)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
