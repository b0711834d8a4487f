// ChartObjectLineSource and ChartLineObjectStyle: a chart's lines in their own looks.
#include "drawing/chart/ChartObjectLineSource.h"

#include "base/CallbackList.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/session/Session.h"

// Finds a chart and its lines in two steps and gives each line a look read live from its object.
// The constructor waits for the chart mirror; once the chart is found by id, the chart line mirror
// is refreshed, filtered to that chart and handed to setList(), which comes back to makeStyle()
// for each line. If the chart is not found, the chain ends there and no list is set.
ChartLineObjectStyle::ChartLineObjectStyle(ChartLine* line, IEnum* chartLines)
    : changed_(new Dependee), line_(line), chartLines_(chartLines) {
  if (chartLines_) {
    subscription_ = chartLines_->subscribe([this](unsigned kind, BaseObject* object) {
      // The subscription covers the whole list it was given, so changes of other lines are passed
      // over here.
      if (kind == enum_change::changed && (!object || object == line_.get()))
        changed_->fire(nullptr);
      else if (kind == enum_change::reset)
        changed_->fire(nullptr);
    });
  }
}

ChartLineObjectStyle::~ChartLineObjectStyle() {
  subscription_ = nullptr;
}

ChartObjectLineSource::ChartObjectLineSource(Session* session, LineChartDrawer* drawer, uint32_t chartId)
    : ChartLineSource(session, drawer), chartId_(chartId) {
  charts_ = session ? session->getMirror<Chart>() : nullptr;
  chartLines_ = session ? session->getMirror<ChartLine>() : nullptr;
  if (!charts_ || !chartLines_)
    return;
  refresher_ = new MirrorRefresher;
  refresher_->add(charts_, EnumCallback());
  refresher_->start([this] { onChartsFresh(); });
}

ChartObjectLineSource::~ChartObjectLineSource() {
  // Both refreshers hold callbacks with a plain this, so they are released before the other
  // members.
  refresher_ = nullptr;
  linesRefresher_ = nullptr;
}

void ChartObjectLineSource::onChartsFresh() {
  chart_ = dynamic_cast<Chart*>(charts_->find(chartId_));
  if (!chart_)
    return;
  linesRefresher_ = new MirrorRefresher;
  linesRefresher_->add(chartLines_, EnumCallback());
  linesRefresher_->start([this] { onLinesFresh(); });
}

void ChartObjectLineSource::onLinesFresh() {
  // list_ must be set before setList(), which builds the lines at once and so reaches makeStyle(),
  // where list_ is passed to each style.
  list_ = filterEnum(chartLines_, filterEquals(memberAccess<&ChartLine::chartID>(), chart_->getId()));
  setList(list_, memberAccess<&ChartLine::sourceID>());
}

ChartLineStyle* ChartObjectLineSource::makeStyle(uint32_t sourceId) {
  ChartLine* found = nullptr;
  if (chartLines_ && chart_) {
    // This walks the whole mirror, not list_, hence the test of chartID as well as the source.
    for (BaseObject* o = chartLines_->next(nullptr); o && !found; o = chartLines_->next(o)) {
      ChartLine* line = dynamic_cast<ChartLine*>(o);
      if (line && line->chartID == chart_->getId() && line->sourceID == sourceId)
        found = line;
    }
  }
  ref_ptr<ChartLine> line = found ? found : new ChartLine;
  return new ChartLineObjectStyle(line, list_);
}
