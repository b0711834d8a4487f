// ChartLineSet: data source lines and the colours of new lines.
#include "drawing/chart/ChartLineSet.h"

#include "base/Rand.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "drawing/chart/DBChartData.h"

// Gives each data source a series and a line in the drawer, coloured by a running count. Nothing
// here arms the loaded event; that is left to whoever takes it from loaded().
uint32_t chartLineColor(Session* session, unsigned index) {
  Config* config = session ? session->getConfig() : nullptr;
  if (config && index < config->chartLineColors.size())
    return config->chartLineColors[index];
  // Separate statements fix the order of the calls, which a single expression would not.
  uint32_t blue = uint32_t(crt::rand()) & 0xFF;
  uint32_t green = uint32_t(crt::rand()) & 0xFF;
  uint32_t red = uint32_t(crt::rand()) & 0xFF;
  return red | (green << 8) | (blue << 16);
}

ChartLineSet::ChartLineSet(Session* session, LineChartDrawer* drawer)
    : session_(session), drawer_(drawer), loaded_(createJoinEvent()) {}

ChartLineStyle* ChartLineSet::nextLineStyle() {
  // The count also grows when a caller asks for a style directly, so no index is used for two
  // styles.
  return makeSourceLineStyle(chartLineColor(session_, unsigned(count_++)));
}

void ChartLineSet::addDataSource(uint32_t sourceId) {
  ref_ptr<DBChartData> series = createDBChartData(session_, sourceId);
  loaded_->addSource(series->changed());
  ref_ptr<ChartLineStyle> style = nextLineStyle();
  drawer_->addLine(series, style);
}
