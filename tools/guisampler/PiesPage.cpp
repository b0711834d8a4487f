// The pies page: a 300x300 pie (sums) and bars of one series beside it over six named objects,
// in the chart font and colours of a monitoring server (--server ADDR:PORT, plain). It prints
// the disc as "disc <cx> <cy> <r>" and each slice as "slice <key> <start> <sweep> <rrggbb>"
// (degrees clockwise from 3 o'clock, one decimal; the colour as drawn).
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/DefaultConvertors.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "drawing/Cairo.h"
#include "drawing/FontManager.h"
#include "gui/chart/DrawerPanes.h"

namespace {

// setup logs a session in, fills a local list with six objects and hands that one list to both the
// pie and the bars, which read the same status member as the value and the name as the key.
// printPie then draws the pie once into a throwaway surface and prints the geometry its drawer
// kept. All that the page holds hangs on the pies pointer, which is set before the first step that
// can fail, so exit can clean up after an early return.
std::string const piesFontDir = "/usr/share/fonts/truetype/dejavu/";

// Members are destroyed in reverse order, so the panes let go before the list they show, and the
// session goes last.
struct PiesState {
  ref_ptr<Session> session;
  ref_ptr<LocalEnum<HistoryAction>> objects;
  ref_ptr<PiePane> pie;
  ref_ptr<BarPane> bars;
};

PiesState* pies = nullptr;

// fmod keeps the sign of its input, so a negative angle is lifted by one turn: -pi/2 gives -90 and
// prints as 270.0.
std::string degrees(double radians) {
  double d = std::fmod(radians * 180 / M_PI, 360);
  if (d < 0)
    d += 360;
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", d);
  return b;
}

void printPie(PieDrawer* drawer) {
  // The numbers come from a drawing of the pane's size, as the pane shows it.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 300);
  cairo_t* cr = createCairo(surface);
  drawer->render(cr, Point{300, 300});
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  std::printf("disc %.1f %.1f %.1f\n", drawer->discX(), drawer->discY(), drawer->discRadius());
  for (PieDrawer::DrawnSlice const& s : drawer->drawnSlices()) {
    uint32_t c = s.color;
    // Red sits in the lowest byte, as in a COLORREF, so the bytes are printed from low to high:
    // 0x0000FF prints as ff0000.
    std::printf("slice %s %s %s %02x%02x%02x\n", s.key.c_str(), degrees(s.start).c_str(),
                degrees(s.sweep).c_str(), c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  std::fflush(stdout);
}

void setup(sampler::SamplerWidget* root) {
  // Made only if base is null on the first call. The static pointer is never deleted here, so the
  // context outlives exit.
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  pies = new PiesState;
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("pies", *info, true)) {
    std::fprintf(stderr, "guisampler: pies: --server ADDR:PORT is needed\n");
    return;
  }
  pies->session = new Session;
  if (!sampler::loginSession(pies->session.get(), *info)) {
    std::fprintf(stderr, "guisampler: pies: no connection to the server\n");
    return;
  }
  pies->session->setFontManager(new FontManager(vector<string>{
      (piesFontDir + "DejaVuSans.ttf").c_str(), (piesFontDir + "DejaVuSans-Bold.ttf").c_str(),
      (piesFontDir + "DejaVuSans-Oblique.ttf").c_str(), (piesFontDir + "DejaVuSansMono.ttf").c_str()}));
  pies->objects = new LocalEnum<HistoryAction>;
  // The values sum to 10500000000, more than a uint32_t can hold, and the two largest also exceed
  // a signed 32-bit integer, so totals need a wider type. alpha's share is 6/21, or about 102.9
  // degrees of a circle.
  struct Item {
    char const* key;
    uint32_t value;
  };
  for (Item const& i : {Item{"alpha", 3000000000u}, Item{"beta", 2500000000u}, Item{"gamma", 2000000000u},
                        Item{"delta", 1500000000u}, Item{"epsilon", 1000000000u}, Item{"zeta", 500000000u}}) {
    ref_ptr<HistoryAction> o = new HistoryAction;
    o->setName(i.key);
    o->status = i.value;
    (void)pies->objects->add(o.get());
  }
  MemberAccess const value = memberAccess<&HistoryAction::status>();
  pies->pie = new PiePane(pies->session, root->window());
  pies->pie->getWindow()->setRect(nullptr, Rect(0, 0, 300, 300), 0);
  PieDrawer* pie = pies->pie->drawer();
  pie->setMode(pie_mode::sum);
  pie->setFields(value, &BaseObject::nameMember, defaultConvertor(1004));
  pie->setSource(pies->objects);
  pies->bars = new BarPane(pies->session, root->window());
  pies->bars->getWindow()->setRect(nullptr, Rect(300, 0, 600, 300), 0);
  BarDrawer* bars = pies->bars->drawer();
  Config* config = pies->session->getConfig();
  // Plain red is used when there is no config or its colour list is empty.
  uint32_t color = config && !config->chartLineColors.empty() ? config->chartLineColors[0] : 0x0000FF;
  bars->setKey(&BaseObject::nameMember, defaultConvertor(1004));
  bars->addItem(value, "value", color);
  bars->setSource(pies->objects);
  printPie(pie);
}

void exit() {
  if (!pies)
    return;
  delete pies;
  pies = nullptr;
}

ZORV_SAMPLER_PAGE({"pies", 600, 300, setup, nullptr, exit});

}  // namespace
