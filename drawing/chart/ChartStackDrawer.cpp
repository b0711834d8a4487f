// ChartStackDrawer: children, forwarding, unions and the stacked drawing.
#include "drawing/chart/ChartStackDrawer.h"

#include <cmath>

// Lays its children out as equal bands from top to bottom, in the order they were added, and
// passes for a single drawer. Settings go out to each child and data ranges are merged over them,
// while the fixed and shown ranges, the legend position and the plot rectangle are the first
// child's. The children share the one listener made here, so a change in one of them fires the
// stack's own change.
ChartStackDrawer::ChartStackDrawer(Session* session)
    : ChartDrawer(session), listener_(makeListener(this, &ChartStackDrawer::onChildChanged)) {}

ChartStackDrawer::~ChartStackDrawer() {
  children_.clear();
}

void ChartStackDrawer::add(ChartDrawer* child) {
  Child& c = children_.emplace_back();
  c.drawer = child;
  c.subscription = subscribe(child->changedEvent(), listener_);
}

// Erasing the entry releases the drawer and its subscription together; only the first match goes,
// so a child added twice stays once.
void ChartStackDrawer::remove(ChartDrawer* child) {
  for (unsigned i = 0; i < children_.size(); ++i) {
    if (children_[i].drawer.get() == child) {
      children_.erase(children_.begin() + i);
      return;
    }
  }
}

void ChartStackDrawer::draw(cairo_t* cr, Point size) {
  if (children_.empty()) {
    setChartColor(cr, look().background);
    cairo_paint(cr);
    return;
  }
  // Whole pixels: a height of 100 with 3 children gives 33 each and leaves the last pixel row out.
  int const share = size.y / int(children_.size());
  for (Child const& c : children_) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, size.x, share);
    cairo_clip(cr);
    c.drawer->draw(cr, Point{size.x, share});
    cairo_restore(cr);
    // Must follow the restore, which would undo it; the shifts add up, so with a share of 33 the
    // third child starts at 66.
    cairo_translate(cr, 0, share);
  }
}

void ChartStackDrawer::setLegendPosition(int position) {
  for (Child const& c : children_)
    c.drawer->setLegendPosition(position);
}

void ChartStackDrawer::setTimeRange(double from, double to) {
  for (Child const& c : children_)
    c.drawer->setTimeRange(from, to);
}

void ChartStackDrawer::setValueRange(double min, double max) {
  for (Child const& c : children_)
    c.drawer->setValueRange(min, max);
}

ChartRange ChartStackDrawer::getDataTimeSpan() {
  ChartRange span{DBL_MAX, -DBL_MAX};
  for (Child const& c : children_) {
    ChartRange r = c.drawer->getDataTimeSpan();
    if (r.isNone() || r.min > r.max)
      continue;
    span.min = std::fmin(span.min, r.min);
    span.max = std::fmax(span.max, r.max);
  }
  // Without a usable child this is still the reversed start range, min above max, which an
  // enclosing stack skips by the test above.
  return span;
}

ChartRange ChartStackDrawer::getDataValueRange(double from, double to) {
  ChartRange range{DBL_MAX, -DBL_MAX};
  bool any = false;
  for (Child const& c : children_) {
    ChartRange r = c.drawer->getDataValueRange(from, to);
    if (r.isNone())
      continue;
    any = true;
    range.min = std::fmin(range.min, r.min);
    range.max = std::fmax(range.max, r.max);
  }
  return any ? range : noChartRange;
}

int ChartStackDrawer::getLegendPosition() {
  return children_.empty() ? 0 : children_[0].drawer->getLegendPosition();
}

ChartRange ChartStackDrawer::getFixedTimeRange() {
  return children_.empty() ? noChartRange : children_[0].drawer->getFixedTimeRange();
}

ChartRange ChartStackDrawer::getFixedValueRange() {
  return children_.empty() ? noChartRange : children_[0].drawer->getFixedValueRange();
}

ChartRange ChartStackDrawer::getShownTimeRange() {
  return children_.empty() ? noChartRange : children_[0].drawer->getShownTimeRange();
}

ChartRange ChartStackDrawer::getShownValueRange() {
  return children_.empty() ? noChartRange : children_[0].drawer->getShownValueRange();
}

// Fits the stack's own coordinates unshifted, because the first band starts at the origin.
Rect ChartStackDrawer::getPlotRect() {
  return children_.empty() ? Rect() : children_[0].drawer->getPlotRect();
}
