// IWindowHandler: what a widget answers for its Window (layout, preferred size, colours,
// messages, tooltips). Every widget implements it beside its own interfaces; the defaults here
// serve every widget that does not override an operation, except getPreferredSize, which every
// widget answers.
#pragma once

#include "base/IBase.h"
#include "gui/Forward.h"
#include "gui/draw/Geometry.h"
#include "platform/Win32.h"

class IWindowHandler : public IBase {
 public:
  // The native window is being destroyed; the Window lets go of the widget right after.
  virtual void onDestroy() {}
  // Asked first for every message of the window; true when handled (result set).
  virtual bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) { return false; }
  virtual void onChildAdded(IWindow* child) {}
  virtual void onChildRemoved(IWindow* child) {}
  virtual bool isTopLevel() const { return false; }
  // Places the children in the client area.
  virtual void layout() {}
  // True when the widget has placed its window itself.
  virtual bool onSetRect(DeferredPositions* batch, Rect const& r, UINT flags) { return false; }
  // The tooltip window to show at a client point (counted), or null.
  virtual IWindow* getTooltip(Point clientPoint) { return nullptr; }
  virtual bool makeDragImage(DragImageDescription* image, Point* hotSpot) { return false; }
  virtual void onSysColorChange() {}
  // Offered (0, 0) the smallest size, offered (0x4000, 0x4000) the largest; (-1, -1) asks for
  // the initial size of a new top-level window.
  virtual Point getPreferredSize(int widthHint, int heightHint) = 0;
  virtual Color getBackgroundColor() const { return Color(COLOR_BTNFACE); }
  virtual Color getTextColor() const { return Color(COLOR_BTNTEXT); }
};

// The size that stands for "unbounded" throughout the toolkit.
inline constexpr int unboundedSize = 0x4000;
