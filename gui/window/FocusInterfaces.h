// The interfaces through which widgets take part in keyboard navigation, answered by
// getInterface: the dialog's default and cancel buttons, tab switching, and widgets that move
// the focus among parts of their own.
#pragma once

#include "base/IBase.h"
#include "gui/draw/Geometry.h"

// Interface 22: a widget that holds the dialog's default and cancel buttons (the toolbar).
class IDialogButtons : public IBase {
 public:
  static constexpr uint32_t id = iid::toolbarPart1;
  virtual bool hasDefault() = 0;
  virtual bool hasCancel() = 0;
  virtual void pressDefault() = 0;
  virtual void pressCancel() = 0;
};

// Interface 23: a widget with tabs that Ctrl+Tab switches.
class ITabCycle : public IBase {
 public:
  static constexpr uint32_t id = iid::tabPart;
  virtual void nextTab(bool forward) = 0;
};

// Interface 24: a widget that moves the focus among its own parts before the dialog moves on.
class IFocusDelegate : public IBase {
 public:
  static constexpr uint32_t id = iid::toolbarPart2;
  // True when the focus moved inside the widget.
  virtual bool moveFocus(bool forward) = 0;
};

// Interface 30: a window that scrolls what it holds; the focus moved by the keyboard into a
// part out of view asks it to scroll that part into view.
class IScrollArea : public IBase {
 public:
  // The next id after those of base/IBase.h.
  static constexpr uint32_t id = 30;
  // The rectangle in screen coordinates.
  virtual void showArea(Rect const& screenRect) = 0;
};
