// Pointer routing at retrieval: the window under the pointer (or the capture window), its hit
// test, activation by a click, the cursor, double clicks, non-client messages and leave tracking.
// Runs on the thread that retrieves the event; the messages it sends reach that thread's windows.
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/kernel/Kernel.h"
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"
#include "platform/scroll/ScrollBars.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

struct Hit {
  HWND window = nullptr;
  bool disabled = false;  // a disabled top-level window: nothing inside it takes input
  bool inClient = false;  // the point lies in the window's client area
};

bool contains(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

bool takesPointer(const Wnd& w) {
  return (w.style & WS_VISIBLE) && !(w.exStyle & WS_EX_TRANSPARENT);
}

// The window that takes the pointer at a screen point. A disabled child belongs to its parent
// for input, so the walk stops there; a disabled top-level window (an owner under a modal
// dialog) is reported as such. Only WS_CHILD parents count: an owned popup is a top-level
// window of its own and keeps its input while its owner is disabled. `over` is the top-level
// window the display saw under the pointer: it is taken while the point lies in it, since the
// display's stacking is what the person sees (the window system's own order may differ from it
// for a moment, or for good under a window manager that stacks by itself).
Hit windowAt(POINT pt, HWND over) {
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  Hit hit;
  Wnd* cur = nullptr;
  for (Wnd* top : g.desktop->children) {
    if (!takesPointer(*top) || !contains(top->rect, pt))
      continue;
    if (!cur)
      cur = top;
    if (top->handle == over || !over) {
      cur = top;
      break;
    }
  }
  if (!cur)
    return hit;
  if (cur->style & WS_DISABLED) {
    hit.window = cur->handle;
    hit.disabled = true;
    return hit;
  }
  for (;;) {
    POINT origin = clientOriginOnScreen(*cur);
    RECT client{origin.x, origin.y, origin.x + (cur->client.right - cur->client.left),
                origin.y + (cur->client.bottom - cur->client.top)};
    hit.inClient = contains(client, pt);
    if (!hit.inClient)
      break;
    Wnd* next = nullptr;
    for (Wnd* c : cur->children) {
      RECT r = c->rect;
      OffsetRect(&r, origin.x, origin.y);
      if (takesPointer(*c) && contains(r, pt)) {
        next = c;
        break;
      }
    }
    if (!next || (next->style & WS_DISABLED))
      break;
    cur = next;
  }
  hit.window = cur->handle;
  return hit;
}

HWND parentOf(HWND hwnd) {
  WndPtr w = findQuiet(hwnd);
  return w && (w->style & WS_CHILD) && w->parent ? w->parent->handle : nullptr;
}

HWND rootOf(HWND hwnd) {
  WndPtr w = findQuiet(hwnd);
  return w ? topLevelOf(*w)->handle : nullptr;
}

// WM_MOUSELEAVE when the pointer is no longer where TrackMouseEvent watches.
void checkLeave(ThreadQueue& q, HWND window, bool inClient) {
  if (!q.trackWindow)
    return;
  bool nonClient = q.trackFlags & TME_NONCLIENT;
  if (window == q.trackWindow && inClient != nonClient)
    return;
  HWND left = q.trackWindow;
  q.trackWindow = nullptr;
  q.trackFlags = 0;
  PostMessageW(left, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

UINT clientMessage(const RawInput& e) {
  static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  if (e.kind == RawInput::Kind::Move)
    return WM_MOUSEMOVE;
  return downs[e.code] + (e.down ? 0 : 1);
}

// A second press soon enough, near enough, of the same button on the same window.
bool isDoubleClick(ThreadQueue& q, HWND target, UINT message, const RawInput& e) {
  bool dbl = q.lastClickWindow == target && q.lastClickMessage == message &&
             e.us - q.lastClickUs <= std::uint64_t(GetDoubleClickTime()) * 1000 &&
             std::abs(e.pt.x - q.lastClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
             std::abs(e.pt.y - q.lastClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  if (dbl) {
    q.lastClickWindow = nullptr;  // a third press starts again
  } else {
    q.lastClickWindow = target;
    q.lastClickMessage = message;
    q.lastClickUs = e.us;
    q.lastClickPoint = e.pt;
  }
  return dbl;
}

}  // namespace

bool routePointer(ThreadQueue& q, const RawInput& e, MSG* out) {
  // A click on a scroll bar follows the pointer until the button goes up; the window does not
  // hear those moves.
  if (scrollTrackingTakes(q, e))
    return false;
  UINT message = clientMessage(e);
  HWND captured = q.capture && IsWindow(q.capture) ? q.capture : nullptr;
  Hit where = windowAt(e.pt, e.over);
  HWND target = captured ? captured : where.window;
  if (!target) {
    checkLeave(q, nullptr, false);
    return false;
  }
  WndPtr w = findQuiet(target);
  if (!w)
    return false;
  if (w->threadId != q.threadId) {
    // The pointer moved over another thread's window after the event was queued here.
    if (e.hops < 2 && w->queue) {
      RawInput again = e;
      ++again.hops;
      queueRawInput(w->queue, again);
    }
    return false;
  }
  if (!captured && where.disabled) {
    // Clicks on a disabled window are dropped; it still hears where the pointer is.
    SendMessageW(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(WORD(HTERROR), WORD(message)));
    checkLeave(q, target, false);
    return false;
  }
  LRESULT ht = HTCLIENT;
  if (!captured) {
    ht = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(WORD(e.pt.x), WORD(e.pt.y)));
    // A transparent part lets the pointer through to the parent.
    while (ht == HTTRANSPARENT) {
      target = parentOf(target);
      if (!target) {
        checkLeave(q, nullptr, false);
        return false;
      }
      ht = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(WORD(e.pt.x), WORD(e.pt.y)));
    }
    if (!IsWindow(target))
      return false;
    checkLeave(q, target, ht == HTCLIENT);
  } else {
    checkLeave(q, where.window, where.inClient);
  }
  bool buttonDown = e.kind == RawInput::Kind::Button && e.down;
  if (buttonDown && !captured) {
    HWND top = rootOf(target);
    if (top && top != q.active && isTopLevel(*topLevelOf(*w))) {
      LRESULT how = SendMessageW(target, WM_MOUSEACTIVATE, WPARAM(top), MAKELPARAM(WORD(ht), WORD(message)));
      if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT)
        activateWindow(top, WA_CLICKACTIVE);
      if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT || !IsWindow(target))
        return false;
    }
  }
  if (!captured) {
    // Before the mouse message, so that a cursor set while handling it wins over the class's.
    SendMessageW(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(WORD(ht), WORD(message)));
    if (!IsWindow(target))
      return false;
  }
  bool nonClient = ht != HTCLIENT;
  if (buttonDown) {
    bool wants = nonClient || (w->cls->style & CS_DBLCLKS);
    if (wants && isDoubleClick(q, target, message, e))
      message += 2;  // WM_xBUTTONDBLCLK
    else if (!wants)
      q.lastClickWindow = nullptr;
  }
  DWORD time = DWORD(e.us / 1000);
  if (nonClient) {
    message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    *out = MSG{target, message, WPARAM(ht), MAKELPARAM(WORD(e.pt.x), WORD(e.pt.y)), time, e.pt};
    return true;
  }
  // Client coordinates, signed: a captured pointer outside the window gives negative ones.
  POINT client = e.pt;
  ScreenToClient(target, &client);
  *out = MSG{target, message, e.mouseKeys, MAKELPARAM(WORD(client.x), WORD(client.y)), time, e.pt};
  return true;
}

bool routeRawInput(ThreadQueue& q) {
  RawInput e;
  {
    std::lock_guard lock(q.mutex);
    if (q.raw.empty())
      return false;
    e = q.raw.front();
    q.raw.pop_front();
  }
  QueuedMessage made[2];
  int count = 0;
  if (e.kind >= RawInput::Kind::Placed) {
    applyWindowManagerEvent(e);
  } else if (e.kind == RawInput::Kind::Move || e.kind == RawInput::Kind::Button) {
    made[0].kind = QueuedKind::Input;
    if (routePointer(q, e, &made[0].msg))
      count = 1;
  } else {
    count = routeKeyboard(q, e, made);
  }
  if (count > 0) {
    std::lock_guard lock(q.mutex);
    for (int i = 0; i < count; ++i)
      q.posted.push_back(made[i]);
  }
  return true;
}

}  // namespace platform

using namespace platform;

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadQueue& q = currentQueue();
  if (track->dwFlags & TME_QUERY) {
    track->dwFlags = q.trackWindow ? (q.trackFlags | TME_LEAVE) : 0;
    track->hwndTrack = q.trackWindow;
    track->dwHoverTime = 0;
    return TRUE;
  }
  WndPtr w = find(track->hwndTrack);
  if (!w)
    return FALSE;
  if (w->threadId != currentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!(track->dwFlags & TME_LEAVE))
    return TRUE;  // hover reports are not made
  bool nonClient = track->dwFlags & TME_NONCLIENT;
  if (track->dwFlags & TME_CANCEL) {
    if (q.trackWindow == track->hwndTrack && bool(q.trackFlags & TME_NONCLIENT) == nonClient) {
      q.trackWindow = nullptr;
      q.trackFlags = 0;
    }
    return TRUE;
  }
  if (q.trackWindow && q.trackWindow != track->hwndTrack)
    checkLeave(q, nullptr, false);  // the window tracked before hears that it is left
  q.trackWindow = track->hwndTrack;
  q.trackFlags = track->dwFlags & TME_NONCLIENT;
  // Not there now: the leave is reported at once.
  InputState& s = inputState();
  Hit where = windowAt(POINT{s.cursorX.load(), s.cursorY.load()}, s.over.load());
  checkLeave(q, where.window, where.inClient);
  return TRUE;
}
