// WaterfallPane: a waterfall drawer in a child window with a vertical scroll bar through the
// recorded time. It follows the newest data until the user scrolls back, and reports the
// frequency and time under the pointer through its hover event. DensityPane: a density drawer in
// a child window. GUI thread only.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "drawing/chart/DensityDrawer.h"
#include "drawing/chart/WaterfallDrawer.h"
#include "gui/chart/DrawerPanes.h"
#include "gui/control/Control.h"

class WaterfallPane final : public Control {
 public:
  WaterfallPane(Session* session, IBase* parent);

  WindowDrawer<WaterfallDrawer>* drawer() const { return drawer_; }
  // Moves the view by pixel rows within the data: scrolling up stops following, reaching the
  // bottom follows again.
  void scrollBy(int rows);
  // Brings the origin and the scroll bar in line with the data (each paint).
  void update();
  // The value under the pointer changed.
  Dependee* hoverEvent() const { return hover_; }
  WaterfallDrawer::FrequencyTime hovered() const { return hovered_; }
  bool follow() const { return follow_; }
  int32_t maximum() const { return maximum_; }
  int32_t page() const { return page_; }
  int32_t position() const { return position_; }

  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void onDestroy() override { drawer_->window = nullptr; }

 private:
  ~WaterfallPane() override { drawer_->window = nullptr; }
  void pointAt(Point p);
  void onScroll(int code);

  ref_ptr<WindowDrawer<WaterfallDrawer>> drawer_;
  int32_t maximum_ = 0;
  int32_t page_ = 0;
  int32_t position_ = 0;
  bool follow_ = true;
  bool tracking_ = false;
  WaterfallDrawer::FrequencyTime hovered_{0, 0};
  ref_ptr<Dependee> hover_;
};

class DensityPane final : public Control {
 public:
  DensityPane(Session* session, IBase* parent);

  WindowDrawer<DensityDrawer>* drawer() const { return drawer_; }
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void onDestroy() override { drawer_->window = nullptr; }

 private:
  ~DensityPane() override { drawer_->window = nullptr; }

  ref_ptr<WindowDrawer<DensityDrawer>> drawer_;
};
