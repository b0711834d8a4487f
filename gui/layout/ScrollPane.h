// ScrollPane: a pane holding one child (the first window made inside it) at the child's
// preferred height, scrolled vertically when the pane is lower than that. Its minimum height is
// small, so a window of many rows (a settings page) opens inside the screen and scrolls instead
// of running past the screen's edge. It passes the focus on and forwards label alignment.
#pragma once

#include "gui/layout/ILabelAlign.h"
#include "gui/layout/Pane.h"
#include "gui/window/FocusInterfaces.h"

class ScrollPane : public Pane, public ILabelAlign, public IScrollArea {
 public:
  // The least height the pane asks for when its child is taller.
  static constexpr int minimumHeight = 120;
  // Pixels a scroll-bar arrow or a wheel notch moves.
  static constexpr int lineStep = 24;

  ScrollPane() : Pane(true) {}

  void addRef() override { Pane::addRef(); }
  void release() override { Pane::release(); }
  void* getInterface(uint32_t id) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void onChildAdded(IWindow* child) override;
  void onChildRemoved(IWindow* child) override;
  int getLabelWidth() override;
  void setLabelWidth(int width) override;
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;

  // The distance the child is scrolled up by, and moving it (held within the range).
  int scrollPosition() const { return position_; }
  void scrollTo(int position);
  // The child's height in the last layout.
  int contentHeight() const { return contentHeight_; }
  // Scrolls so that the rectangle (in screen coordinates) of a window inside the child shows.
  void showArea(Rect const& screenRect) override;

 private:
  int visibleHeight() const;

  // Not counted: the child belongs to the window tree and leaves through onChildRemoved.
  IWindow* content_ = nullptr;
  int position_ = 0;
  int contentHeight_ = 0;
};

[[nodiscard]] ScrollPane* createScrollPane(IBase* parent);
