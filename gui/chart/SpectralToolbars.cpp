// The waterfall and density panels: building, the ticks, and the kept settings.
#include "gui/chart/SpectralToolbars.h"

#include <cmath>

#include "base/Debug.h"
#include "common/object/ArrayEnum.h"
#include "drawing/TimeAxisLabelLayout.h"
#include "gui/layout/FormPane.h"
#include "gui/value/TrackBar.h"
#include "gui/value/TrackSelect.h"
#include "gui/view/RadioView.h"

namespace {
// The position in this list is the number kept in timeRep_ and saved as "timeRep": exchangeLabels
// tests for 1 and 2, and both load methods cap at 2. Reordering the entries would change the
// meaning of stored settings.
char const* const representations[] = {"absolute", "relative to start", "relative to end", nullptr};

// A view in a form cell of the row: its label and its widget in one form row.
void addCell(FlowPane* row, IView* view) {
  FormPane* cell = createFormPane(row);
  if (!cell)
    return;
  ref_ptr<IBase> label = view->createLabel(cell);
  IBase* widget = view->createWidget(cell, label);
  cell->insertRowAfter(label, widget, nullptr, nullptr);
  row->add(windowOf(cell));
  // Loading comes last because it shows the bound value in the widget made just above.
  view->load();
}
}  // namespace

double WaterfallToolbar::scaleOf(uint32_t position) {
  // Position 0 gives 0.01, 500 gives 1 and 1000 gives 100. The 4.0 keeps the division in floating
  // point.
  return std::pow(10.0, -2 + 4.0 * position / zoomMaximum);
}

uint32_t WaterfallToolbar::positionOf(double secondsPerRow) {
  // One second per row gives (0 + 2) / 4 * 1000 = 500. The range is tested on the double, before
  // the conversion, so the minus infinity that log10 returns for 0 ends as position 0.
  double const p = std::trunc((std::log10(secondsPerRow) + 2) / 4 * zoomMaximum);
  return p <= 0 ? 0 : p >= zoomMaximum ? zoomMaximum : uint32_t(p);
}

WaterfallToolbar::WaterfallToolbar(Session* session, IBase* parent) {
  border_ = createBorderPane(parent, 0, 0);
  if (!border_) {
    debugLog("WaterfallToolbar: the panel's window could not be made");
    return;
  }
  persistence_ = createPersistentDependence(border_, this);
  row_ = createFlowPane(border_, 6);
  border_->setTop(row_);
  // "Zoom" has to stay the first view: setScale reloads views_[0].
  views_.push_back(new TrackSelectField("Zoom", &zoom_, session, 0, zoomMaximum, "less", "more"));
  views_.push_back(new TrackSelectField("Detail", &detail_, session, 1, 10, "less", "more"));
  views_.push_back(
      new RadioView("Time Representation", &timeRep_, getStringArrayEnum(representations), true));
  for (ref_ptr<IView> const& v : views_)
    addCell(row_, v);
  pane_ = new WaterfallPane(session, border_);
  if (!pane_->getWindow()) {
    debugLog("WaterfallToolbar: the waterfall's window could not be made");
    // Without a pane the timer is not armed, and the other methods test pane_ before they ask for
    // the drawer.
    pane_ = nullptr;
    return;
  }
  border_->setCenter(pane_);
  arm();
}

WaterfallToolbar::~WaterfallToolbar() {
  // The timer's callback holds a bare this, so the timer is let go before the rest of the panel.
  timer_ = nullptr;
  persistence_ = nullptr;
}

void WaterfallToolbar::arm() {
  // Each firing sets up the next one after its tick has finished, so a slow tick delays the
  // following one instead of overlapping it.
  timer_ = new Timer(100, [this] {
    tick();
    arm();
  });
}

void WaterfallToolbar::tick() {
  // The controls are read before the pane is tested, so their values reach the fields that save
  // writes even when there is no drawer.
  for (ref_ptr<IView> const& v : views_) {
    if (v->isChanged())
      v->store();
  }
  if (!pane_)
    return;
  WaterfallDrawer* d = pane_->drawer();
  // The drawer counts detail the other way round: a control value of 10 becomes 1, and 8 becomes
  // 3.
  if (d->detail() != 11.0 - detail_)
    d->setDetail(11 - int(detail_));
  // The slider position is the kept value; the scale is worked out from it anew at each tick.
  double const scale = scaleOf(zoom_);
  if (d->secondsPerRow() != scale)
    d->setSecondsPerRow(scale);
  if (d->timeRepresentation() != int(timeRep_))
    d->setTimeRepresentation(int(timeRep_));
}

void WaterfallToolbar::setScale(double secondsPerRow) {
  double s = secondsPerRow;
  // Written as a negation so that NaN, which fails every comparison, also becomes 0.01.
  if (!(s >= 0.01))
    s = 0.01;
  if (s > 100)
    s = 100;
  // The scale snaps to a slider step: 2 seconds gives position 575, which stands for about 1.995.
  // The drawer gets that snapped value below, the same one tick computes.
  zoom_ = positionOf(s);
  // A panel whose windows could not be made has neither the control nor the drawer: it keeps
  // the value only.
  if (!views_.empty())
    views_[0]->load();
  if (pane_)
    pane_->drawer()->setSecondsPerRow(scaleOf(zoom_));
}

void WaterfallToolbar::load(OldMessage const& message) {
  // Stored values beyond the controls' ranges (a damaged views file) are brought into them.
  zoom_ = std::min(message.getU32("scale", 0), zoomMaximum);
  uint32_t const detail = message.getU32("detail", 0);
  detail_ = detail > 10 ? 10 : detail;
  timeRep_ = std::min(message.getU32("timeRep", 0), 2u);
  // Only the controls are refreshed here; the drawer takes the loaded values at the next tick.
  for (ref_ptr<IView> const& v : views_)
    v->load();
}

void WaterfallToolbar::save(OldMessage& message) {
  // This is the slider position, not seconds per row, so changing zoomMaximum or the formula in
  // scaleOf would shift saved zooms.
  message.setU32("scale", zoom_);
  message.setU32("detail", detail_);
  message.setU32("timeRep", timeRep_);
}

DensityToolbar::DensityToolbar(Session* session, IBase* parent)
    : session_(session),
      window_(5, 0.0),
      labels_(new ProxyAxisLabelLayout),
      repView_(new RadioView("Time Representation", &timeRep_, getStringArrayEnum(representations), true)) {
  window_[4] = 1;
  // The time control keeps this one proxy for good, which lets exchangeLabels swap the layout
  // behind it.
  labels_->setLayout(new TimeAxisLabelLayout(session));
  timeView_ = new TrackField("Time", &window_, labels_, session);
  border_ = createBorderPane(parent, 0, 0);
  if (!border_) {
    debugLog("DensityToolbar: the panel's window could not be made");
    return;
  }
  persistence_ = createPersistentDependence(border_, this);
  row_ = createFlowPane(border_, 6);
  border_->setTop(row_);
  addCell(row_, timeView_);
  addCell(row_, repView_);
  pane_ = new DensityPane(session, border_);
  if (!pane_->getWindow()) {
    debugLog("DensityToolbar: the density's window could not be made");
    pane_ = nullptr;
    return;
  }
  border_->setCenter(pane_);
  arm();
}

DensityToolbar::~DensityToolbar() {
  timer_ = nullptr;
  persistence_ = nullptr;
}

void DensityToolbar::arm() {
  timer_ = new Timer(100, [this] {
    tick();
    arm();
  });
}

void DensityToolbar::selectTimes(double from, double to) {
  // The drawer follows at the next tick, which compares its view with these two entries.
  window_[2] = from;
  window_[3] = to;
  timeView_->load();
}

void DensityToolbar::exchangeLabels() {
  // Relative labels count from the data's begin or end. shownRep_ starts at 0, matching the layout
  // set in the constructor, so a restored choice is exchanged by the first tick that finds data.
  if (timeRep_ == 1)
    labels_->setLayout(new AbsoluteTimeAxisLabelLayout(window_[0]));
  else if (timeRep_ == 2)
    labels_->setLayout(new AbsoluteTimeAxisLabelLayout(window_[1]));
  else
    labels_->setLayout(new TimeAxisLabelLayout(session_));
  shownRep_ = timeRep_;
}

void DensityToolbar::tick() {
  if (!pane_)
    return;
  DensityDrawer* d = pane_->drawer();
  SpectralDensity* data = d->data();
  if (!data)
    return;
  // The user's selection is taken over first, so that the following logic below works on it and
  // not on an older one.
  if (timeView_->isChanged())
    timeView_->store();
  ChartRange const span = data->getTimeSpan();
  if (span.min == 0 && span.max == 0) {
    window_[0] = window_[1] = window_[2] = window_[3] = 0;
  } else if (span.min != window_[0] || span.max != window_[1]) {
    // With old data 10 to 100, a selection of 40 to 100 and a new end of 105, the selection
    // becomes 45 to 105. One that began at 10 keeps its begin and grows.
    double const oldBegin = window_[0], oldEnd = window_[1];
    // A selection that ended at the newest data keeps ending there; its begin moves along
    // unless it was at the oldest.
    if (std::fabs(window_[3] - oldEnd) <= 1) {
      double const moved = span.max - window_[3];
      window_[3] = span.max;
      if (window_[2] != oldBegin)
        window_[2] += moved;
    }
    window_[0] = span.min;
    window_[1] = span.max;
    // Labels relative to the end need a new zero point whenever the end moves.
    if (timeRep_ == 2)
      labels_->setLayout(new AbsoluteTimeAxisLabelLayout(span.max));
    timeView_->load();
  }
  ChartRange const view = d->view();
  if (view.min != window_[2] || view.max != window_[3])
    d->setView(window_[2], window_[3]);
  if (repView_->isChanged()) {
    repView_->store();
  }
  // Comparing with shownRep_ rather than relying on isChanged also catches a value set by load.
  if (timeRep_ != shownRep_) {
    exchangeLabels();
    timeView_->load();
  }
}

void DensityToolbar::load(OldMessage const& message) {
  timeRep_ = std::min(message.getU32("timeRep", 0), 2u);
  repView_->load();
}

void DensityToolbar::save(OldMessage& message) {
  message.setU32("timeRep", timeRep_);
}
