// Window: the IWindow operations over the native window, the toolkit's own message handling
// (focus and destruction events, control notifications, colours, layout on moves) and default
// processing through the previous procedure.
#include "gui/window/Window.h"

#include "base/Assert.h"
#include "base/Utf.h"
#include "gui/draw/Font.h"
#include "gui/draw/GdiObjects.h"
#include "gui/draw/Icon.h"
#include "gui/window/DeferredPositions.h"
#include "gui/window/LiveWindows.h"
#include "gui/window/ScreenFit.h"
#include "gui/window/WindowEvent.h"
#include "gui/window/WindowEvents.h"
#include "runtime/Ostream.h"

// Turns calls on a Window into Win32 calls on handle_, and questions about the widget into calls
// on handler_. Either pointer may be null, and the methods then do nothing or give an empty
// answer. Messages enter at onMessage, which fires events, asks the handler or goes on to
// processDefaultMsg and so to previousProc_. attach and detach keep handle_ and the native user
// data in step, which is how a control's handle in a message leads back to its Window. WM_DESTROY
// ends the binding: listeners, handler, native window and parent are let go in that order.
Window::Window(IWindowHandler* handler, IWindow* parent)
    : handler_(handler), previousProc_(DefWindowProcW), parent_(parent) {
  liveWindows().insert(this);
  windowBindingsChanged();
}

// A native window still bound here would keep a pointer to freed memory in its user data, hence
// the assertion. Leaving the live set is what makes windowFromHandle refuse a stale pointer.
Window::~Window() {
  HWND handle = handle_;
  ZORV_ASSERT(handle == 0);
  liveWindows().erase(this);
  windowBindingsChanged();
}

void Window::release() {
  if (--count_ != 0)
    return;
  // Inside a dispatch the last release only sets the mark; leaveDispatch does the deleting.
  // Outside one there is no later point to wait for.
  if (dispatchDepth_ > 0)
    deletePending_ = true;
  else
    delete this;
}

// Sends nest, so only the outermost return may delete: a release to 0 at depth 2 leaves the Window
// alive at depth 1 and deletes it at depth 0. count_ is tested again because a reference may have
// been taken since the mark was set. The caller must not touch the Window after this returns.
void Window::leaveDispatch() {
  if (--dispatchDepth_ == 0 && deletePending_ && count_ == 0)
    delete this;
}

void* Window::getInterface(uint32_t id) {
  // The cast fixes which base the untyped pointer refers to; a caller has to cast it back to
  // IWindow and nothing else.
  if (id == iid::window)
    return static_cast<IWindow*>(this);
  return handler_ ? handler_->getInterface(id) : nullptr;
}

void Window::attach(HWND hwnd) {
  if (hwnd == handle_)
    return;
  // The old native window is let go first, while handle_ still names it. A null hwnd therefore
  // amounts to a plain detach.
  detach();
  handle_ = hwnd;
  windowBindingsChanged();
  if (hwnd)
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void Window::detach() {
  if (!handle_)
    return;
  // If someone else has subclassed the window since, its procedure is no longer windowProc.
  // Writing the old procedure back would then cut that later one out of the chain, so both the
  // procedure and the user data stay as they are.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(handle_, GWLP_WNDPROC)) == windowProc) {
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    // A subclassed control gets its own procedure back, so that it still hears the rest of its
    // destruction (WM_NCDESTROY): a control that let go of its record there leaked it.
    if (previousProc_ != DefWindowProcW)
      SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
  }
  handle_ = nullptr;
  windowBindingsChanged();
}

// ---- messages -------------------------------------------------------------------------------

bool Window::fireOnSource(HWND source, uint32_t code, uint32_t subCode, uint32_t controlId, void* data,
                          LRESULT* result) {
  // A null or foreign source gives no target, and *result is then left untouched.
  Window* target = windowFromHandle(source);
  if (!target)
    return false;
  // The event's result starts at 0, so a notification nobody listens to is answered with 0.
  WindowEvent event(target, code, subCode, controlId, data);
  getWindowEvents()->fire(target, code, subCode, &event);
  *result = event.result;
  return true;
}

// True means *result is the final answer; false sends the message on to default processing.
bool Window::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (msg) {
    case WM_DESTROY:
      onDestroyMessage(msg, wParam, lParam, result);
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Listeners hear of the focus change before default processing does. Whatever they put in
      // the event's result is not used.
      WindowEvent event(this, msg, 0);
      getWindowEvents()->fire(this, msg, 0, &event);
      return false;
    }
    case WM_SYSCOLORCHANGE: {
      if (handler_)
        handler_->onSysColorChange();
      // The handler has taken up the new colours by now, so the repaint this asks for uses them.
      // Windows sends this message to top-level windows only, which is why it is passed down by
      // hand below.
      invalidate(true);
      for (IWindow* child = getFirstChild(); child; child = child->getNextSibling())
        if (child->isVisible())
          child->sendMessage(msg, wParam, lParam);
      return true;
    }
    case WM_SHOWWINDOW:
      return false;
    case WM_GETMINMAXINFO: {
      if (!isTopLevel())
        return false;
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      Point smallest = getPreferredSize(0, 0);
      Point largest = getPreferredSize(unboundedSize, unboundedSize);
      // The limit from the largest size is applied last and wins in a conflict. With a system
      // minimum width of 136, a smallest of 300 and a largest of 800, the track width becomes 300;
      // with a largest of 250 it would be 250.
      Point track = Point{info->ptMinTrackSize.x, info->ptMinTrackSize.y}.max(smallest).min(largest);
      info->ptMinTrackSize.x = track.x;
      info->ptMinTrackSize.y = track.y;
      return false;
    }
    case WM_DRAWITEM: {
      // The item record is a pointer, wider than a 32-bit sub code: listeners find it in `data`.
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (item)
        fireOnSource(item->hwndItem, WM_DRAWITEM, 0, 0, item, result);
      return false;
    }
    case WM_WINDOWPOSCHANGED:
      // False must follow: the default procedure is what turns this message into WM_SIZE and
      // WM_MOVE.
      layout();
      return false;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      // The notification code serves as the sub code, so a listener can subscribe to one kind of
      // notification from one control.
      if (!header || !fireOnSource(header->hwndFrom, WM_NOTIFY, header->code, 0, header, result))
        return false;
      // 4 asks for default processing, whose result then stands.
      return *result != 4;
    }
    case WM_COMMAND:
      // A menu's command (lParam 0) and a foreign control's fire nothing and go to default.
      return fireOnSource(reinterpret_cast<HWND>(lParam), WM_COMMAND, HIWORD(wParam), LOWORD(wParam), nullptr,
                          result);
    default:
      return processDefaultMsg(msg, wParam, lParam, result);
  }
}

bool Window::processDefaultMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Once detached there is no window to process for; *result stays as the caller set it.
  if (!handle_)
    return false;
  WNDPROC defProc = previousProc_;
  // If the previous procedure were windowProc itself, the call below would come straight back here
  // without end.
  ZORV_ASSERT(defProc != windowProc);
  *result = CallWindowProcW(defProc, handle_, msg, wParam, lParam);
  // These message numbers are contiguous, one for each kind of control. The default call has
  // already run, so the colours set here override its own in the device context, while the brush
  // it returned stays the result.
  if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) {
    // A toolkit control draws with its own handler's colours, whatever its parent.
    Window* control = windowFromHandle(reinterpret_cast<HWND>(lParam));
    // A control past its WM_DESTROY has no handler and keeps the default colours.
    if (control && control->handler_) {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, control->handler_->getBackgroundColor().colorRef());
      SetTextColor(dc, control->handler_->getTextColor().colorRef());
    }
  }
  return true;
}

void Window::onDestroyMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The record's reference keeps this Window alive to the end, whatever the handler releases.
  WindowEvent event(this, WM_DESTROY, 0);
  // Listeners run first, while the handle, the handler and the parent are all still in place. Only
  // then are the window's registrations dropped.
  getWindowEvents()->fire(this, WM_DESTROY, 0, &event);
  getWindowEvents()->removeWindow(this);
  // Has to come before detach, which clears the handle this call needs.
  processDefaultMsg(msg, wParam, lParam, result);
  if (IWindowHandler* handler = handler_) {
    handler->onDestroy();
    // Cleared before the release below, since that may delete the widget; from here on questions
    // to the handler get the empty answers.
    handler_ = nullptr;
    if (holdsHandler_) {
      // Reset before the release, so that a nested call cannot give the same reference back twice.
      holdsHandler_ = false;
      handler->release();
    }
  }
  // The parent hears of the removal after this, so the child it is handed no longer has a native
  // handle.
  detach();
  // A parent being destroyed itself has already lost its handle and is not told.
  if (parent_ && parent_->getHandle())
    parent_->onChildRemoved(this);
  // Gives up the counted reference, so a destroyed child that someone still holds does not keep
  // its parent alive.
  parent_ = nullptr;
}

// ---- the tree -------------------------------------------------------------------------------

void Window::destroy() {
  // DestroyWindow sends WM_DESTROY before it returns, so the teardown in onDestroyMessage happens
  // inside this call. Windows allows it only on the thread that created the window.
  if (handle_)
    DestroyWindow(handle_);
}

LRESULT Window::sendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return handle_ ? SendMessageW(handle_, msg, wParam, lParam) : 0;
}

bool Window::postMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return handle_ && PostMessageW(handle_, msg, wParam, lParam);
}

string Window::getClassName() const {
  if (!handle_)
    return string();
  // A longer class name is cut to 127 characters plus the terminator.
  char16_t name[128];
  int n = GetClassNameW(handle_, name, 128);
  return n > 0 ? utf16ToUtf8(name, n) : string();
}

// Children come in z-order, topmost first. A native child that is no live Window yields null,
// which a loop over the children takes for the end.
IWindow* Window::getFirstChild() const {
  return handle_ ? windowFromHandle(GetWindow(handle_, GW_CHILD)) : nullptr;
}

IWindow* Window::getNextSibling() const {
  return handle_ ? windowFromHandle(GetWindow(handle_, GW_HWNDNEXT)) : nullptr;
}

// Appends to out, depth first and in z-order. A hidden or disabled window is skipped with
// everything inside it. One with WS_EX_CONTROLPARENT is left out itself, but its children are
// still gathered. WS_TABSTOP is not looked at, so callers that care must test it.
void Window::collectFocusable(vector<IWindow*>& out) const {
  for (IWindow* child = getFirstChild(); child; child = child->getNextSibling()) {
    if (!child->isVisible() || !child->isEnabled())
      continue;
    if (!(child->getExStyle() & WS_EX_CONTROLPARENT))
      out.push_back(child);
    child->collectFocusable(out);
  }
}

IDependee* Window::destroyEvent() {
  return getWindowEvents()->get(this, WM_DESTROY, 0);
}

IDependee* Window::setFocusEvent() {
  return getWindowEvents()->get(this, WM_SETFOCUS, 0);
}

IDependee* Window::killFocusEvent() {
  return getWindowEvents()->get(this, WM_KILLFOCUS, 0);
}

IDependee* Window::showEvent() {
  return getWindowEvents()->get(this, WM_SHOWWINDOW, 0);
}

// True for descendants at any depth, false for the window itself.
bool Window::isChild(IWindow* other) const {
  return handle_ && other && other->getHandle() && IsChild(handle_, other->getHandle());
}

// ---- the handler's answers ------------------------------------------------------------------

void Window::onChildAdded(IWindow* child) {
  if (handler_)
    handler_->onChildAdded(child);
}

void Window::onChildRemoved(IWindow* child) {
  if (handler_)
    handler_->onChildRemoved(child);
}

bool Window::isTopLevel() const {
  return handler_ && handler_->isTopLevel();
}

IWindow* Window::getTooltip(Point clientPoint) {
  return handler_ ? handler_->getTooltip(clientPoint) : nullptr;
}

bool Window::makeDragImage(DragImageDescription* image, Point* hotSpot) {
  return handler_ && handler_->makeDragImage(image, hotSpot);
}

void Window::layout() {
  if (handler_)
    handler_->layout();
}

// The callers here pass hints of 0 for the smallest acceptable size and unboundedSize for the
// largest.
Point Window::getPreferredSize(int widthHint, int heightHint) {
  return handler_ ? handler_->getPreferredSize(widthHint, heightHint) : Point{};
}

// ---- styles, painting, state ----------------------------------------------------------------

LONG_PTR Window::getLong(int index) const {
  return handle_ ? GetWindowLongPtrW(handle_, index) : 0;
}

// Returns the value that was there before.
LONG_PTR Window::setLong(int index, LONG_PTR value) {
  return handle_ ? SetWindowLongPtrW(handle_, index, value) : 0;
}

DWORD Window::getStyle() const {
  return DWORD(getLong(GWL_STYLE));
}

// Windows caches frame data, so a change of border or caption styles shows only after a position
// call with SWP_FRAMECHANGED.
void Window::setStyle(DWORD style) {
  if (handle_)
    SetWindowLongW(handle_, GWL_STYLE, LONG(style));
}

DWORD Window::getExStyle() const {
  return DWORD(getLong(GWL_EXSTYLE));
}

void Window::invalidateRect(Rect const& r, bool erase) {
  if (handle_)
    InvalidateRect(handle_, r.asRECT(), erase);
}

void Window::invalidate(bool erase) {
  if (handle_)
    InvalidateRect(handle_, nullptr, erase);
}

// Paints at once when part of the window is invalid; invalidate alone leaves the painting until
// the message queue is otherwise idle.
void Window::update() {
  if (handle_)
    UpdateWindow(handle_);
}

bool Window::isEnabled() const {
  return handle_ && IsWindowEnabled(handle_);
}

void Window::enable(bool on) {
  if (handle_)
    EnableWindow(handle_, on);
}

void Window::show(bool on) {
  if (handle_)
    ShowWindow(handle_, on ? SW_SHOW : SW_HIDE);
}

// Also false when a window holding this one is hidden; hasVisibleStyle looks at this window's own
// style bit alone.
bool Window::isVisible() const {
  return handle_ && IsWindowVisible(handle_);
}

bool Window::hasVisibleStyle() const {
  return getStyle() & WS_VISIBLE;
}

void Window::setIcon(Icon* icon) {
  if (!handle_)
    return;
  // A null icon removes the one set before. Each size is sent only when it differs from what the
  // window already reports.
  HICON wanted = icon ? icon->getHandle() : nullptr;
  for (WPARAM which : {ICON_SMALL, ICON_BIG})
    if (reinterpret_cast<HICON>(SendMessageW(handle_, WM_GETICON, which, 0)) != wanted)
      SendMessageW(handle_, WM_SETICON, which, reinterpret_cast<LPARAM>(wanted));
}

Font* Window::getFont() const {
  if (!handle_)
    return nullptr;
  auto font = reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0));
  // A control that was never given a font answers null, meaning it draws with the system font.
  return font ? wrapFont(font) : nullptr;
}

// The control keeps the bare font handle without owning it, so the font must outlive its use
// there. FALSE means no repaint; the caller invalidates if one is needed.
void Window::setFont(Font* font) {
  if (handle_)
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->getHandle() : nullptr), FALSE);
}

// Lasts only until the next WM_SETCURSOR picks a cursor again, usually at the next mouse move.
void Window::setCursor(Icon* cursor) {
  if (handle_)
    SetCursor(cursor ? cursor->getHandle() : nullptr);
}

// Windows keeps a display count, not a flag: two calls with false need two with true before the
// cursor is back.
void Window::showCursor(bool on) {
  if (handle_)
    ShowCursor(on);
}

void Window::setCapture() {
  if (handle_)
    SetCapture(handle_);
}

void Window::releaseCapture() {
  if (handle_)
    ReleaseCapture();
}

bool Window::hasCapture() const {
  return handle_ && GetCapture() == handle_;
}

// Only one window at a time can be locked in the whole system, and unlockUpdate names none, so the
// two calls must be paired closely.
void Window::lockUpdate() {
  if (handle_)
    LockWindowUpdate(handle_);
}

void Window::unlockUpdate() {
  if (handle_)
    LockWindowUpdate(nullptr);
}

string Window::getText() const {
  if (!handle_)
    return string();
  int length = GetWindowTextLengthW(handle_);
  if (length <= 0)
    return string();
  // One more than the length, for the terminator. The reported length may exceed the real one, so
  // the count of characters actually copied decides what is converted.
  vector<char16_t> buffer(std::size_t(length) + 1, char16_t(0));
  int n = GetWindowTextW(handle_, buffer.data(), length + 1);
  return utf16ToUtf8(buffer.data(), n);
}

// Strips spaces and tabs only, not line breaks. For " \tab " first stops at 2 and end at 4, giving
// "ab". Text that is all blanks ends with both at its size, giving an empty string.
string Window::getTrimmedText() const {
  string text = getText();
  std::size_t first = 0, end = text.size();
  while (first < end && (text[first] == ' ' || text[first] == '\t'))
    ++first;
  while (end > first && (text[end - 1] == ' ' || text[end - 1] == '\t'))
    --end;
  return text.substr(first, end - first);
}

void Window::setText(string const& text) {
  if (handle_)
    SetWindowTextW(handle_, WString(text).c_str());
}

// Without a native window the point comes back unchanged, as in screenToClient.
Point Window::clientToScreen(Point p) const {
  POINT q{p.x, p.y};
  if (handle_)
    ClientToScreen(handle_, &q);
  return Point{q.x, q.y};
}

Point Window::screenToClient(Point p) const {
  POINT q{p.x, p.y};
  if (handle_)
    ScreenToClient(handle_, &q);
  return Point{q.x, q.y};
}

void Window::setFocus() {
  if (handle_)
    SetFocus(handle_);
}

bool Window::hasFocus() const {
  return handle_ && GetFocus() == handle_;
}

void Window::setTabStop(bool on) {
  DWORD style = getStyle();
  setStyle(on ? style | WS_TABSTOP : style & ~DWORD(WS_TABSTOP));
}

// ---- geometry -------------------------------------------------------------------------------

Rect Window::getRect() const {
  Rect r;
  if (!handle_)
    return r;
  GetWindowRect(handle_, r.asRECT());
  // A child's place is given in its parent's client coordinates, the same ones SetWindowPos takes
  // for it. A corner at screen (110, 240) under a client area starting at (100, 200) becomes (10,
  // 40), with the size kept. A top-level window stays in screen coordinates even when it has a
  // parent.
  if (parent_ && parent_->getHandle() && !isTopLevel()) {
    POINT corner{r.left, r.top};
    ScreenToClient(parent_->getHandle(), &corner);
    r = Rect(Point{corner.x, corner.y}, r.size());
  }
  return r;
}

Rect Window::getClientRect() const {
  Rect r;
  if (handle_)
    GetClientRect(handle_, r.asRECT());
  return r;
}

bool Window::setRect(DeferredPositions* batch, Rect const& r, UINT flags) {
  if (!handle_)
    return false;
  Rect now = getRect();
  // A move alone sends no size change, but the children may still need placing.
  if (r.size() == now.size())
    layout();
  // The handler may do the placing itself; true from it ends the call before any native move.
  if (handler_ && handler_->onSetRect(batch, r, flags))
    return true;
  // A child already where it is asked to go is left alone: every layout pass places all its
  // children again, and sending each through the window system made a pass over a long form
  // cost a hundred times its size questions. Not while a move of it waits in a batch, which
  // would otherwise take it elsewhere afterwards.
  if (r == now && !(flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) && !isTopLevel() &&
      !(deferredIn_ && isPendingBatch(deferredIn_)))
    return true;
  // Showing and hiding bypass the batch and take effect at once through SetWindowPos below.
  if (batch && batch->getHandle() && !(flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) {
    deferredIn_ = batch->getHandle();
    HDWP next = DeferWindowPos(batch->getHandle(), handle_, nullptr, r.left, r.top, r.width(), r.height(),
                               flags | SWP_NOZORDER);
    if (!next)
      cout << "ERROR: DeferWindowPos failed" << endl;
    // A failed batch is gone: the remaining windows of the layout then move at once.
    batch->setHandle(next);
    return next != nullptr;
  }
  return SetWindowPos(handle_, nullptr, r.left, r.top, r.width(), r.height(), flags | SWP_NOZORDER);
}

// A null other puts the window at the top of the z-order, since a null insert-after handle is
// HWND_TOP.
void Window::setZOrderAfter(IWindow* other) {
  if (handle_)
    SetWindowPos(handle_, other ? other->getHandle() : nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOSENDCHANGING);
}

Point Window::clientToWindowSize(Point clientSize) const {
  if (!handle_)
    return Point{};
  // Negative sizes count as 0, and the upper bound leaves room for the frame to be added without
  // overflow.
  auto clamp = [](int v) { return v < 0 ? 0 : v > unboundedSize ? unboundedSize : v; };
  RECT r{0, 0, clamp(clientSize.x), clamp(clientSize.y)};
  DWORD style = getStyle();
  WNDCLASSW cls{};
  char16_t name[128];
  // Only a menu named by the window class is counted; one attached to the single window later is
  // not.
  bool hasMenu =
      GetClassNameW(handle_, name, 128) > 0 &&
      GetClassInfoW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(handle_, GWLP_HINSTANCE)), name, &cls) &&
      cls.lpszMenuName;
  // Grows the rectangle outward, so left and top turn negative and the size is a difference. With
  // a frame of 8 at the sides and bottom and 31 on top, a 100 by 50 client area becomes (-8, -31,
  // 108, 58), that is 116 by 89.
  AdjustWindowRectEx(&r, style, hasMenu, getExStyle());
  Point size{r.right - r.left, r.bottom - r.top};
  // AdjustWindowRectEx leaves scroll bars out of its sum, so they are added by hand.
  if (style & WS_VSCROLL)
    size.x += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL)
    size.y += GetSystemMetrics(SM_CYHSCROLL);
  return size.min(Point{unboundedSize, unboundedSize});
}

Point Window::windowToClientSize(Point windowSize) const {
  // The window size for an empty client area is the frame alone. With a 16 by 39 frame, a 116 by
  // 89 window has a 100 by 50 client area, and a window 10 wide gives 0 instead of -6.
  Point frame = clientToWindowSize(Point{});
  return Point{windowSize.x - frame.x, windowSize.y - frame.y}.max(0, 0);
}

void Window::fitToScreen() {
  if (!handle_)
    return;
  IWindow* top = this;
  // The walk ends at the first top-level window, or at one without a parent.
  while (!top->isTopLevel() && top->getParent())
    top = top->getParent();
  Rect now = top->getRect();
  Point size =
      now.size().max(top->getPreferredSize(0, 0)).min(top->getPreferredSize(unboundedSize, unboundedSize));
  Rect r(now.topLeft(), size);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // A maximized window normally reaches past the monitor's edges by its frame, so it is not
  // clamped.
  if (!(GetWindowPlacement(top->getHandle(), &placement) && placement.showCmd == SW_SHOWMAXIMIZED))
    clampToMonitor(r, 0);
  top->setRect(nullptr, r, SWP_NOACTIVATE);
}

// ---- scrolling ------------------------------------------------------------------------------

void Window::setScrollInfo(int bar, UINT mask, int min, int max, unsigned page, int pos, bool redraw) {
  if (!handle_)
    return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // Windows reads only the fields named by the mask, so callers pass 0 for the others.
  info.fMask = mask;
  info.nMin = min;
  info.nMax = max;
  info.nPage = page;
  info.nPos = pos;
  info.nTrackPos = pos;
  SetScrollInfo(handle_, bar, &info, redraw);
}

// The scroll messages carry a thumb position of just 16 bits; this one has the full 32 while the
// thumb is dragged.
int Window::getScrollTrackPos(int bar) const {
  if (!handle_)
    return 0;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_TRACKPOS;
  return GetScrollInfo(handle_, bar, &info) ? info.nTrackPos : 0;
}

int Window::getVScrollPos() const {
  return handle_ ? GetScrollPos(handle_, SB_VERT) : 0;
}

int Window::getVScrollTrackPos() const {
  return getScrollTrackPos(SB_VERT);
}

void Window::setVScrollPos(int pos, bool redraw) {
  if (handle_)
    SetScrollPos(handle_, SB_VERT, pos, redraw);
}

void Window::setVScrollTrackPos(int pos, bool redraw) {
  setScrollInfo(SB_VERT, SIF_TRACKPOS, 0, 0, 0, pos, redraw);
}

void Window::setVScrollRange(int min, int max, bool allowHide) {
  UINT mask = SIF_RANGE;
  // A range with nothing to scroll normally makes Windows hide the bar. For the range -1 to -1
  // this flag keeps it on show, disabled, unless hiding is allowed; other ranges go without the
  // flag.
  if (!allowHide && min == -1 && max == -1)
    mask |= SIF_DISABLENOSCROLL;
  setScrollInfo(SB_VERT, mask, min, max, 0, 0, true);
}

// A page that covers the whole range disables the bar and does not hide it. The page also limits
// the position: with a range of 0 to 99 and a page of 20, the last reachable position is 80.
void Window::setVScrollPage(unsigned page, bool redraw) {
  setScrollInfo(SB_VERT, SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, page, 0, redraw);
}

int Window::getHScrollPos() const {
  return handle_ ? GetScrollPos(handle_, SB_HORZ) : 0;
}

int Window::getHScrollTrackPos() const {
  return getScrollTrackPos(SB_HORZ);
}

void Window::setHScrollPos(int pos, bool redraw) {
  if (handle_)
    SetScrollPos(handle_, SB_HORZ, pos, redraw);
}

void Window::setHScrollTrackPos(int pos, bool redraw) {
  setScrollInfo(SB_HORZ, SIF_TRACKPOS, 0, 0, 0, pos, redraw);
}

void Window::setHScrollRange(int min, int max, bool allowHide) {
  UINT mask = SIF_RANGE;
  if (!allowHide && min == -1 && max == -1)
    mask |= SIF_DISABLENOSCROLL;
  setScrollInfo(SB_HORZ, mask, min, max, 0, 0, true);
}

void Window::setHScrollPage(unsigned page, bool redraw) {
  setScrollInfo(SB_HORZ, SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, page, 0, redraw);
}

// A positive dy moves the contents down. A null scrollRect means the whole client area. Whether
// the uncovered strip is invalidated depends on the flags, such as SW_INVALIDATE.
void Window::scrollVertically(int dy, Rect const* scrollRect, UINT flags) {
  if (handle_)
    ScrollWindowEx(handle_, 0, dy, scrollRect ? scrollRect->asRECT() : nullptr, nullptr, nullptr, nullptr,
                   flags);
}
