// Window: the object that owns one native window and implements IWindow over it. Its widget is
// its IWindowHandler; all toolkit windows share one procedure, windowProc (WindowProc.h).
//
// Ownership: the widget holds a counted reference to its Window; the Window holds one reference
// to the widget from creation until WM_DESTROY. The cycle is broken only by destroying the
// native window (destroy(), the parent's destruction, or closing a top-level window). A Window
// outliving its native window is detached, and every operation on it is harmless.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "gui/window/IWindow.h"
#include "gui/window/IWindowHandler.h"
#include "runtime/Vector.h"

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

class Window : public IWindow {
 public:
  // Joins the set of live Windows; not yet attached to a native window.
  Window(IWindowHandler* handler, IWindow* parent);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void addRef() final { ++count_; }
  // The release that leaves no reference deletes the Window, or, while a message of the Window is
  // being dispatched, when that dispatch returns (so a widget released inside its own message
  // handling never leaves the procedure running on a deleted Window).
  void release() final;
  // Interface 1 is the Window itself; other ids are asked of the handler.
  void* getInterface(uint32_t id) override;

  void destroy() override;
  HWND getHandle() const override { return handle_; }
  LRESULT sendMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool postMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool processDefaultMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  string getClassName() const override;
  IWindow* getParent() const override { return parent_; }
  IWindow* getFirstChild() const override;
  IWindow* getNextSibling() const override;
  void collectFocusable(vector<IWindow*>& out) const override;
  IDependee* destroyEvent() override;
  IDependee* setFocusEvent() override;
  IDependee* killFocusEvent() override;
  IDependee* showEvent() override;
  void onChildAdded(IWindow* child) override;
  void onChildRemoved(IWindow* child) override;
  bool isTopLevel() const override;
  IWindow* getTooltip(Point clientPoint) override;
  bool makeDragImage(DragImageDescription* image, Point* hotSpot) override;
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  void fitToScreen() override;
  DWORD getStyle() const override;
  void setStyle(DWORD style) override;
  DWORD getExStyle() const override;
  void invalidateRect(Rect const& r, bool erase) override;
  void invalidate(bool erase) override;
  void update() override;
  bool isEnabled() const override;
  void enable(bool on) override;
  Rect getRect() const override;
  Rect getClientRect() const override;
  bool setRect(DeferredPositions* batch, Rect const& r, UINT flags) override;
  void setZOrderAfter(IWindow* other) override;
  Point clientToWindowSize(Point clientSize) const override;
  Point windowToClientSize(Point windowSize) const override;
  bool isChild(IWindow* other) const override;
  void show(bool on) override;
  bool isVisible() const override;
  bool hasVisibleStyle() const override;
  void setIcon(Icon* icon) override;
  Font* getFont() const override;
  void setFont(Font* font) override;
  void setCursor(Icon* cursor) override;
  void showCursor(bool on) override;
  void setCapture() override;
  void releaseCapture() override;
  bool hasCapture() const override;
  void lockUpdate() override;
  void unlockUpdate() override;
  string getText() const override;
  string getTrimmedText() const override;
  void setText(string const& text) override;
  Point clientToScreen(Point p) const override;
  Point screenToClient(Point p) const override;
  void setFocus() override;
  bool hasFocus() const override;
  void setTabStop(bool on) override;
  int getVScrollPos() const override;
  int getVScrollTrackPos() const override;
  void setVScrollPos(int pos, bool redraw) override;
  void setVScrollTrackPos(int pos, bool redraw) override;
  void setVScrollRange(int min, int max, bool allowHide) override;
  void setVScrollPage(unsigned page, bool redraw) override;
  int getHScrollPos() const override;
  int getHScrollTrackPos() const override;
  void setHScrollPos(int pos, bool redraw) override;
  void setHScrollTrackPos(int pos, bool redraw) override;
  void setHScrollRange(int min, int max, bool allowHide) override;
  void setHScrollPage(unsigned page, bool redraw) override;
  void scrollVertically(int dy, Rect const* scrollRect, UINT flags) override;

  // Window longs (GWL_STYLE, GWLP_USERDATA, ...); 0 without a native window.
  LONG_PTR getLong(int index) const;
  LONG_PTR setLong(int index, LONG_PTR value);

  // Binds the Window to a native window and stores it in its GWLP_USERDATA; the same handle
  // again does nothing.
  void attach(HWND hwnd);
  // Forgets the native window; its user data is cleared while windowProc is its procedure.
  void detach();

  IWindowHandler* getHandler() const { return handler_; }

 protected:
  // Leaves the set of live Windows; the native window must be gone (asserted).
  ~Window() override;

 private:
  friend class WindowEvents;
  friend LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  friend Window* createWindow(IBase* parent, IWindowHandler* handler, string const& className,
                              string const& text, DWORD style, DWORD exStyle);

  struct EventSlot {
    uint32_t code;
    uint32_t subCode;
    ref_ptr<Dependee> dependee;
  };

  void onDestroyMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A control's notification turned into an event on the control's own Window; false when the
  // source is not a toolkit window.
  bool fireOnSource(HWND source, uint32_t code, uint32_t subCode, uint32_t controlId, void* data,
                    LRESULT* result);
  void setScrollInfo(int bar, UINT mask, int min, int max, unsigned page, int pos, bool redraw);
  int getScrollTrackPos(int bar) const;
  // The end of a dispatch of this Window's message; deletes a Window released meanwhile.
  void leaveDispatch();

  int32_t count_ = 0;
  IWindowHandler* handler_;
  HWND handle_ = nullptr;
  WNDPROC previousProc_;
  ref_ptr<IWindow> parent_;
  // The handler's reference is taken once the native window exists and given back in WM_DESTROY.
  bool holdsHandler_ = false;
  // Messages of this Window being dispatched (sends nest); a release to 0 meanwhile is deferred.
  int dispatchDepth_ = 0;
  bool deletePending_ = false;
  // The batch this window's last deferred move went into: while that batch is open, the place
  // the window system reports is not the one the window is going to.
  HDWP deferredIn_ = nullptr;
  // This window's keys of the WindowEvents registry.
  vector<EventSlot> events_;
  // Counts additions to and clearings of events_, so that a firing knows whether the keys it
  // found before calling listeners still stand.
  uint32_t eventsChanges_ = 0;
};

// The Window stored in the handle's user data, when it is a live Window; else null (a null, stale
// or foreign user data included).
Window* windowFromHandle(HWND hwnd);
