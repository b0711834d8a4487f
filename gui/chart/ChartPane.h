// ChartPane: the window that shows a chart drawer over a time interval. It follows the newest
// values or stays where the user scrolled, drives a horizontal scroll bar over the data's whole
// time span (in whole seconds, 64-bit), scrolls a quarter interval per wheel notch, passes the
// pointer to the drawer and fires its context event on a right click. An interval of 0 or
// DBL_MAX shows everything. GUI thread only.
#pragma once

#include <cfloat>
#include <cstdint>

#include "base/Dependee.h"
#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "drawing/chart/ChartDrawer.h"
#include "gui/control/Control.h"

class ChartPane final : public Control {
 public:
  ChartPane(IBase* parent, ChartDrawer* drawer, Point minimumSize);

  // The interval becomes the whole seconds of x (a negative or not-a-number x: everything);
  // repaints when it changed.
  void setInterval(double seconds);
  void setScrollbarShown(bool on);
  // Brings the drawer's time range and the scroll bar in line with the data (each paint).
  void updateScroll();
  // Moves the shown range by whole seconds within the data; leaving the end stops following,
  // reaching it starts again.
  void scrollBy(int64_t seconds);

  // Fired (no event object) on a right-button release.
  Dependee* contextEvent() const { return context_; }
  // Fired (no event object) after each paint: what outside readers of the pane (the sampler's
  // trace) look at then.
  Dependee* paintedEvent() const { return painted_; }
  ChartDrawer* drawer() const { return drawer_; }
  double interval() const { return interval_; }
  bool follow() const { return follow_; }
  bool scrollbarShown() const { return scrollbarShown_; }
  int64_t total() const { return total_; }
  int64_t page() const { return page_; }
  int64_t position() const { return position_; }

  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  ~ChartPane() override;
  void onDrawerChanged(IEvent*);
  bool showsAll() const { return interval_ == 0 || interval_ == DBL_MAX; }
  // Changes the drawer's fixed time range only when it differs: each change repaints.
  void setTimeRange(double from, double to);
  void onScroll(int code);

  ref_ptr<ChartDrawer> drawer_;
  ref_ptr<Subscription> changed_;
  ref_ptr<Dependee> context_;
  ref_ptr<Dependee> painted_;
  Point minimumSize_;
  bool scrollbarShown_ = true;
  int64_t total_ = 0;
  int64_t page_ = 0;
  int64_t position_ = 0;
  bool follow_ = true;
  double interval_ = DBL_MAX;
};
