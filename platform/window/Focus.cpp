// Focus, activation and capture per thread. Activation by a click tells WA_CLICKACTIVE; the
// thread of the window activated last takes the keyboard, the capturing thread the pointer.
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/kernel/Kernel.h"
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"
#include "platform/scroll/ScrollBars.h"
#include "platform/window/Window.h"

namespace platform {

namespace {

// A window going takes its scroll bars' state, and its children's, along.
void forgetScrollBars(Wnd& w) {
  scrollWindowGone(w.handle);
  for (Wnd* c : w.children)
    forgetScrollBars(*c);
}

}  // namespace

void focusLeaving(Wnd& w) {
  forgetScrollBars(w);
  if (!w.queue)
    return;
  ThreadQueue& q = *w.queue;
  // Deactivation first, while the focus is still inside: WM_ACTIVATE's handler may save it.
  if (q.active == w.handle) {
    Wnd* next = w.owner && (w.owner->style & WS_VISIBLE) && !w.owner->destroying ? w.owner : nullptr;
    SetActiveWindow(next ? next->handle : nullptr);
  }
  auto inside = [&](HWND h) { return h && (h == w.handle || IsChild(w.handle, h)); };
  if (inside(q.trackWindow)) {
    q.trackWindow = nullptr;
    q.trackFlags = 0;
  }
  if (inside(q.lastClickWindow))
    q.lastClickWindow = nullptr;
  if (inside(q.focus))
    SetFocus((w.style & WS_CHILD) && w.parent ? w.parent->handle : nullptr);
}

void captureLeaving(Wnd& w) {
  if (!w.queue)
    return;
  HWND capture = w.queue->capture;
  if (capture && (capture == w.handle || IsChild(w.handle, capture)))
    ReleaseCapture();
}

namespace {

// WM_ACTIVATEAPP goes to every top-level window of the thread whose activation comes or goes.
void tellActivateApp(ThreadQueue& q, BOOL active) {
  std::vector<HWND> tops;
  for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (GetWindowThreadProcessId(h, nullptr) == q.threadId)
      tops.push_back(h);
  for (HWND h : tops)
    if (IsWindow(h))
      SendMessageW(h, WM_ACTIVATEAPP, WPARAM(active), 0);
}

// The windows `owner` owns (directly or through others) stand in front of it, in their order
// among themselves, as on Win32: activating the owner brings them along. Raised alone, the
// owner covered its dialogs and tool windows, which the screen still showed on top. Only
// windows of the owner's band (topmost or not) move. The caller holds the globals' mutex.
void keepOwnedAbove(std::vector<Wnd*>& list, Wnd& owner) {
  auto owned = [&](Wnd const* c) {
    if ((c->exStyle & WS_EX_TOPMOST) != (owner.exStyle & WS_EX_TOPMOST))
      return false;
    for (Wnd const* up = c->owner; up; up = up->owner)
      if (up == &owner)
        return true;
    return false;
  };
  std::vector<Wnd*> moved;
  for (Wnd* c : list)
    if (owned(c))
      moved.push_back(c);
  if (moved.empty())
    return;
  std::erase_if(list, owned);
  list.insert(std::find(list.begin(), list.end(), &owner), moved.begin(), moved.end());
}

}  // namespace

}  // namespace platform

using namespace platform;

HWND SetFocus(HWND hwnd) {
  ThreadQueue& q = currentQueue();
  WndPtr w;
  if (hwnd) {
    w = find(hwnd);
    if (!w)
      return nullptr;
    if (w->threadId != currentThreadId() || topLevelOf(*w)->messageOnly) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    Wnd* top = topLevelOf(*w);
    if (q.active != top->handle && isTopLevel(*top)) {
      // Not SetActiveWindow: a hidden window activated for its focus hears its move to the top
      // once.
      activateWindow(top->handle, WORD(WA_ACTIVE));
      if (w->destroyed)
        return nullptr;
    }
  }
  HWND old = q.focus;
  if (old == hwnd)
    return old;
  q.focus = hwnd;
  if (old && IsWindow(old))
    SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && IsWindow(hwnd) && q.focus == hwnd)
    SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  return currentQueue().focus;
}

namespace {

// Set by SetActiveWindow for the activateWindow it calls next, which takes it back at once.
thread_local bool activationAsked = false;

}  // namespace

namespace platform {

HWND activateWindow(HWND hwnd, WORD how, bool tellMove) {
  bool asked = std::exchange(activationAsked, false);
  ThreadQueue& q = currentQueue();
  if (hwnd) {
    WndPtr w = find(hwnd);
    if (!w)
      return nullptr;
    if (w->threadId != currentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);  // only a window of the caller's own queue
      return nullptr;
    }
    hwnd = topLevelOf(*w)->handle;
    if (!isTopLevel(*topLevelOf(*w)))
      return nullptr;  // message-only windows are never active
  }
  HWND old = q.active;
  if (old == hwnd)
    return old;
  q.active = hwnd;
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                 reinterpret_cast<LPARAM>(hwnd));
    if (!hwnd)
      tellActivateApp(q, FALSE);
  }
  if (!hwnd) {
    if (q.focus)
      SetFocus(nullptr);
    return old;
  }
  if (q.active != hwnd || !IsWindow(hwnd))
    return old;
  // The active window comes to the top of the others (its topmost state kept), before the
  // thread hears that it is active. A hidden window is told through a WM_WINDOWPOSCHANGING
  // that neither sizes, moves nor activates it; so is a shown one that SetWindowPos showed again
  // and activates. SetActiveWindow of a hidden window tells the move to the top a second time,
  // as on Win32: with no window active before, first without activation and then as a plain
  // move; taken from another active window, the other way round (it was told in the first order
  // there too, unlike Win32's). A hidden window activated for SetFocus or by the window system
  // hears it once. Nothing on screen changes, so no WM_WINDOWPOSCHANGED.
  if (WndPtr w = findQuiet(hwnd)) {
    bool hidden = !(w->style & WS_VISIBLE);
    int tellings = hidden && asked ? 2 : hidden || tellMove ? 1 : 0;
    constexpr UINT quiet = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE, plain = SWP_NOSIZE | SWP_NOMOVE;
    bool fromAnother = tellings == 2 && old;
    for (UINT flags : {fromAnother ? plain : quiet, fromAnother ? quiet : plain}) {
      if (tellings-- <= 0)
        break;
      WINDOWPOS pos{hwnd,
                    HWND_TOP,
                    w->rect.left,
                    w->rect.top,
                    w->rect.right - w->rect.left,
                    w->rect.bottom - w->rect.top,
                    flags};
      SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
      if (w->destroyed || q.active != hwnd)
        return old;
    }
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    auto& list = w->parent->children;
    std::erase(list, w.get());
    geometryChanged();
    auto it = list.begin();
    if (!(w->exStyle & WS_EX_TOPMOST))
      while (it != list.end() && ((*it)->exStyle & WS_EX_TOPMOST))
        ++it;
    list.insert(it, w.get());
    keepOwnedAbove(list, *w);
  }
  if (!old)
    tellActivateApp(q, TRUE);
  {
    InputState& s = inputState();
    std::lock_guard lock(s.mutex);
    s.foreground = currentQueuePtr();
  }
  if (q.active != hwnd || !IsWindow(hwnd))
    return old;
  SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  return old;
}

}  // namespace platform

HWND SetActiveWindow(HWND hwnd) {
  activationAsked = true;
  return activateWindow(hwnd, WORD(WA_ACTIVE));
}

HWND GetActiveWindow() {
  return currentQueue().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!find(hwnd))
    return FALSE;
  // The desktop in the foreground: the thread's active window is deactivated and none of the
  // thread's windows stays active.
  SetActiveWindow(hwnd == GetDesktopWindow() ? nullptr : hwnd);
  return TRUE;
}

HWND GetForegroundWindow() {
  return currentQueue().active;
}

namespace {

void setCapturingThread(bool holding) {
  InputState& s = inputState();
  std::lock_guard lock(s.mutex);
  if (holding)
    s.capturing = currentQueuePtr();
  else if (s.capturing.lock() == currentQueuePtr())
    s.capturing.reset();
}

}  // namespace

HWND SetCapture(HWND hwnd) {
  if (!hwnd) {
    HWND old = GetCapture();
    ReleaseCapture();
    return old;
  }
  WndPtr w = find(hwnd);
  if (!w)
    return nullptr;
  if (w->threadId != currentThreadId() || w->messageOnly) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  ThreadQueue& q = currentQueue();
  HWND old = q.capture;
  q.capture = hwnd;
  setCapturingThread(true);
  if (old && old != hwnd && IsWindow(old))
    SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

HWND GetCapture() {
  return currentQueue().capture;
}

BOOL ReleaseCapture() {
  ThreadQueue& q = currentQueue();
  HWND old = q.capture;
  q.capture = nullptr;
  setCapturingThread(false);
  if (old && IsWindow(old))
    SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}
