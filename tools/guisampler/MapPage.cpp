// The map page: a network map of the server of --server ADDR:PORT (TLS; ZORV_MODE=plain for a
// plain connection) drawn by a NetMapDrawer on a 1000x600 canvas, with the pinned DejaVu fonts.
// --map NAME picks the map (default the first), --zoom N the zoom (100), set before the first
// paint so that the origin stays (0, 0). Once loaded and painted it prints
//   item <elem> <kind> L T R B   per drawable in list order (nodes, links, dependencies; a
//                                dependency's elem is <parent>/<child>), bounds in view pixels
//   hit <elem|none>              per --hit X,Y (repeatable), the item at that view point
// and with --export DIR saves DIR/map.png and DIR/map.pdf, printing "export <format> <path>".
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "common/object/TypeRegistry.h"
#include "common/session/ServerInfo.h"
#include "common/session/Session.h"
#include "drawing/FontManager.h"
#include "drawing/map/NetMapDrawer.h"
#include "gui/window/IWindow.h"
#include "message/tests/LoopWait.h"

namespace {

constexpr int mapWidth = 1000;
constexpr int mapHeight = 600;
std::string const mapFontDir = "/usr/share/fonts/truetype/dejavu/";

class PageDrawer final : public NetMapDrawer {
 public:
  PageDrawer(Session* session, uint32_t mapId) : NetMapDrawer(session, mapId) {}
  void onMapLoaded() override { loaded = true; }
  void invalidate(Rect const& area) override {
    if (!canvas)
      return;
    if (area == Rect())
      canvas->invalidate(false);
    else
      canvas->invalidateRect(area, false);
  }

  bool loaded = false;
  IWindow* canvas = nullptr;
};

struct MapState {
  ref_ptr<Session> session;
  ref_ptr<PageDrawer> drawer;
  bool printed = false;
};
MapState* state = nullptr;

std::string elemText(MapElementDrawable* d) {
  if (d->kind() == map_kind::dependency) {
    MapDependencyDrawable* dep = static_cast<MapDependencyDrawable*>(d);
    return std::to_string(dep->parent()->elementId()) + "/" + std::to_string(dep->child()->elementId());
  }
  return std::to_string(d->elementId());
}

void printItems() {
  NetMapDrawer* drawer = state->drawer;
  Point o = drawer->origin();
  char const* kinds[] = {"node", "link", "dependency"};
  for (DrawableList* list : {&drawer->nodes(), &drawer->links(), &drawer->dependencies()}) {
    for (ref_ptr<MapElementDrawable> const& d : *list) {
      Rect const& b = d->bounds();
      std::printf("item %s %s %d %d %d %d\n", elemText(d).c_str(), kinds[d->kind()], b.left - o.x,
                  b.top - o.y, b.right - o.x, b.bottom - o.y);
    }
  }
  std::istringstream hits(sampler::pageOption("--hit"));
  std::string hit;
  while (std::getline(hits, hit)) {
    int x = 0, y = 0;
    if (std::sscanf(hit.c_str(), "%d,%d", &x, &y) != 2) {
      std::fprintf(stderr, "guisampler: --hit wants X,Y, not %s\n", hit.c_str());
      continue;
    }
    MapElementDrawable* d = drawer->itemAt(Point{x + o.x, y + o.y});
    std::printf("hit %s\n", d ? elemText(d).c_str() : "none");
  }
  std::string dir = sampler::pageOption("--export");
  if (!dir.empty()) {
    for (int format : {export_format::png, export_format::pdf}) {
      std::string path = dir + "/map." + export_format::extension(format);
      if (drawer->saveAs(path.c_str(), format, Point{mapWidth, mapHeight}))
        std::printf("export %d %s\n", format, path.c_str());
    }
  }
  std::fflush(stdout);
}

void setupMap(sampler::SamplerWidget* root) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("map", *info))
    return;
  state = new MapState;
  state->session = new Session;
  Session* session = state->session;
  if (!sampler::loginSession(session, *info))
    return;
  session->setFontManager(
      ref_ptr<FontManager>(new FontManager(vector<string>{(mapFontDir + "DejaVuSans.ttf").c_str(),
                                                          (mapFontDir + "DejaVuSans-Bold.ttf").c_str(),
                                                          (mapFontDir + "DejaVuSans-Oblique.ttf").c_str(),
                                                          (mapFontDir + "DejaVuSansMono.ttf").c_str()}))
          .get());
  AMirror* maps = session->getMirror<NetworkMap>();
  if (!maps || !testing_transport::runUntil([maps] { return maps->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the map list did not arrive\n");
    return;
  }
  std::string name = sampler::pageOption("--map");
  BaseObject* chosen = nullptr;
  for (BaseObject* m = maps->next(nullptr); m && !chosen; m = maps->next(m)) {
    if (name.empty() || name == m->name().c_str())
      chosen = m;
  }
  if (!chosen) {
    std::fprintf(stderr, "guisampler: no map \"%s\"\n", name.c_str());
    return;
  }
  state->drawer = new PageDrawer(session, chosen->getId());
  std::string zoom = sampler::pageOption("--zoom");
  if (!zoom.empty())
    state->drawer->setZoom(uint32_t(std::strtoul(zoom.c_str(), nullptr, 10)), Point{});
  state->drawer->start();
  if (!testing_transport::runUntil([] { return state->drawer->loaded; }, 60)) {
    std::fprintf(stderr, "guisampler: the map did not load\n");
    return;
  }
  sampler::SamplerWidget* canvas = sampler::makeWidget("canvas");
  canvas->createCanvas(root->window(), WS_CHILD | WS_VISIBLE);
  canvas->window()->setRect(nullptr, Rect(0, 0, mapWidth, mapHeight), 0);
  state->drawer->canvas = canvas->window();
  state->drawer->setVisibleSize(Point{mapWidth, mapHeight});
  canvas->paint = [](HDC dc, Rect const&) {
    state->drawer->paint(dc, Point{mapWidth, mapHeight});
    if (!state->printed) {
      state->printed = true;
      printItems();
    }
  };
}

void exitMap() {
  if (!state)
    return;
  if (state->drawer)
    state->drawer->canvas = nullptr;
  state->drawer = nullptr;
  if (state->session)
    state->session->disconnect();
  delete state;
  state = nullptr;
}

ZORV_SAMPLER_PAGE({"map", mapWidth, mapHeight, setupMap, nullptr, exitMap});

}  // namespace
