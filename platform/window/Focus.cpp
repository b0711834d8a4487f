// Focus, activation and capture per thread, key state as of the last message taken, and the
// pointer position.
#include <array>

#include "platform/kernel/Kernel.h"
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"

namespace platform {

InputState& inputState() {
  static InputState* state = new InputState;
  return *state;
}

void focusLeaving(Wnd& w) {
  if (!w.queue)
    return;
  ThreadQueue& q = *w.queue;
  auto inside = [&](HWND h) { return h && (h == w.handle || IsChild(w.handle, h)); };
  if (inside(q.focus))
    SetFocus((w.style & WS_CHILD) && w.parent ? w.parent->handle : nullptr);
  if (inside(q.capture))
    ReleaseCapture();
  if (q.active == w.handle) {
    Wnd* next = w.owner && (w.owner->style & WS_VISIBLE) && !w.owner->destroying ? w.owner : nullptr;
    SetActiveWindow(next ? next->handle : nullptr);
  }
}

}  // namespace platform

using namespace platform;

HWND SetFocus(HWND hwnd) {
  ThreadQueue& q = currentQueue();
  WndPtr w;
  if (hwnd) {
    w = find(hwnd);
    if (!w)
      return nullptr;
    if (w->threadId != currentThreadId() || w->messageOnly) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    Wnd* top = topLevelOf(*w);
    if (q.active != top->handle && isTopLevel(*top)) {
      SetActiveWindow(top->handle);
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

HWND SetActiveWindow(HWND hwnd) {
  ThreadQueue& q = currentQueue();
  if (hwnd) {
    WndPtr w = find(hwnd);
    if (!w)
      return nullptr;
    hwnd = topLevelOf(*w)->handle;
    if (!isTopLevel(*topLevelOf(*w)))
      return nullptr;  // message-only windows are never active
  }
  HWND old = q.active;
  if (old == hwnd)
    return old;
  q.active = hwnd;
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                 reinterpret_cast<LPARAM>(hwnd));
    if (!hwnd)
      SendMessageW(old, WM_ACTIVATEAPP, FALSE, 0);
  }
  if (!hwnd) {
    if (q.focus)
      SetFocus(nullptr);
    return old;
  }
  if (q.active != hwnd || !IsWindow(hwnd))
    return old;
  if (!old)
    SendMessageW(hwnd, WM_ACTIVATEAPP, TRUE, 0);
  // The active window comes to the top of the others (its topmost state kept).
  if (WndPtr w = findQuiet(hwnd)) {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    auto& list = w->parent->children;
    std::erase(list, w.get());
    auto it = list.begin();
    if (!(w->exStyle & WS_EX_TOPMOST))
      while (it != list.end() && ((*it)->exStyle & WS_EX_TOPMOST))
        ++it;
    list.insert(it, w.get());
  }
  SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(hwnd) ? 1 : 0),
               reinterpret_cast<LPARAM>(old));
  return old;
}

HWND GetActiveWindow() {
  return currentQueue().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!find(hwnd))
    return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

HWND GetForegroundWindow() {
  return currentQueue().active;
}

HWND SetCapture(HWND hwnd) {
  ThreadQueue& q = currentQueue();
  HWND old = q.capture;
  if (hwnd && !find(hwnd))
    return nullptr;
  q.capture = hwnd;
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
  if (old && IsWindow(old))
    SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255)
    return 0;
  BYTE s = currentQueue().keyState[virtualKey];
  return SHORT(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255)
    return 0;
  return inputState().keys[std::size_t(virtualKey)].load() ? SHORT(0x8000) : SHORT(0);
}

BOOL GetCursorPos(POINT* point) {
  if (!point)
    return FALSE;
  InputState& s = inputState();
  point->x = s.cursorX.load();
  point->y = s.cursorY.load();
  return TRUE;
}
