// The chart window page: a ChartWindow (toolbar, zoom slider, interval box) over a time chart of
// one series "load" (%, 0 to 100), a sample a minute for 24 hours from 1,700,000,000, in the
// chart font of a monitoring server (--server ADDR:PORT). --interval S sets the window's
// interval. It prints "rect pane|slider|interval L T R B" in the page's coordinates, and with
// --trace, after each paint that changed them, "interval <s> follow <0|1> range <from> <to>"
// (the pane's fixed range in whole seconds, "auto" when automatic).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "SamplerTrace.h"
#include "base/BaseContext.h"
#include "base/MemberListener.h"
#include "common/object/TypeRegistry.h"
#include "common/session/ServerInfo.h"
#include "common/session/Session.h"
#include "drawing/FontManager.h"
#include "drawing/chart/ChartLineStyle.h"
#include "drawing/chart/LineChartDrawer.h"
#include "drawing/chart/LocalChartData.h"
#include "gui/chart/ChartWindow.h"
#include "runtime/Ostream.h"
#include "runtime/StringBuf.h"

namespace {

std::string const chartWinFontDir = "/usr/share/fonts/truetype/dejavu/";

struct ChartWinState : RefCounted {
  ref_ptr<Session> session;
  ref_ptr<TimeChartDrawer> drawer;
  ref_ptr<ChartWindow> window;
  ref_ptr<Subscription> painted;
  std::string last;
  IWindow* root = nullptr;
  void onPainted(IEvent*) {
    ChartPane* pane = window->pane();
    ChartRange const r = drawer->getFixedTimeRange();
    char line[160];
    if (r.isNone())
      std::snprintf(line, sizeof line, "interval %.0f follow %d range auto", pane->interval(),
                    pane->follow() ? 1 : 0);
    else
      std::snprintf(line, sizeof line, "interval %.0f follow %d range %.0f %.0f", pane->interval(),
                    pane->follow() ? 1 : 0, std::floor(r.min), std::floor(r.max));
    if (line == last)
      return;
    last = line;
    std::printf("%s\n", line);
    std::fflush(stdout);
  }
};

ChartWinState* chartWin = nullptr;

void printRect(char const* name, IWindow* window) {
  if (!window)
    return;
  Rect const client = window->getClientRect();
  Point const topLeft = chartWin->root->screenToClient(window->clientToScreen(Point{0, 0}));
  std::printf("rect %s %d %d %d %d\n", name, topLeft.x, topLeft.y, topLeft.x + client.right - client.left,
              topLeft.y + client.bottom - client.top);
  std::fflush(stdout);
}

void setup(sampler::SamplerWidget* root) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  chartWin = new ChartWinState;
  chartWin->addRef();
  chartWin->root = root->window();
  chartWin->session = new Session;
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("chartwin", *info) || !sampler::loginSession(chartWin->session.get(), *info))
    std::fprintf(stderr, "guisampler: chartwin: no server: the chart is drawn without its font\n");
  chartWin->session->setFontManager(new FontManager(vector<string>{
      (chartWinFontDir + "DejaVuSans.ttf").c_str(), (chartWinFontDir + "DejaVuSans-Bold.ttf").c_str(),
      (chartWinFontDir + "DejaVuSans-Oblique.ttf").c_str(),
      (chartWinFontDir + "DejaVuSansMono.ttf").c_str()}));
  ref_ptr<LocalChartData> load = new LocalChartData("load", "%", 0, 100);
  // The series logs every sample it is given: a day of them would bury the page's lines.
  stringbuf quiet;
  streambuf* out = cout.rdbuf(&quiet);
  for (int i = 0; i <= 24 * 60; ++i)
    load->add(1700000000.0 + 60 * i, 50 + 40 * std::sin(i / 90.0));
  cout.rdbuf(out);
  chartWin->drawer = new TimeChartDrawer(chartWin->session);
  chartWin->drawer->addLine(load, new LineStyle(0x0000FF, 50, -1));
  chartWin->window = new ChartWindow(root->window(), chartWin->drawer);
  windowOf(chartWin->window->border())->setRect(nullptr, Rect(0, 0, 700, 400), 0);
  std::string interval = sampler::pageOption("--interval");
  if (!interval.empty()) {
    char* end = nullptr;
    double seconds = std::strtod(interval.c_str(), &end);
    if (!end || *end != 0) {
      std::fprintf(stderr, "guisampler: chartwin: --interval wants seconds, not %s\n", interval.c_str());
      return;
    }
    chartWin->window->setInterval(seconds);
  }
  if (sampler::tracing())
    chartWin->painted = subscribe(chartWin->window->pane()->paintedEvent(),
                                  makeListener(chartWin, &ChartWinState::onPainted));
  printRect("pane", chartWin->window->pane()->getWindow());
  printRect("slider", chartWin->window->slider() ? chartWin->window->slider()->getWindow() : nullptr);
  printRect("interval",
            chartWin->window->intervalBox() ? chartWin->window->intervalBox()->getWindow() : nullptr);
}

void exit() {
  if (!chartWin)
    return;
  chartWin->painted = nullptr;
  chartWin->window = nullptr;
  chartWin->drawer = nullptr;
  chartWin->session = nullptr;
  chartWin->release();
  chartWin = nullptr;
}

ZORV_SAMPLER_PAGE({"chartwin", 700, 400, setup, nullptr, exit});

}  // namespace
