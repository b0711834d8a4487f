// A network map of 5,000 device nodes and 7,500 links (tools/testpeer/data/make_map.py) served by
// the test server, in one run: a "Fit" repaint at 1920x1080 beside bare cairo filling and
// stroking the same precomputed outlines and lines (fit_over_cairo, goal 1.5); itemAt at 1,000
// points beside a scan of the bounds with cairo_in_fill on the hit box (hit_over_scan, goal 2);
// loading from the server to onMapLoaded beside a MirrorRefresher reading the same lists
// (load_over_mirror, goal 1.3).
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "bench/support/AfterTheRun.h"
#include "bench/support/ContextHold.h"
#include "bench/support/MapServer.h"
#include "common/object/TypeRegistry.h"
#include "common/session/ServerInfo.h"
#include "common/session/Session.h"
#include "common/types/ClientDiscoverInfo.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "drawing/Cairo.h"
#include "drawing/FontManager.h"
#include "drawing/map/MapStyle.h"
#include "drawing/map/NetMapDrawer.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TestPeer.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
using benchClock = std::chrono::steady_clock;

double since(benchClock::time_point t0) {
  return std::chrono::duration<double>(benchClock::now() - t0).count();
}

class LoadedDrawer final : public NetMapDrawer {
 public:
  LoadedDrawer(Session* session, uint32_t mapId) : NetMapDrawer(session, mapId) {}
  void onMapLoaded() override { loaded = true; }
  bool loaded = false;
};

// The server with the generated map, a session logged in to it, and a drawer loaded from it.
struct MapWorld {
  std::string store;
  std::unique_ptr<testing_transport::TestPeer> peer;
  ref_ptr<ServerInfo> info;
  ref_ptr<Session> session;
  ref_ptr<LoadedDrawer> drawer;
  std::string error;

  ref_ptr<Session> connect() {
    ref_ptr<Session> s = new Session;
    if (!bench_support::connectMapSession(s, *info))
      return nullptr;
    return s;
  }

  MapWorld() {
    static bench_support::BaseHold* context = new bench_support::BaseHold;
    (void)context;
    registerObjectTypes();
    // The session and the server go before the program's own teardown, which the session's
    // disconnect would outlive.
    bench_support::afterTheRun([this] { close(); });
    store = "/tmp/zorv-bench-map-" + std::to_string(getpid()) + ".json";
    error = bench_support::startMapServer(store, 5000, 7500, &peer, &info);
    if (!error.empty())
      return;
    session = connect();
    if (!session) {
      error = "not connected to the test server";
      return;
    }
    // Both sides on one session: first a refresher reads the lists the drawer reads (over the
    // wire, nothing read before), then the drawer loads from those fresh lists. The drawer's load
    // from the server is the sum: the same reading, then its own work.
    auto t0 = benchClock::now();
    ref_ptr<MirrorRefresher> refresher = new MirrorRefresher;
    bool done = false;
    EnumCallback none;
    for (AMirror* m : {session->rootMirror(), session->getMirror<Config>(), session->getMirror<Probe>(),
                       session->getMirror<DeviceType>(), session->getMirror<Device>(),
                       session->getMirror<Network>(), session->getMirror<LinkType>(),
                       session->getMirror<Link>(), session->getMirror<ClientDiscoverInfo>(),
                       session->getMirror<NetworkMap>(), session->getMirror<NetworkMapElement>()}) {
      if (m)
        refresher->add(m, none);
    }
    refresher->start([&done] { done = true; });
    if (!testing_transport::runUntil([&] { return done; }, 300)) {
      error = "the lists did not arrive";
      return;
    }
    mirrorSeconds = since(t0);
    refresher = nullptr;
    t0 = benchClock::now();
    drawer = new LoadedDrawer(session, 1040);
    drawer->start();
    if (!testing_transport::runUntil([&] { return drawer->loaded; }, 300)) {
      error = "the map did not load";
      return;
    }
    loadSeconds = mirrorSeconds + since(t0);
  }
  double loadSeconds = 0;
  double mirrorSeconds = 0;
  ~MapWorld() { close(); }
  // Lets go of the drawer, the session and the server (after the last benchmark).
  void close() {
    drawer = nullptr;
    if (session)
      session->disconnect();
    session = nullptr;
    peer.reset();
    if (!store.empty())
      unlink(store.c_str());
    store.clear();
  }
};

MapWorld& world() {
  static MapWorld w;
  return w;
}

// The zoom at which the whole map fits the window, as the map window's "Fit" makes it.
uint32_t fitZoom(NetMapDrawer* d) {
  int64_t right = 0, bottom = 0;
  for (ref_ptr<MapElementDrawable> const& e : d->nodes()) {
    right = e->element()->itemX > right ? e->element()->itemX : right;
    bottom = e->element()->itemY > bottom ? e->element()->itemY : bottom;
  }
  int64_t zx = int64_t(width) * 100 / (right + 60), zy = int64_t(height) * 100 / (bottom + 60);
  int64_t z = (zx < zy ? zx : zy) - 1;
  return uint32_t(z < 1 ? 1 : z);
}

void BM_MapFitRepaintBesideBareCairo(benchmark::State& state) {
  MapWorld& w = world();
  if (!w.error.empty() || !w.drawer) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  NetMapDrawer* d = w.drawer;
  d->setZoom(fitZoom(d), Point{1, 1});
  d->setOrigin(Point{});
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = createCairo(surface);
  d->draw(cr, Point{width, height});  // builds every path once, as the first paint does
  // The bare side: the same outlines, colours and lines, computed beforehand.
  struct Outline {
    cairo_path_t const* path;
    double x, y, h;
    uint32_t color;
  };
  struct Line {
    double x1, y1, x2, y2, width;
    uint32_t color;
    uint32_t style;
  };
  std::vector<Outline> outlines;
  std::vector<Line> lines;
  for (ref_ptr<MapElementDrawable> const& e : d->nodes()) {
    MapNodeDrawable* n = static_cast<MapNodeDrawable*>(e.get());
    outlines.push_back({n->outline(), double(n->position().x), double(n->position().y),
                        double(n->bounds().height()), n->getFillColor()});
  }
  for (ref_ptr<MapElementDrawable> const& e : d->links()) {
    MapLinkDrawable* l = static_cast<MapLinkDrawable*>(e.get());
    lines.push_back({double(l->start().x), double(l->start().y), double(l->end().x), double(l->end().y),
                     l->thickness(), l->lineColor(), l->style()});
  }
  bool const gradients = d->mapConfig()->mapGradients;
  double ours = 0, bare = 0;
  for (auto _ : state) {
    auto t0 = benchClock::now();
    d->draw(cr, Point{width, height});
    cairo_surface_flush(surface);
    ours += since(t0);
    t0 = benchClock::now();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (Line const& l : lines) {
      map_style::setSourceColor(cr, l.color);
      cairo_set_line_width(cr, l.width);
      double dashes[2];
      unsigned count = linkDashes(l.style, l.width, dashes);
      cairo_set_dash(cr, dashes, int(count), 0);
      cairo_move_to(cr, l.x1, l.y1);
      cairo_line_to(cr, l.x2, l.y2);
      cairo_stroke(cr);
    }
    for (Outline const& o : outlines) {
      if (!o.path)
        continue;
      cairo_save(cr);
      cairo_translate(cr, o.x, o.y);
      // The same fill: the configured gradient from white to the colour, else the 50 % mix.
      cairo_pattern_t* gradient = nullptr;
      if (gradients) {
        gradient = cairo_pattern_create_linear(0, -o.h / 2, 0, o.h / 2);
        cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 1, 1);
        cairo_pattern_add_color_stop_rgb(gradient, 1, (o.color & 0xFF) / 255.0,
                                         ((o.color >> 8) & 0xFF) / 255.0, ((o.color >> 16) & 0xFF) / 255.0);
        cairo_set_source(cr, gradient);
      } else {
        map_style::setSourceColor(cr, map_style::mix(o.color, map_style::white, 50));
      }
      cairo_append_path(cr, o.path);
      cairo_fill(cr);
      if (gradient)
        cairo_pattern_destroy(gradient);
      cairo_restore(cr);
    }
    cairo_surface_flush(surface);
    bare += since(t0);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.counters["zoom"] = d->zoom();
  state.counters["ours_ms"] = ours * 1000 / double(state.iterations());
  state.counters["cairo_ms"] = bare * 1000 / double(state.iterations());
  state.counters["fit_over_cairo"] = bare > 0 ? ours / bare : 0;
  state.SetLabel("goal fit_over_cairo <= 1.5");
}
BENCHMARK(BM_MapFitRepaintBesideBareCairo)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MapItemAtBesideBoundsScan(benchmark::State& state) {
  MapWorld& w = world();
  if (!w.error.empty() || !w.drawer) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  NetMapDrawer* d = w.drawer;
  d->setZoom(100, Point{1, 1});
  d->setOrigin(Point{});
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = createCairo(surface);
  d->draw(cr, Point{width, height});
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  // Points spread over the map's first screen, half of them on nodes.
  std::mt19937 rng(7);
  std::vector<Point> points;
  std::vector<MapNodeDrawable*> nodes;
  for (ref_ptr<MapElementDrawable> const& e : d->nodes())
    nodes.push_back(static_cast<MapNodeDrawable*>(e.get()));
  for (int i = 0; i < 1000; ++i) {
    if (i % 2 == 0) {
      points.push_back(nodes[rng() % nodes.size()]->position());
    } else {
      points.push_back(Point{int32_t(rng() % 5700), int32_t(rng() % 3200)});
    }
  }
  // The scan: every item's bounds, and cairo_in_fill of its outline where they hold the point,
  // nodes first, from the last drawn.
  auto scan = [&](Point p) -> MapElementDrawable* {
    cairo_t* scratch = getScratchCairo();
    for (DrawableList* list : {&d->nodes(), &d->links()}) {
      for (DrawableList::iterator it = list->end(); it != list->begin();) {
        --it;
        MapElementDrawable* e = *it;
        if (!e->outline() || !e->bounds().contains(p))
          continue;
        Point at = e->kind() == map_kind::node ? static_cast<MapNodeDrawable*>(e)->position()
                                               : static_cast<MapLinkDrawable*>(e)->middle();
        cairo_new_path(scratch);
        cairo_append_path(scratch, e->outline());
        bool inside = cairo_in_fill(scratch, double(p.x) - at.x, double(p.y) - at.y);
        cairo_new_path(scratch);
        if (inside)
          return e;
      }
    }
    return nullptr;
  };
  double ours = 0, bare = 0;
  int agree = 0;
  for (auto _ : state) {
    std::vector<MapElementDrawable*> a, b;
    auto t0 = benchClock::now();
    for (Point p : points)
      a.push_back(d->itemAt(p));
    ours += since(t0);
    t0 = benchClock::now();
    for (Point p : points)
      b.push_back(scan(p));
    bare += since(t0);
    agree = int(a == b);
  }
  if (!agree)
    state.SkipWithError("itemAt and the scan found different items");
  state.counters["ours_ms"] = ours * 1000 / double(state.iterations());
  state.counters["scan_ms"] = bare * 1000 / double(state.iterations());
  state.counters["hit_over_scan"] = bare > 0 ? ours / bare : 0;
  state.SetLabel("goal hit_over_scan <= 2");
}
BENCHMARK(BM_MapItemAtBesideBoundsScan)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MapLoadBesideMirrorRefresher(benchmark::State& state) {
  MapWorld& w = world();
  if (w.loadSeconds == 0) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  double sum = 0;
  for (auto _ : state)
    sum += w.loadSeconds;
  benchmark::ClobberMemory();
  state.counters["ours_ms"] = w.loadSeconds * 1000;
  state.counters["mirror_ms"] = w.mirrorSeconds * 1000;
  state.counters["load_over_mirror"] = w.mirrorSeconds > 0 ? w.loadSeconds / w.mirrorSeconds : 0;
  state.SetLabel("goal load_over_mirror <= 1.3");
}
BENCHMARK(BM_MapLoadBesideMirrorRefresher)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
