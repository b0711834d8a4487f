// GridPane: equal cells filled row by row, left to right. Every window created inside the pane
// becomes a cell when it is created (so it must not be added again); a destroyed child leaves.
// A child gets its cell's size, at most its own maximum, at the cell's top-left corner.
#pragma once

#include "gui/layout/Pane.h"
#include "runtime/Vector.h"

class GridPane : public Pane {
 public:
  GridPane(int horizontalGap, int verticalGap) : Pane(true), hGap_(horizontalGap), vGap_(verticalGap) {}

  // Fewer than one column means one.
  virtual void setColumns(int columns);
  // Moves the child's window (interface 1) to min(index, count); nothing without a window.
  virtual void insert(IBase* child, unsigned index);
  virtual void add(IWindow* child);
  // Erases the first entry of the window.
  virtual void remove(IWindow* child);
  void onChildAdded(IWindow* child) override { add(child); }
  void onChildRemoved(IWindow* child) override { remove(child); }
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;

 private:
  int rows() const;

  int hGap_;
  int vGap_;
  int columns_ = 1;
  vector<ref_ptr<IWindow>> children_;
};

[[nodiscard]] GridPane* createGridPane(IBase* parent, int horizontalGap, int verticalGap);
