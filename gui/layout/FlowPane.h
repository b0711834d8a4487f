// FlowPane: a row of children, each at its minimum width; spare width goes to the children in
// order (the first take what they want of it before later ones) and what is left stays at the
// right end. The row is centred vertically.
#pragma once

#include "gui/layout/Pane.h"
#include "runtime/Vector.h"

class FlowPane : public Pane {
 public:
  explicit FlowPane(int gap) : Pane(true), gap_(gap) {}

  virtual void setMargins(int left, int top, int right, int bottom);
  // Appends a child; windows created inside the pane are not added by themselves.
  virtual void add(IWindow* child);
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;

 private:
  int gap_;
  Rect margins_;
  vector<ref_ptr<IWindow>> children_;
};

// A shown FlowPane inside the parent, or null when its window cannot be made.
[[nodiscard]] FlowPane* createFlowPane(IBase* parent, int gap);

// The next child that takes more than it is offered is told again, as the first of a run is.
void rearmFlowPaneOverflowReportForTesting();
