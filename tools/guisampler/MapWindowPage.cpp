// The map window page: the network map of the server of --server ADDR:PORT (TLS; ZORV_MODE=plain
// for a plain connection), --map NAME (default the first), in a NetMapWindow of 900x640 at the
// left of a 1100x640 frame, its overview in a 200x150 pane at the top right. The map wizards print
//   wizard <name> <x> <y>  or  wizard add link wizard <from elem> <to elem>
// Once loaded, and again after each commit, it prints
//   rect canvas L T R B, rect overview L T R B, rect <item text> L T R B per toolbar item (frame
//   client pixels) and node <elem> X Y per node (canvas client coordinates);
// with --trace also selected <elems>, tool <id>, zoom <percent>, origin <x> <y>,
// marker L T R B and bars canvas <place> find <place> status <place> (each place L T R B in frame
// client pixels, or none) whenever one of them changes, and menu <entry>|<entry>... each time the item
// menu opens, tooltip none or tooltip <piece> ... each time a tooltip is asked for, and
// find <status> after each search. --select, --layout and --discover: MapWindowDialogs.h.
#include <cstdio>
#include <string>

#include "MapWindowDialogs.h"
#include "Page.h"
#include "SamplerServer.h"
#include "SamplerTrace.h"
#include "base/BaseContext.h"
#include "base/Timer.h"
#include "client/map/MapItemMenu.h"
#include "client/map/MapScanStatus.h"
#include "client/map/MapWizards.h"
#include "client/map/NetMapOverview.h"
#include "client/map/NetMapWindow.h"
#include "client/object/FindBar.h"
#include "common/confirm/Confirmer.h"
#include "common/object/TypeRegistry.h"
#include "common/session/ServerInfo.h"
#include "common/session/Session.h"
#include "drawing/FontManager.h"
#include "gui/control/Toolbar.h"
#include "gui/window/IWindow.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"

namespace {

constexpr int frameWidth = 1100;
constexpr int frameHeight = 640;
std::string const windowFontDir = "/usr/share/fonts/truetype/dejavu/";

struct MapWindowState {
  ref_ptr<Session> session;
  ref_ptr<NetMapWindow> window;
  ref_ptr<IPanel> overview;
  ref_ptr<WindowManager> windows;
  ref_ptr<Timer> poll;
  IWindow* root = nullptr;
  std::string last;
};
MapWindowState* mapWindow = nullptr;

std::string rectLine(char const* what, IWindow* w) {
  if (!w || !mapWindow->root)
    return std::string();
  Rect r = w->getClientRect();
  Point a = mapWindow->root->screenToClient(w->clientToScreen(Point{r.left, r.top}));
  char line[160];
  std::snprintf(line, sizeof line, "rect %s %d %d %d %d\n", what, a.x, a.y, a.x + r.width(),
                a.y + r.height());
  return line;
}

void printLayout() {
  NetMapWindow* w = mapWindow->window;
  std::string out = rectLine("canvas", w->canvas());
  if (auto* o = dynamic_cast<NetMapOverview*>(mapWindow->overview.get()))
    out += rectLine("overview", o->canvas());
  if (Toolbar* t = w->toolbar()) {
    for (int id : {100, 101, 102, 103, 501, 502, 503, 511, 513, 514, 518, 520, 521}) {
      ToolbarItem const* item = t->getItem(id);
      Rect r = t->itemRect(id);
      if (!item || r.isEmpty())
        continue;
      Point a = mapWindow->root->screenToClient(t->getWindow()->clientToScreen(Point{r.left, r.top}));
      out += "rect " + std::string((item->text.empty() ? item->tooltip : item->text).c_str()) + " " +
             std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.x + r.width()) + " " +
             std::to_string(a.y + r.height()) + "\n";
    }
  }
  Point o = w->origin();
  for (ref_ptr<MapElementDrawable> const& d : w->nodes()) {
    Point p = static_cast<MapNodeDrawable*>(d.get())->elementPosition();
    out += "node " + std::to_string(d->elementId()) + " " + std::to_string(p.x - o.x) + " " +
           std::to_string(p.y - o.y) + "\n";
  }
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
}

// A window's client area in frame client pixels as "L T R B", or "none" without a shown window.
std::string placeOf(IWindow* w) {
  if (!w || !w->hasVisibleStyle() || !mapWindow->root)
    return "none";
  Rect r = w->getClientRect();
  Point a = mapWindow->root->screenToClient(w->clientToScreen(Point{r.left, r.top}));
  return std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.x + r.width()) + " " +
         std::to_string(a.y + r.height());
}

// The bars below the map: "bars canvas <place> find <place> status <place>".
std::string barsLine(NetMapWindow* w) {
  IWindow* find = w->findBar() ? static_cast<IWindow*>(w->findBar()->getInterface(iid::window)) : nullptr;
  StatusBar* status = w->scanStatus()->statusBar();
  return "bars canvas " + placeOf(w->canvas()) + " find " + placeOf(find) + " status " +
         placeOf(status ? status->getWindow() : nullptr);
}

// The trace lines of the state now; printed when they differ from the last ones.
void pollTrace() {
  NetMapWindow* w = mapWindow->window;
  std::string selected = "selected";
  for (ref_ptr<MapElementDrawable> const& d : w->selection())
    selected += " " + std::to_string(d->elementId());
  std::string lines[6] = {selected,
                          "tool " + std::to_string(w->toolMode()),
                          "zoom " + std::to_string(w->zoom()),
                          "origin " + std::to_string(w->origin().x) + " " + std::to_string(w->origin().y),
                          "marker",
                          barsLine(w)};
  if (NetMapOverview* o = w->overview()) {
    Rect m = o->marker();
    lines[4] += " " + std::to_string(m.left) + " " + std::to_string(m.top) + " " + std::to_string(m.right) +
                " " + std::to_string(m.bottom);
  }
  std::string now;
  for (std::string const& l : lines)
    now += l + "\n";
  if (now != mapWindow->last) {
    // Only the lines that changed.
    for (std::string const& l : lines) {
      if (mapWindow->last.find(l + "\n") == std::string::npos)
        std::printf("%s\n", l.c_str());
    }
    std::fflush(stdout);
    mapWindow->last = now;
  }
  mapWindow->poll = new Timer(20, [] { pollTrace(); });
}

class PageConfirmer final : public Confirmer {
 public:
  explicit PageConfirmer(Session* session) : Confirmer(session) {}
  void commitAsk(IWindow* parent) override {
    Confirmer::commitAsk(parent);
    if (mapWindow && mapWindow->window)
      printLayout();
  }
};

IBase* pageItemWizard(Session*, IWindow*, NetworkMap*, int kind, Point at) {
  std::printf("wizard %s %d %d\n", MapWizards::windowName(kind), at.x, at.y);
  std::fflush(stdout);
  return nullptr;
}

IBase* pageLinkWizard(Session*, IWindow*, NetworkMap*, NetworkMapElement* from, NetworkMapElement* to) {
  std::printf("wizard add link wizard %u %u\n", from->getId(), to->getId());
  std::fflush(stdout);
  return nullptr;
}

void printAction(string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void setupMapWindow(sampler::SamplerWidget* root) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("mapwindow", *info))
    return;
  mapWindow = new MapWindowState;
  mapWindow->root = root->window();
  mapWindow->session = new Session;
  Session* session = mapWindow->session;
  if (!sampler::loginSession(session, *info))
    return;
  session->setFontManager(
      ref_ptr<FontManager>(new FontManager(vector<string>{(windowFontDir + "DejaVuSans.ttf").c_str(),
                                                          (windowFontDir + "DejaVuSans-Bold.ttf").c_str()}))
          .get());
  session->setConfirmer(new PageConfirmer(session));
  mapWindow->windows = createWindowManager();
  session->setWindowManager(mapWindow->windows);
  MapWizards::install(&pageItemWizard, &pageLinkWizard);
  if (sampler::tracing())
    setMapActionTrace(&printAction);
  AMirror* maps = session->getMirror<NetworkMap>();
  if (!maps || !testing_transport::runUntil([maps] { return maps->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the map list did not arrive\n");
    return;
  }
  std::string name = sampler::pageOption("--map");
  NetworkMap* chosen = nullptr;
  for (BaseObject* m = maps->next(nullptr); m && !chosen; m = maps->next(m)) {
    if (name.empty() || name == m->name().c_str())
      chosen = static_cast<NetworkMap*>(m);
  }
  if (!chosen) {
    std::fprintf(stderr, "guisampler: no map \"%s\"\n", name.c_str());
    return;
  }
  mapWindow->window = new NetMapWindow(session, root->window(), chosen, false);
  NetMapWindow* w = mapWindow->window;
  if (IWindow* pane = w->paneWindow()) {
    pane->setRect(nullptr, Rect(0, 0, 900, frameHeight), 0);
    pane->layout();
  }
  mapWindow->overview = w->createOverview(root->window());
  if (IWindow* pane =
          mapWindow->overview ? static_cast<IWindow*>(mapWindow->overview->getInterface(1)) : nullptr) {
    pane->setRect(nullptr, Rect(900, 0, frameWidth, 150), 0);
    pane->layout();
  }
  if (!testing_transport::runUntil([w] { return !w->loading(); }, 60)) {
    std::fprintf(stderr, "guisampler: the map did not load\n");
    return;
  }
  w->canvas()->invalidate(false);
  w->canvas()->update();
  printLayout();
  if (sampler::tracing())
    pollTrace();
  sampler::runMapWindowDialogs(w);
}

void exitMapWindow() {
  if (!mapWindow)
    return;
  MapWizards::install(nullptr, nullptr);
  setMapActionTrace(nullptr);
  mapWindow->poll = nullptr;
  mapWindow->overview = nullptr;
  mapWindow->window = nullptr;
  if (mapWindow->session) {
    mapWindow->session->setWindowManager(nullptr);
    mapWindow->session->disconnect();
  }
  mapWindow->windows = nullptr;
  delete mapWindow;
  mapWindow = nullptr;
}

ZORV_SAMPLER_PAGE({"mapwindow", frameWidth, frameHeight, setupMapWindow, nullptr, exitMapWindow});

}  // namespace
