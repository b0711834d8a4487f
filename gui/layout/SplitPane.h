// SplitPane: two child windows side by side or one above the other, with a 3-pixel divider the
// user drags with the left button between 5 and 95 percent of the pane. The first two windows
// created inside the pane are its children; a third is never placed. The ratio and both
// children's states are saved with the pane.
#pragma once

#include "gui/layout/Pane.h"
#include "gui/window/Persistent.h"

class SplitPane : public Pane, public IPersistent {
 public:
  SplitPane() : Pane(true) {}

  void setLocked(bool locked) { locked_ = locked; }
  // Stored only: the next layout places the children.
  void setSplit(bool sideBySide, double ratio);
  double ratio() const { return ratio_; }

  void onChildAdded(IWindow* child) override;
  void onChildRemoved(IWindow* child) override;
  // Runs only while both children exist.
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // "split" in 1/100000 of the pane, and "child1-settings", "child2-settings".
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  // The divider's 3 pixels at the split coordinate s: s - 2 to s.
  Rect dividerRect() const;

  void keepRegistration(PersistentDependence* registration) { registration_ = registration; }

 private:
  int splitAt() const;
  void setSizeCursor();

  bool locked_ = false;
  bool sideBySide_ = false;
  double ratio_ = 0.5;
  bool dragging_ = false;
  ref_ptr<IWindow> child1_, child2_;
  ref_ptr<PersistentDependence> registration_;
};

[[nodiscard]] SplitPane* createSplitPane(IBase* parent);
