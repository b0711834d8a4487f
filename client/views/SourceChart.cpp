// The settings forms' time chart of a few data sources.
#include "client/views/SourceChart.h"

#include "base/MemberListener.h"
#include "common/object/BaseObject.h"
#include "gui/form/Form.h"

// Draws one line per real source id and hangs the chart in the form; the loaded event is
// subscribed before it is armed, so its listener is already in place.
SourceChart::SourceChart(Session* session, Form* form, vector<uint32_t> const& sourceIds) {
  drawer_ = new TimeChartDrawer(session);
  lines_ = new ChartLineSet(session, drawer_);
  loadedSubscription_ = subscribe(lines_->loaded(), makeListener(this, &SourceChart::onLoaded));
  for (uint32_t id : sourceIds) {
    if (id != BaseObject::noId)
      lines_->addDataSource(id);
  }
  if (lines_->lineCount() == 0)
    loaded_ = true;
  else
    lines_->loaded()->arm();
  FormPane* rows = form ? form->getFormPane() : nullptr;
  // Without a form the lines still load; only the window stays null.
  if (!rows)
    return;
  window_ = new ChartWindow(rows, drawer_);
  if (window_->border())
    form->addWideRow(window_->border());
}

SourceChart::~SourceChart() {
  // Unsubscribes first, then releases the window before the drawer it shows.
  loadedSubscription_ = nullptr;
  window_ = nullptr;
  lines_ = nullptr;
  drawer_ = nullptr;
}
