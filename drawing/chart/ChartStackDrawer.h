// ChartStackDrawer: several chart drawers one above the other, each the same share of the
// height; the ranges and the legend position set on the stack reach every child.
#pragma once

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "drawing/chart/ChartDrawer.h"

class ChartStackDrawer : public ChartDrawer {
 public:
  explicit ChartStackDrawer(Session* session);

  // Appends the child and follows its changes.
  void add(ChartDrawer* child);
  // Takes the child away (nothing when it is not there).
  void remove(ChartDrawer* child);
  unsigned count() const { return children_.size(); }
  ChartDrawer* child(unsigned i) const { return children_[i].drawer; }

  void draw(cairo_t* cr, Point size) override;

  // Forwarded to every child.
  void setLegendPosition(int position) override;
  void setTimeRange(double from, double to) override;
  void setValueRange(double min, double max) override;
  // The union over the children.
  ChartRange getDataTimeSpan() override;
  ChartRange getDataValueRange(double from, double to) override;
  // The first child's answers (0, no range, an empty rectangle without children).
  int getLegendPosition() override;
  ChartRange getFixedTimeRange() override;
  ChartRange getFixedValueRange() override;
  ChartRange getShownTimeRange() override;
  ChartRange getShownValueRange() override;
  Rect getPlotRect() override;
  // Nothing.
  void setCursor(int, int) override {}

 protected:
  ~ChartStackDrawer() override;

 private:
  struct Child {
    ref_ptr<ChartDrawer> drawer;
    ref_ptr<Subscription> subscription;
  };
  void onChildChanged(IEvent*) { fireChanged(); }

  ref_ptr<MemberListener<ChartStackDrawer>> listener_;
  vector<Child> children_;
};
