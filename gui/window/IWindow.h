// IWindow (interface 1): what the program uses to move, show, scroll, paint and query a native
// window. Window (Window.h) is its one implementation; widgets answer interface 1 with their
// Window. Every operation on a window without a native window does nothing and answers 0,
// false, null, an empty text or an all-zero Rect.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/IBase.h"
#include "gui/Forward.h"
#include "gui/draw/Geometry.h"
#include "platform/Win32.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class IWindow : public IBase {
 public:
  virtual void destroy() = 0;
  virtual HWND getHandle() const = 0;
  virtual LRESULT sendMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual bool postMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  // The toolkit's own handling of a message; true when handled (the result is then set).
  virtual bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  // Default processing through the window's previous procedure.
  virtual bool processDefaultMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  virtual string getClassName() const = 0;
  // The parent (not counted), the first child and the next sibling that are toolkit windows.
  virtual IWindow* getParent() const = 0;
  virtual IWindow* getFirstChild() const = 0;
  // Null at the end or at a sibling that is not a toolkit window, which ends a walk.
  virtual IWindow* getNextSibling() const = 0;
  // Appends the keyboard focus order below this window.
  virtual void collectFocusable(vector<IWindow*>& out) const = 0;
  virtual IDependee* destroyEvent() = 0;
  virtual IDependee* setFocusEvent() = 0;
  virtual IDependee* killFocusEvent() = 0;
  // Fires after the window was shown or hidden in place (its WM_WINDOWPOSCHANGED with
  // SWP_SHOWWINDOW or SWP_HIDEWINDOW), its style already the new one. A window shown or hidden
  // while a window holding it is hidden may not fire: nothing of it can be seen either way.
  virtual IDependee* showEvent() = 0;
  virtual void onChildAdded(IWindow* child) = 0;
  virtual void onChildRemoved(IWindow* child) = 0;
  virtual bool isTopLevel() const = 0;
  // The tooltip window to show at a client point (counted), or null.
  virtual IWindow* getTooltip(Point clientPoint) = 0;
  virtual bool makeDragImage(DragImageDescription* image, Point* hotSpot) = 0;
  virtual void layout() = 0;
  // The size taken when offered this width and height; 0x4000 stands for unbounded.
  virtual Point getPreferredSize(int widthHint, int heightHint) = 0;
  // Keeps the top-level ancestor between its smallest and largest size and on its monitor.
  virtual void fitToScreen() = 0;
  virtual DWORD getStyle() const = 0;
  virtual void setStyle(DWORD style) = 0;
  virtual DWORD getExStyle() const = 0;
  virtual void invalidateRect(Rect const& r, bool erase) = 0;
  virtual void invalidate(bool erase) = 0;
  virtual void update() = 0;
  virtual bool isEnabled() const = 0;
  virtual void enable(bool on) = 0;
  // In the parent's client coordinates for a child window, on the screen for a top-level one.
  virtual Rect getRect() const = 0;
  virtual Rect getClientRect() const = 0;
  // Places the window, through the batch when one is given (Window.cpp says when it is bypassed).
  virtual bool setRect(DeferredPositions* batch, Rect const& r, UINT flags) = 0;
  virtual void setZOrderAfter(IWindow* other) = 0;
  virtual Point clientToWindowSize(Point clientSize) const = 0;
  virtual Point windowToClientSize(Point windowSize) const = 0;
  virtual bool isChild(IWindow* other) const = 0;
  virtual void show(bool on) = 0;
  virtual bool isVisible() const = 0;
  virtual bool hasVisibleStyle() const = 0;
  virtual void setIcon(Icon* icon) = 0;
  // The window's font as a Font that does not delete the handle (new, count 0), or null.
  virtual Font* getFont() const = 0;
  virtual void setFont(Font* font) = 0;
  virtual void setCursor(Icon* cursor) = 0;
  virtual void showCursor(bool on) = 0;
  virtual void setCapture() = 0;
  virtual void releaseCapture() = 0;
  virtual bool hasCapture() const = 0;
  virtual void lockUpdate() = 0;
  virtual void unlockUpdate() = 0;
  virtual string getText() const = 0;
  // Without leading and trailing blanks and tabs.
  virtual string getTrimmedText() const = 0;
  virtual void setText(string const& text) = 0;
  virtual Point clientToScreen(Point p) const = 0;
  virtual Point screenToClient(Point p) const = 0;
  virtual void setFocus() = 0;
  virtual bool hasFocus() const = 0;
  virtual void setTabStop(bool on) = 0;
  virtual int getVScrollPos() const = 0;
  virtual int getVScrollTrackPos() const = 0;
  virtual void setVScrollPos(int pos, bool redraw) = 0;
  virtual void setVScrollTrackPos(int pos, bool redraw) = 0;
  // (-1, -1) with allowHide false keeps the bar, disabled; with allowHide true hides it.
  virtual void setVScrollRange(int min, int max, bool allowHide) = 0;
  virtual void setVScrollPage(unsigned page, bool redraw) = 0;
  virtual int getHScrollPos() const = 0;
  virtual int getHScrollTrackPos() const = 0;
  virtual void setHScrollPos(int pos, bool redraw) = 0;
  virtual void setHScrollTrackPos(int pos, bool redraw) = 0;
  virtual void setHScrollRange(int min, int max, bool allowHide) = 0;
  virtual void setHScrollPage(unsigned page, bool redraw) = 0;
  virtual void scrollVertically(int dy, Rect const* scrollRect, UINT flags) = 0;
};
