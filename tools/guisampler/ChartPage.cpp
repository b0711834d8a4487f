// The chart page: the data sources of a monitoring server (--server ADDR:PORT; TLS unless
// ZORV_MODE is "plain", as ZORV_USER with ZORV_PASSWORD) in an 800x400 time chart, a line each in
// the order of their ids. --range FROM,TO fixes the shown time range. Once the lines are read
// and nothing has changed for 300 ms (at most 20 s) the page prints the plot rectangle, the
// shown ranges, the axis labels, the legend entries and, for each line, the samples of a walk
// from the shown start to the first sample at or after the shown end; --export DIR saves the
// chart as PNG, PDF, PostScript and SVG as DIR/chart.<extension>.
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "base/MemberListener.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "drawing/Cairo.h"
#include "drawing/FontManager.h"
#include "drawing/chart/ChartLineSet.h"
#include "drawing/chart/DBChartData.h"
#include "drawing/chart/LineChartDrawer.h"
#include "message/tests/LoopWait.h"

namespace {

std::string const chartFontDir = "/usr/share/fonts/truetype/dejavu/";
int const chartWidth = 800, chartHeight = 400;

void sayChart(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

struct ChartState : RefCounted {
  ref_ptr<Session> session;
  ref_ptr<TimeChartDrawer> drawer;
  ref_ptr<ChartLineSet> lines;
  vector<uint32_t> sources;
  bool loaded = false;
  std::chrono::steady_clock::time_point lastChange = std::chrono::steady_clock::now();
  ref_ptr<Subscription> loadedSub;
  ref_ptr<Subscription> changeSub;
  void onLoaded(IEvent*) { loaded = true; }
  void onChanged(IEvent*) { lastChange = std::chrono::steady_clock::now(); }
};

ChartState* chart = nullptr;

bool connectChart() {
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("chart", *info))
    return false;
  chart->session = new Session;
  if (!sampler::loginSession(chart->session.get(), *info))
    return false;
  chart->session->setFontManager(new FontManager(vector<string>{
      (chartFontDir + "DejaVuSans.ttf").c_str(), (chartFontDir + "DejaVuSans-Bold.ttf").c_str(),
      (chartFontDir + "DejaVuSans-Oblique.ttf").c_str(), (chartFontDir + "DejaVuSansMono.ttf").c_str()}));
  return true;
}

// The walk of one line between the shown ends.
void printPoints(uint32_t source, ChartData* series, ChartRange shown) {
  series->find(shown.min);
  for (;;) {
    ChartSample s = series->getNext();
    if (s.isEnd())
      return;
    sayChart("point " + std::to_string(source) + " " + num(s.x) + " " + (s.isGap() ? "gap" : num(s.value)));
    if (s.x >= shown.max)
      return;
  }
}

void printChart() {
  TimeChartDrawer* drawer = chart->drawer;
  // The numbers come from a drawing of the page's size, as the canvas shows it.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, chartWidth, chartHeight);
  cairo_t* cr = createCairo(surface);
  drawer->render(cr, Point{chartWidth, chartHeight});
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  Rect plot = drawer->getPlotRect();
  sayChart("plot " + std::to_string(plot.left) + " " + std::to_string(plot.top) + " " +
           std::to_string(plot.right) + " " + std::to_string(plot.bottom));
  ChartRange time = drawer->getShownTimeRange(), value = drawer->getShownValueRange();
  sayChart("shown time " + num(time.min) + " " + num(time.max));
  sayChart("shown value " + num(value.min) + " " + num(value.max));
  for (unsigned i = 0; drawer->timeLayout() && i < drawer->timeLayout()->getCount(); ++i) {
    AxisLabel l = drawer->timeLayout()->getLabel(i);
    sayChart("label time " + num(l.value) + " " + l.text.c_str());
  }
  for (unsigned i = 0; drawer->valueLayout() && i < drawer->valueLayout()->getCount(); ++i) {
    AxisLabel l = drawer->valueLayout()->getLabel(i);
    sayChart("label value " + num(l.value) + " " + l.text.c_str());
  }
  for (LineChartDrawer::LegendBox const& b : drawer->legendBoxes())
    sayChart("legend " + std::string(b.title.c_str()) + " " + std::to_string(b.box.left) + " " +
             std::to_string(b.box.top) + " " + std::to_string(b.box.right) + " " +
             std::to_string(b.box.bottom));
  for (unsigned i = 0; i < drawer->lineCount() && i < chart->sources.size(); ++i)
    printPoints(chart->sources[i], drawer->lineSeries(i), time);
}

void exportChart(std::string const& dir) {
  for (int format : {export_format::png, export_format::pdf, export_format::ps, export_format::svg}) {
    std::string path = dir + "/chart." + export_format::extension(format);
    if (chart->drawer->saveAs(path.c_str(), format, Point{chartWidth, chartHeight}))
      sayChart("export " + std::to_string(format) + " " + path);
  }
}

void setup(sampler::SamplerWidget* root) {
  // The session's timers and message ids live in the base context, which the headless run of
  // the sampler does not make.
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  chart = new ChartState;
  chart->addRef();
  if (!connectChart()) {
    std::fprintf(stderr, "guisampler: chart: no connection to the server\n");
    return;
  }
  Session* session = chart->session;
  chart->drawer = new TimeChartDrawer(session);
  std::string range = sampler::pageOption("--range");
  if (!range.empty()) {
    char* end = nullptr;
    double from = std::strtod(range.c_str(), &end);
    double to = end && *end == ',' ? std::strtod(end + 1, &end) : 0;
    if (!end || *end != 0 || !(to >= from)) {
      std::fprintf(stderr, "guisampler: chart: --range wants FROM,TO with FROM <= TO, not %s\n",
                   range.c_str());
      return;
    }
    chart->drawer->setTimeRange(from, to);
  }
  chart->lines = new ChartLineSet(session, chart->drawer);
  chart->loadedSub = subscribe(chart->lines->loaded(), makeListener(chart, &ChartState::onLoaded));
  chart->changeSub = subscribe(chart->drawer->changedEvent(), makeListener(chart, &ChartState::onChanged));
  AMirror* sources = session->getMirror<DataSource>();
  if (!sources || !testing_transport::runUntil([&] { return sources->isFresh(); }, 20)) {
    std::fprintf(stderr, "guisampler: chart: the data sources did not arrive\n");
    return;
  }
  // In id order, whatever order the server lists them in.
  map<uint32_t, bool> ids;
  for (BaseObject* o = sources->next(nullptr); o; o = sources->next(o))
    ids[o->getId()] = true;
  for (auto const& e : ids) {
    chart->sources.push_back(e.key);
    chart->lines->addDataSource(e.key);
  }
  chart->lines->loaded()->arm();
  bool quiet = testing_transport::runUntil(
      [] {
        return chart->loaded &&
               std::chrono::steady_clock::now() - chart->lastChange >= std::chrono::milliseconds(300);
      },
      20);
  if (!quiet)
    std::fprintf(stderr, "guisampler: chart: the lines did not settle within 20 s\n");

  sampler::SamplerWidget* canvas = sampler::makeWidget("canvas");
  canvas->createCanvas(root->window(), WS_CHILD | WS_VISIBLE);
  canvas->window()->setRect(nullptr, Rect(0, 0, chartWidth, chartHeight), 0);
  canvas->paint = [](HDC dc, Rect const&) {
    if (chart && chart->drawer)
      chart->drawer->paint(dc, Point{chartWidth, chartHeight});
  };
  printChart();
  std::string dir = sampler::pageOption("--export");
  if (!dir.empty())
    exportChart(dir);
}

void exit() {
  if (!chart)
    return;
  chart->loadedSub = nullptr;
  chart->changeSub = nullptr;
  chart->lines = nullptr;
  chart->drawer = nullptr;
  chart->session = nullptr;
  chart->release();
  chart = nullptr;
}

ZORV_SAMPLER_PAGE({"chart", chartWidth, chartHeight, setup, nullptr, exit});

}  // namespace
