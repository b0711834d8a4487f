// What the window manager did to a top-level window (moved, sized, minimised, maximised,
// restored, focus in or out), queued like raw input and applied by the window system when the
// window's thread retrieves it. A display only reports; the handlers these run (WM_SIZE,
// WM_WINDOWPOSCHANGED, WM_ACTIVATE, WM_SETFOCUS) run outside its event dispatch, so one of them
// may open a nested loop that still gets the display's events and turns.
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/kernel/Kernel.h"
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

void queueFor(HWND topLevel, RawInput e) {
  e.window = topLevel;
  e.us = tickUs();
  std::shared_ptr<ThreadQueue> q;
  if (topLevel) {
    WndPtr w = findQuiet(topLevel);
    if (!w || !w->queue)
      return;  // gone already: nothing to tell
    q = w->queue;
  } else {
    // Focus went to another program: the thread of the window activated last hears it.
    InputState& s = inputState();
    std::lock_guard lock(s.mutex);
    q = s.foreground.lock();
  }
  queueRawInput(q ? q : currentQueuePtr(), e);
}

// The shown, enabled top-level window that `owner` (or a window it owns) owns, topmost first:
// the window that stands for a disabled owner.
HWND enabledPopupOf(HWND owner) {
  for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (!IsWindowVisible(h) || !IsWindowEnabled(h))
      continue;
    for (HWND up = GetWindow(h, GW_OWNER); up; up = GetWindow(up, GW_OWNER))
      if (up == owner)
        return h;
  }
  return nullptr;
}

}  // namespace

void applyWindowManagerEvent(const RawInput& e) {
  if (e.kind == RawInput::Kind::Activation) {
    if (!e.window) {
      if (GetActiveWindow())
        SetActiveWindow(nullptr);
      return;
    }
    // The focus given to a window that a modal window disabled (its owner, under a question)
    // goes to that window, as a click there activates it on Win32; it was dropped, and the
    // application stayed without an active window, its keys going nowhere.
    HWND to = IsWindow(e.window) && !IsWindowEnabled(e.window) ? enabledPopupOf(e.window) : e.window;
    if (to && IsWindow(to) && GetActiveWindow() != to && IsWindowEnabled(to))
      SetActiveWindow(to);
    return;
  }
  WndPtr w = findQuiet(e.window);
  if (!w || w->destroying || w->threadId != currentThreadId())
    return;
  if (e.kind == RawInput::Kind::ShowState) {
    bool iconic = w->style & WS_MINIMIZE, zoomed = w->style & WS_MAXIMIZE;
    // Told again what the window already is (the manager echoes our own requests): nothing.
    if ((e.code == SW_MINIMIZE && iconic) || (e.code == SW_MAXIMIZE && zoomed && !iconic) ||
        (e.code == SW_RESTORE && !iconic && !zoomed))
      return;
    ShowWindow(e.window, e.code);
    return;
  }
  // Placed: the client area where the manager put it; the frame around it is ours.
  if (w->style & WS_MINIMIZE)
    return;
  int extraX = (w->rect.right - w->rect.left) - (w->client.right - w->client.left);
  int extraY = (w->rect.bottom - w->rect.top) - (w->client.bottom - w->client.top);
  RECT r = e.rect;
  SetWindowPos(e.window, nullptr, r.left - w->client.left, r.top - w->client.top, (r.right - r.left) + extraX,
               (r.bottom - r.top) + extraY, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool windowManagerEventsPending() {
  ThreadQueue& q = currentQueue();
  std::lock_guard lock(q.mutex);
  for (const RawInput& e : q.raw)
    if (e.kind >= RawInput::Kind::Placed)
      return true;
  return false;
}

void inputWindowPlaced(HWND topLevel, RECT clientOnScreen) {
  RawInput e;
  e.kind = RawInput::Kind::Placed;
  e.rect = clientOnScreen;
  queueFor(topLevel, e);
}

void inputWindowShowState(HWND topLevel, int showCommand) {
  if (showCommand != SW_MINIMIZE && showCommand != SW_RESTORE && showCommand != SW_MAXIMIZE)
    return;
  RawInput e;
  e.kind = RawInput::Kind::ShowState;
  e.code = showCommand;
  queueFor(topLevel, e);
}

void inputActivation(HWND topLevel) {
  RawInput e;
  e.kind = RawInput::Kind::Activation;
  queueFor(topLevel, e);
}

}  // namespace platform
