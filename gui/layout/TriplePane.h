// TriplePane: left, middle and right. The first three windows created inside the pane take the
// places in that order (later ones are ignored); a destroyed child frees its place. The middle
// keeps its minimum size, the sides share the rest, the left one taking the odd pixel.
#pragma once

#include "gui/layout/Pane.h"

class TriplePane : public Pane {
 public:
  explicit TriplePane(int gap) : Pane(true), gap_(gap) {}

  void onChildAdded(IWindow* child) override;
  void onChildRemoved(IWindow* child) override;
  // Runs while the left or the right child exists.
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;

 private:
  int gap_;
  int created_ = 0;
  ref_ptr<IWindow> left_, middle_, right_;
};

[[nodiscard]] TriplePane* createTriplePane(IBase* parent, int gap);
