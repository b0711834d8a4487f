// The tools page's spectral scan (kind 10). The window the launcher opened gets --interface NAME
// (the device's first interface without it), --band 2.4ghz|5ghz|channel|other and --range
// FROM,TO in MHz, and is started; it prints "scan <n> <max>" per scan handled and "status <text>"
// per status text, is stopped after --seconds, and 300 ms later prints
//   history <level-0 lines> <lines the density counts>
//   picture waterfall|density L T R B    where the picture lies in its pane (zeros without one)
//   plot graph L T R B
//   cell <column> <row> <count>          per non-zero count of the density grid
// from a drawing of the "All" tab's drawers at their panes' sizes, which --export DIR also writes
// as DIR/waterfall.png, density.png and graph.png. No page of its own: the tools page calls it.
#include "ToolsSpectralPage.h"

#include <cairo.h>

#include <cstdlib>

#include "Page.h"
#include "base/Timer.h"
#include "client/tools/SpectralScanWindow.h"
#include "common/types/Device.h"
#include "drawing/Cairo.h"
#include "drawing/FontManager.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"

namespace {

std::string rectText(Rect const& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

// Draws the drawer at the size of the pane's window, and writes it as DIR/NAME.png with a dir.
void drawAtPaneSize(Drawer* drawer, IWindow* pane, std::string const& dir, char const* name) {
  Rect const client = pane ? pane->getClientRect() : Rect();
  int const w = client.right - client.left, h = client.bottom - client.top;
  if (w <= 0 || h <= 0)
    return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = createCairo(surface);
  drawer->render(cr, Point{w, h});
  cairo_destroy(cr);
  if (!dir.empty())
    cairo_surface_write_to_png(surface, (dir + "/" + name + ".png").c_str());
  cairo_surface_destroy(surface);
}

// The option's band: the button's index, or the 5 GHz band for an unknown name.
uint32_t bandOf(std::string const& name) {
  if (name == "2.4ghz")
    return band24;
  if (name == "channel" || name == "current channel")
    return bandChannel;
  if (name == "other")
    return bandOther;
  return band5;
}

}  // namespace

void runSpectralScanTool(Session* session, WindowManager* windows, DeviceFields* device, int seconds,
                         std::function<void(std::string const&)> const& say) {
  auto* window = static_cast<SpectralScanWindow*>(windows->find("spectral scan", device->getId()));
  if (!window)
    return;
  ref_ptr<SpectralScanWindow> keep = window;
  // The chart font, as the program's session has it.
  if (!getFontManager(session)) {
    std::string const dir = "/usr/share/fonts/truetype/dejavu/";
    session->setFontManager(new FontManager(
        vector<string>{(dir + "DejaVuSans.ttf").c_str(), (dir + "DejaVuSans-Bold.ttf").c_str(),
                       (dir + "DejaVuSans-Oblique.ttf").c_str(), (dir + "DejaVuSansMono.ttf").c_str()}));
  }
  if (TopWindow* top = window->top(); top && top->getWindow())
    top->getWindow()->setRect(nullptr, Rect{0, 0, 1000, 800}, 0);
  // The interfaces of the device arrive with their mirror.
  IEnum* interfaces = window->interfaceChoices();
  std::string interfaceName = sampler::pageOption("--interface");
  BaseObject* chosen = nullptr;
  [[maybe_unused]] bool listed = testing_transport::runUntil(
      [&] {
        for (BaseObject* o = interfaces->next(nullptr); o && !chosen; o = interfaces->next(o)) {
          if (interfaceName.empty() || std::string(o->name().c_str()) == interfaceName)
            chosen = o;
        }
        return chosen != nullptr;
      },
      10);
  if (chosen)
    window->settings()->interface = chosen->getId();
  std::string band = sampler::pageOption("--band");
  if (!band.empty())
    window->setBand(bandOf(band));
  std::string range = sampler::pageOption("--range");
  if (size_t comma = range.find(','); comma != std::string::npos) {
    double const from = std::strtod(range.c_str(), nullptr);
    double const to = std::strtod(range.c_str() + comma + 1, nullptr);
    if (window->band() == bandOther)
      window->setOtherRange(uint32_t(from), uint32_t(to));
    else if (window->band() == band24 || window->band() == band5)
      window->setBandRange(window->band(), from * 1e6, to * 1e6);
  }
  window->loadForms();
  window->scanListener = [&say](unsigned n, int max) {
    say("scan " + std::to_string(n) + " " + std::to_string(max));
  };
  window->statusListener = [&say](string const& text) { say("status " + std::string(text.c_str())); };
  window->start(false);
  if (!window->running())
    say("status " + std::string(window->status().c_str()));
  [[maybe_unused]] bool ended = testing_transport::runUntil([&] { return !window->running(); }, seconds);
  window->stop();
  bool later = false;
  ref_ptr<Timer> pause = new Timer(300, [&later] { later = true; });
  [[maybe_unused]] bool waited = testing_transport::runUntil([&later] { return later; }, 5);
  window->scanListener = nullptr;
  window->statusListener = nullptr;
  spectral::SpectralScanRun* run = window->run();
  say("history " + std::to_string(run->history()->levelMap(0)->size()) + " " +
      std::to_string(run->density()->getScanCount()));
  std::string dir = sampler::pageOption("--export");
  SpectralScanWindow::Panels const& all = window->allPanels();
  if (!all.waterfall || !all.density || !all.graph)
    return;
  WaterfallDrawer* waterfall = all.waterfall->pane()->drawer();
  DensityDrawer* density = all.density->pane()->drawer();
  drawAtPaneSize(waterfall, all.waterfall->pane()->getWindow(), dir, "waterfall");
  drawAtPaneSize(density, all.density->pane()->getWindow(), dir, "density");
  drawAtPaneSize(all.graph, all.graphPane->getWindow(), dir, "graph");
  Rect picture;
  if (PixelBuffer* b = waterfall->buffer()) {
    Point const at = waterfall->pictureOrigin();
    picture = Rect{at.x, at.y, at.x + b->width(), at.y + int(b->height() * waterfall->detail())};
  }
  say("picture waterfall " + rectText(picture));
  say("picture density " + rectText(density->buffer() ? density->plot() : Rect()));
  say("plot graph " + rectText(all.graph->getPlotRect()));
  spectral::SpectralDensityCounts* counts = run->density();
  uint32_t const* grid = counts->getGrid();
  for (uint32_t row = 0; grid && row < counts->getRows(); ++row) {
    for (uint32_t column = 0; column < counts->getColumns(); ++column) {
      if (uint32_t const n = grid[column + row * counts->getColumns()])
        say("cell " + std::to_string(column) + " " + std::to_string(row) + " " + std::to_string(n));
    }
  }
}
