// Window geometry: the frame model (one rule for AdjustWindowRectEx, WM_NCCALCSIZE and
// painting), SetWindowPos with its messages, showing, minimising and maximising, coordinate
// mapping and rectangle helpers.
#include <algorithm>

#include "platform/Display.h"
#include "platform/kernel/Kernel.h"
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"
#include "platform/window/MinMax.h"
#include "platform/window/Window.h"

namespace platform {

RECT frameInsets(DWORD style, DWORD exStyle, bool withScrollBars) {
  int edge = 0;
  if (style & WS_THICKFRAME)
    edge = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    edge = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    edge = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE)
    edge += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE)
    edge += GetSystemMetrics(SM_CXBORDER);
  RECT r{edge, edge, edge, edge};
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (withScrollBars) {
    if (style & WS_VSCROLL)
      r.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
      r.bottom += GetSystemMetrics(SM_CYHSCROLL);
  }
  return r;
}

namespace {

// Stores the client rectangle r (in w.rect's coordinates) as offsets kept inside the window,
// and notes the styles it was computed for.
void setClient(Wnd& w, RECT const& r) {
  LONG width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  w.client.left = std::clamp<LONG>(r.left - w.rect.left, 0, width);
  w.client.top = std::clamp<LONG>(r.top - w.rect.top, 0, height);
  w.client.right = std::clamp<LONG>(r.right - w.rect.left, w.client.left, width);
  w.client.bottom = std::clamp<LONG>(r.bottom - w.rect.top, w.client.top, height);
  w.styleAtFrame = w.style;
  w.exStyleAtFrame = w.exStyle;
  geometryChanged();
}

}  // namespace

void recomputeClient(Wnd& w, bool sendCalcSize) {
  RECT r = w.rect;
  if (sendCalcSize) {
    NCCALCSIZE_PARAMS p{};
    WINDOWPOS pos{w.handle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, 0};
    p.rgrc[0] = p.rgrc[1] = p.rgrc[2] = r;
    p.lppos = &pos;
    SendMessageW(w.handle, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    if (w.destroyed)
      return;
    r = p.rgrc[0];
  } else {
    RECT in = frameInsets(w.style, w.exStyle, true);
    r.left += in.left;
    r.top += in.top;
    r.right -= in.right;
    r.bottom -= in.bottom;
  }
  setClient(w, r);
}

void computeClientAtCreation(Wnd& w) {
  RECT r = w.rect;
  SendMessageW(w.handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
  if (w.destroyed)
    return;
  setClient(w, r);
}

void sendSizeAndMove(Wnd& w) {
  w.sizeMovePending = false;
  w.sizeStateTold = w.style & (WS_MINIMIZE | WS_MAXIMIZE);
  HWND hwnd = w.handle;
  WPARAM kind = (w.style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                : (w.style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                          : SIZE_RESTORED;
  SendMessageW(hwnd, WM_SIZE, kind,
               MAKELPARAM(WORD(w.client.right - w.client.left), WORD(w.client.bottom - w.client.top)));
  if (w.destroyed)
    return;
  SendMessageW(hwnd, WM_MOVE, 0,
               MAKELPARAM(WORD(w.rect.left + w.client.left), WORD(w.rect.top + w.client.top)));
}

namespace {

void validateSubtree(Wnd& w) {
  validateAll(w);
  for (Wnd* c : w.children)
    validateSubtree(*c);
}

// Moves `w` within its parent's list; answers whether its place changed.
bool reorder(Wnd& w, HWND after) {
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  auto& list = w.parent->children;
  auto it = std::find(list.begin(), list.end(), &w);
  if (it == list.end())
    return false;
  std::size_t before = std::size_t(it - list.begin());
  list.erase(it);
  geometryChanged();
  bool topLevel = w.parent == g.desktop.get();
  auto firstNonTopmost = [&] {
    auto p = list.begin();
    while (topLevel && p != list.end() && ((*p)->exStyle & WS_EX_TOPMOST))
      ++p;
    return p;
  };
  if (after == HWND_TOPMOST) {
    if (topLevel)
      w.exStyle |= WS_EX_TOPMOST;
    list.insert(list.begin(), &w);
  } else if (after == HWND_NOTOPMOST) {
    w.exStyle &= ~WS_EX_TOPMOST;
    list.insert(firstNonTopmost(), &w);
  } else if (after == HWND_TOP) {
    list.insert((w.exStyle & WS_EX_TOPMOST) ? list.begin() : firstNonTopmost(), &w);
  } else if (after == HWND_BOTTOM) {
    if (topLevel)
      w.exStyle &= ~WS_EX_TOPMOST;
    list.push_back(&w);
  } else {
    auto pos = std::find_if(list.begin(), list.end(), [&](Wnd* s) { return s->handle == after; });
    if (pos == list.end())
      list.insert(list.begin() + std::ptrdiff_t(before), &w);
    else
      list.insert(pos + 1, &w);
  }
  auto now = std::find(list.begin(), list.end(), &w);
  return std::size_t(now - list.begin()) != before;
}

Monitor monitorForRect(const RECT& r) {
  HMONITOR m = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{sizeof info, {}, {}, 0};
  GetMonitorInfoW(m, &info);
  return Monitor{info.rcMonitor, info.rcWork, (info.dwFlags & MONITORINFOF_PRIMARY) != 0};
}

void activateIfTopLevel(Wnd& w, bool tellMove = false) {
  if (isTopLevel(w) && !w.messageOnly && (w.style & WS_VISIBLE) && !(w.style & WS_MINIMIZE))
    activateWindow(w.handle, WORD(WA_ACTIVE), tellMove);
}

// The window that takes the activation when `w` is minimised: the first top-level window of the
// same thread in z order that can be active and that `w` does not own.
HWND nextToActivate(Wnd& w) {
  Globals& g = globals();
  std::vector<WndPtr> order;
  {
    std::lock_guard lock(g.mutex);
    for (Wnd* c : g.desktop->children)
      order.push_back(findQuiet(c->handle));
  }
  for (const WndPtr& c : order) {
    if (!c || c.get() == &w || c->destroyed || c->messageOnly || c->threadId != w.threadId)
      continue;
    if (!(c->style & WS_VISIBLE) || (c->style & (WS_MINIMIZE | WS_DISABLED)))
      continue;
    bool ownedByW = false;
    for (Wnd* o = c->owner; o && !ownedByW; o = o->owner)
      ownedByW = o == &w;
    if (!ownedByW)
      return c->handle;
  }
  return nullptr;
}

// Keeps a place within the coordinate limit and a top-level window within its size limit.
void clampPlace(const Wnd& w, int* x, int* y, int* cx, int* cy) {
  *x = clampCoordinate(*x);
  *y = clampCoordinate(*y);
  *cx = std::clamp(*cx, 0, coordinateLimit);
  *cy = std::clamp(*cy, 0, coordinateLimit);
  if (isTopLevel(w)) {
    SIZE most = topLevelSizeLimit();
    *cx = std::min<int>(*cx, most.cx);
    *cy = std::min<int>(*cy, most.cy);
  }
}

// Where minimised windows go: off every screen, at the size of a minimised caption.
RECT minimisedRect() {
  constexpr int width = 160, height = 28;
  return RECT{-32000, -32000, -32000 + width, -32000 + height};
}

}  // namespace

MINMAXINFO defaultMinMaxInfo(const Wnd& w) {
  MINMAXINFO mmi{};
  RECT area{0, 0, 0, 0};
  if (isTopLevel(w)) {
    area = monitorForRect((w.style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w.normalRect : w.rect).rcWork;
  } else if (w.parent) {
    area = RECT{0, 0, w.parent->client.right - w.parent->client.left,
                w.parent->client.bottom - w.parent->client.top};
  }
  mmi.ptMaxSize = {area.right - area.left, area.bottom - area.top};
  mmi.ptMaxPosition = {area.left, area.top};
  mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  // The largest window is the whole virtual screen plus its own frame (Win32's SM_CXMAXTRACK):
  // a limit of the screen itself, frame included, kept the client area a frame's width short of
  // the screen, and a window manager that maximised the client alone stopped there.
  RECT in = isTopLevel(w) ? frameInsets(w.style, w.exStyle, true) : RECT{};
  mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXVIRTUALSCREEN) + in.left + in.right,
                        GetSystemMetrics(SM_CYVIRTUALSCREEN) + in.top + in.bottom};
  return mmi;
}

MINMAXINFO askMinMax(Wnd& w) {
  MINMAXINFO mmi = defaultMinMaxInfo(w);
  SendMessageW(w.handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

SIZE topLevelSizeLimit() {
  constexpr int cairoLimit = 32767;
  long long cx = 2LL * GetSystemMetrics(SM_CXVIRTUALSCREEN), cy = 2LL * GetSystemMetrics(SM_CYVIRTUALSCREEN);
  return SIZE{LONG(std::clamp<long long>(cx, 1, cairoLimit)), LONG(std::clamp<long long>(cy, 1, cairoLimit))};
}

}  // namespace platform

using namespace platform;

namespace {
// Flags a ShowWindow command's SetWindowPos acts on but does not tell the window in its
// WINDOWPOS: Win32 tells a change of state as SWP_SHOWWINDOW alone (SWP_NOACTIVATE added where
// the command does not activate), never SWP_FRAMECHANGED or a top-level window's SWP_NOZORDER,
// and does the activation itself. Taken by the next SetWindowPos only.
thread_local UINT unreportedFlags = 0;

struct Unreported {
  explicit Unreported(UINT flags) { unreportedFlags = flags; }
  ~Unreported() { unreportedFlags = 0; }
};

// Set by ShowWindow for the SetWindowPos it makes next, which takes them back at once.
thread_local bool placingForShowWindow = false;
thread_local bool showToShownWindow = false;

// tellShown: WM_WINDOWPOSCHANGING of a window shown already carries SWP_SHOWWINDOW as well, as
// Win32's minimising commands and SW_SHOWNA tell it (the other commands ask for the show only
// where the window is hidden).
BOOL showWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags,
                   bool tellShown = false) {
  placingForShowWindow = true;
  showToShownWindow = tellShown;
  return SetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags);
}
}  // namespace

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  UINT unreported = flags & unreportedFlags;
  unreportedFlags = 0;
  bool byShowWindow = placingForShowWindow;
  bool tellShown = showToShownWindow;
  placingForShowWindow = false;
  showToShownWindow = false;
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  if (!w->queue || w->threadId != currentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  constexpr UINT knownFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE |
                              SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_NOCOPYBITS |
                              SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS;
  if (flags & ~knownFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (flags & SWP_NOMOVE) {
    x = w->rect.left;
    y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    cx = w->rect.right - w->rect.left;
    cy = w->rect.bottom - w->rect.top;
  }
  // A huge size used to make a top-level surface cairo cannot hold (painting then recursed
  // without end) or one of gigabytes; extreme places overflowed the sums made of them.
  clampPlace(*w, &x, &y, &cx, &cy);
  // The procedure hears the flags as asked, but a window shown already hears no SWP_SHOWWINDOW
  // from a plain SetWindowPos, and never in WM_WINDOWPOSCHANGED, as on Win32; ShowWindow's
  // minimising commands and SW_SHOWNA ask a shown window with it all the same. What is shown
  // already (or hidden) is not shown (or hidden) again.
  bool wasShown = w->style & WS_VISIBLE;
  UINT told = flags & ~unreported;
  if (wasShown && !tellShown)
    told &= ~SWP_SHOWWINDOW;
  WINDOWPOS pos{hwnd, insertAfter, x, y, std::max(cx, 0), std::max(cy, 0), told};
  if (!(flags & SWP_NOSENDCHANGING)) {
    SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (w->destroyed)
      return FALSE;
    clampPlace(*w, &pos.x, &pos.y, &pos.cx, &pos.cy);  // the procedure may have asked for anything
  }
  pos.flags |= unreported;
  if (wasShown)
    pos.flags &= ~SWP_SHOWWINDOW;
  else
    pos.flags &= ~SWP_HIDEWINDOW;
  RECT old = w->rect;
  RECT now{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  // Placed in a new parent, the window moved on screen even where its numbers stayed.
  bool moved = now.left != old.left || now.top != old.top || w->reparented;
  w->reparented = false;
  bool sized =
      (now.right - now.left) != (old.right - old.left) || (now.bottom - now.top) != (old.bottom - old.top);
  bool wasVisible = isVisible(*w);
  w->rect = now;
  geometryChanged();
  bool hiding = pos.flags & SWP_HIDEWINDOW;
  bool zChanged = !(pos.flags & SWP_NOZORDER) && !hiding && reorder(*w, pos.hwndInsertAfter);
  // The frame follows the styles on every call, not only with SWP_FRAMECHANGED.
  // Showing, hiding and enabling leave the frame as it is.
  constexpr DWORD notFrame = WS_VISIBLE | WS_DISABLED;
  bool frameChanged = (pos.flags & SWP_FRAMECHANGED) || ((w->style ^ w->styleAtFrame) & ~notFrame) ||
                      w->exStyle != w->exStyleAtFrame;
  if (sized || frameChanged)
    recomputeClient(*w, true);
  if (w->destroyed)
    return FALSE;
  if (pos.flags & SWP_SHOWWINDOW)
    w->style |= WS_VISIBLE;
  if (pos.flags & SWP_HIDEWINDOW)
    w->style &= ~WS_VISIBLE;
  geometryChanged();
  bool visible = isVisible(*w);
  if (!visible)
    validateSubtree(*w);
  if (isTopLevel(*w) && (sized || frameChanged || !visible))
    topLevelResized(*w);
  if (!(pos.flags & SWP_NOREDRAW)) {
    if (wasVisible && (moved || sized || !visible || zChanged) && !isTopLevel(*w))
      invalidateParentArea(*w, old);
    if (visible && (moved || sized || !wasVisible || zChanged || frameChanged))
      invalidateTree(*w);
  }
  if (!moved)
    pos.flags |= SWP_NOMOVE;
  if (!sized)
    pos.flags |= SWP_NOSIZE;
  if (!zChanged && !hiding)
    pos.flags |= SWP_NOZORDER;
  pos.x = now.left;
  pos.y = now.top;
  pos.cx = now.right - now.left;
  pos.cy = now.bottom - now.top;
  bool changed =
      moved || sized || zChanged || (pos.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) || frameChanged;
  // The window brought forward (or shown, even where it was shown already) is activated before
  // it hears that it changed. One shown already that a caller's SWP_SHOWWINDOW activates hears
  // its move to the top a second time, from the activation (ShowWindow's own placing does not).
  if (!(flags & SWP_NOACTIVATE) && !hiding && ((flags & SWP_SHOWWINDOW) || !(flags & SWP_NOZORDER))) {
    activateIfTopLevel(*w, wasShown && (flags & SWP_SHOWWINDOW) && !byShowWindow);
    if (w->destroyed)
      return TRUE;
  }
  if (changed) {
    pos.flags &= ~unreported;
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hwnd, int command) {
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  // Like SetWindowPos, only the owner thread changes a window's state; a command past the last
  // one is refused rather than taken as a plain show.
  if (!w->queue || w->threadId != currentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (command < SW_HIDE || command > SW_FORCEMINIMIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  bool child = w->style & WS_CHILD;
  bool minimising = command == SW_MINIMIZE || command == SW_FORCEMINIMIZE || command == SW_SHOWMINIMIZED ||
                    command == SW_SHOWMINNOACTIVE;
  // WM_SHOWWINDOW tells a hidden window its show only where it is neither minimised nor
  // maximised before the command or after it; a change of state is told by the positioning
  // alone. SW_SHOWNA tells it always, a window shown already included. (A hidden window
  // minimised, maximised or restored from either state heard it too, unlike Win32's.)
  bool stateBefore = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
  bool tellsShow =
      command == SW_SHOWNA || (!wasVisible && !stateBefore && !minimising && command != SW_SHOWMAXIMIZED);
  // The child of a hidden window: nothing of it can be seen, so only its style changes, told
  // through WM_SHOWWINDOW where the visibility changes (SW_SHOWNA tells it always).
  if (child && w->parent && !isVisible(*w->parent) && !minimising && command != SW_SHOWMAXIMIZED) {
    bool showing = command != SW_HIDE;
    if (showing == bool(wasVisible) && command != SW_SHOWNA)
      return wasVisible;
    if (!showing || tellsShow)
      SendMessageW(hwnd, WM_SHOWWINDOW, showing, 0);
    if (!w->destroyed) {
      if (showing)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
      geometryChanged();
    }
    return wasVisible;
  }
  // Each command's SetWindowPos flags are Win32's: a show never activates or reorders a child.
  UINT childFlags = child ? SWP_NOACTIVATE | SWP_NOZORDER : 0;
  bool noActivate = command == SW_SHOWNA || command == SW_SHOWNOACTIVATE || command == SW_SHOWMINNOACTIVE ||
                    command == SW_MINIMIZE || command == SW_FORCEMINIMIZE || child;
  // A show where the window stands: WM_SHOWWINDOW as above, then the positioning messages with
  // the command's flags, even when the window is shown already.
  auto showInPlace = [&](UINT swp) {
    if (tellsShow) {
      SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
      if (w->destroyed)
        return;
    }
    showWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | swp | childFlags,
                  command == SW_SHOWNA);
  };
  switch (command) {
    case SW_HIDE: {
      if (!wasVisible)
        return FALSE;
      SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
      if (w->destroyed)
        return wasVisible;
      // A top-level window's hide asks for neither SWP_NOZORDER nor SWP_NOACTIVATE, as on Win32;
      // SetWindowPos neither reorders nor activates a window it hides.
      showWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW | childFlags);
      if (w->queue && w->queue->active == hwnd) {
        Wnd* next = w->owner && (w->owner->style & WS_VISIBLE) ? w->owner : nullptr;
        SetActiveWindow(next ? next->handle : nullptr);
      }
      break;
    }
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      // SW_SHOWMINIMIZED brings the window up and activates it; the others leave it in place.
      UINT swp = command == SW_SHOWMINIMIZED ? 0 : SWP_NOACTIVATE | SWP_NOZORDER;
      if (w->style & WS_MINIMIZE) {
        if (!(w->style & WS_VISIBLE))
          showInPlace(swp);
        break;
      }
      // The change of state tells SWP_NOACTIVATE alone of these; SWP_NOZORDER and
      // SWP_FRAMECHANGED are acted on untold (they were told, unlike Win32's).
      UINT untold = SWP_FRAMECHANGED | ((swp & SWP_NOZORDER) & ~childFlags);
      w->restoreMaximized = w->style & WS_MAXIMIZE;
      if (!(w->style & WS_MAXIMIZE))
        w->normalRect = w->rect;
      w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
      geometryChanged();
      // SW_SHOWMINIMIZED keeps (or takes) the activation; the other commands hand it to the
      // next window, and the minimised one hears WM_ACTIVATE with its minimised flag set.
      bool wasActive = w->queue && w->queue->active == hwnd;
      if (wasActive && command != SW_SHOWMINIMIZED)
        activateWindow(nextToActivate(*w), WORD(WA_ACTIVE));
      if (w->destroyed)
        break;
      // To the minimised place, with no client area: WM_SIZE says SIZE_MINIMIZED and 0 x 0.
      // A minimised window is not activated by the move; SW_SHOWMINIMIZED activates it after.
      RECT m = minimisedRect();
      Unreported quiet(untold);
      showWindowPos(hwnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                    SWP_SHOWWINDOW | SWP_FRAMECHANGED | swp | childFlags, true);
      if (!w->destroyed && command == SW_SHOWMINIMIZED && !wasActive && isTopLevel(*w))
        SetActiveWindow(hwnd);
      break;
    }
    case SW_SHOWMAXIMIZED: {
      if (w->style & WS_MAXIMIZE) {
        if (!(w->style & WS_VISIBLE))
          showInPlace(0);
        break;
      }
      // The limits come first: they give the maximised place.
      MINMAXINFO mmi = askMinMax(*w);
      if (w->destroyed)
        break;
      if (!(w->style & WS_MINIMIZE))
        w->normalRect = w->rect;
      w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      geometryChanged();
      Unreported quiet(SWP_FRAMECHANGED);
      showWindowPos(hwnd, HWND_TOP, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x,
                    mmi.ptMaxSize.y, SWP_SHOWWINDOW | SWP_FRAMECHANGED | childFlags);
      break;
    }
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT: {
      // Out of the minimised or maximised state, the activation comes once the window is in
      // its new one (below), so that WM_ACTIVATE carries no minimised flag. Only
      // SW_SHOWNOACTIVATE (and a child's restore) tells the window it does not activate, and
      // only a child that it does not move up.
      UINT swp = SWP_NOACTIVATE;
      UINT unreported =
          SWP_FRAMECHANGED |
          ((command == SW_SHOWNOACTIVATE ? SWP_NOZORDER : SWP_NOACTIVATE | SWP_NOZORDER) & ~childFlags);
      if (w->style & WS_MINIMIZE) {
        if (w->restoreMaximized) {
          // Back to the maximised place, which the limits give as when maximising.
          MINMAXINFO mmi = askMinMax(*w);
          if (w->destroyed)
            break;
          w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
          geometryChanged();
          Unreported quiet(unreported);
          showWindowPos(hwnd, nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x,
                        mmi.ptMaxSize.y, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED | swp);
          break;
        }
        w->style &= ~WS_MINIMIZE;
        geometryChanged();
        RECT r = w->normalRect;
        Unreported quiet(unreported);
        showWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED | swp);
      } else if (w->style & WS_MAXIMIZE) {
        w->style &= ~WS_MAXIMIZE;
        geometryChanged();
        RECT r = w->normalRect;
        Unreported quiet(unreported);
        showWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED | swp);
      } else {
        // Shown already in its normal state: nothing changes, the activation included.
        if (wasVisible)
          return wasVisible;
        showInPlace(command == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE | SWP_NOZORDER : 0);
      }
      break;
    }
    case SW_SHOW:
      // Shown already: nothing changes, the activation included.
      if (wasVisible)
        return wasVisible;
      showInPlace(0);
      break;
    case SW_SHOWNA:
      showInPlace(SWP_NOACTIVATE);
      break;
  }
  // Restoring and maximising activate the window, once it is in its new state (so that the
  // minimised flag of its WM_ACTIVATE is clear).
  if (!w->destroyed && !noActivate &&
      (command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWDEFAULT ||
       command == SW_SHOWMAXIMIZED) &&
      w->queue && w->queue->active != hwnd)
    activateIfTopLevel(*w);
  // An overlapped window hears its size and place at its first show: the call that makes it
  // visible. One shown already (by SetWindowPos) hears nothing of them from a later show, as on
  // Win32; SW_SHOWNA of it used to send both.
  if (!w->destroyed && !wasVisible && w->sizeMovePending && (w->style & WS_VISIBLE))
    sendSizeAndMove(*w);
  return wasVisible;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  WndPtr w = find(hwnd);
  if (!w || !rect)
    return FALSE;
  if (w.get() == globals().desktop.get()) {
    rect->left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    rect->top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    rect->right = rect->left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    rect->bottom = rect->top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return TRUE;
  }
  POINT origin{0, 0};
  if (w->parent)
    origin = clientOriginOnScreen(*w->parent);
  *rect = w->rect;
  OffsetRect(rect, origin.x, origin.y);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  WndPtr w = find(hwnd);
  if (!w || !rect)
    return FALSE;
  if (w.get() == globals().desktop.get()) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return TRUE;
  }
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

namespace {

// Moves the point by the window's client origin on the screen: forwards (+1) or back (-1).
BOOL shiftByClientOrigin(HWND hwnd, POINT* point, int sign) {
  WndPtr w = find(hwnd);
  if (!w || !point)
    return FALSE;
  POINT o = clientOriginOnScreen(*w);
  point->x = saturated(clampCoordinate(point->x) + sign * (long long)o.x);
  point->y = saturated(clampCoordinate(point->y) + sign * (long long)o.y);
  return TRUE;
}

}  // namespace

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  return shiftByClientOrigin(hwnd, point, 1);
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  return shiftByClientOrigin(hwnd, point, -1);
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) {
    WndPtr w = find(from);
    if (!w)
      return 0;
    a = clientOriginOnScreen(*w);
  }
  if (to) {
    WndPtr w = find(to);
    if (!w)
      return 0;
    b = clientOriginOnScreen(*w);
  }
  int dx = saturated((long long)a.x - b.x), dy = saturated((long long)a.y - b.y);
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x = saturated(clampCoordinate(points[i].x) + (long long)dx);
    points[i].y = saturated(clampCoordinate(points[i].y) + (long long)dy);
  }
  return MAKELONG(WORD(dx), WORD(dy));
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect)
    return FALSE;
  // Scroll bars are not part of the answer: callers add them.
  RECT in = frameInsets(style, exStyle, false);
  *rect = clampRect(*rect);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  if (menu)
    rect->top -= GetSystemMetrics(SM_CYMENU);
  return TRUE;
}

namespace {

// The deepest visible window under a screen point, searching `w`'s children top first.
Wnd* hitTest(Wnd& w, POINT screen, bool skipDisabled) {
  POINT origin = clientOriginOnScreen(w);
  for (Wnd* c : w.children) {
    if (!(c->style & WS_VISIBLE) || (c->exStyle & WS_EX_TRANSPARENT))
      continue;
    RECT r = c->rect;
    OffsetRect(&r, origin.x, origin.y);
    if (!PtInRect(&r, screen))
      continue;
    // A disabled window takes no input: the point belongs to its parent.
    if (skipDisabled && (c->style & WS_DISABLED))
      return nullptr;
    Wnd* deeper = hitTest(*c, screen, skipDisabled);
    return deeper ? deeper : c;
  }
  return nullptr;
}

}  // namespace

HWND WindowFromPoint(POINT point) {
  Globals& g = globals();
  Wnd* hit = nullptr;
  {
    std::lock_guard lock(g.mutex);
    hit = hitTest(*g.desktop, point, true);
  }
  return hit ? hit->handle : nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  WndPtr w = find(parent);
  if (!w)
    return nullptr;
  RECT client{};
  GetClientRect(parent, &client);
  if (!PtInRect(&client, point))
    return nullptr;
  for (Wnd* c : w->children)
    if (PtInRect(&c->rect, point))
      return c->handle;
  return parent;
}

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r)
    return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(RECT* r) {
  return SetRect(r, 0, 0, 0, 0);
}
BOOL IsRectEmpty(const RECT* r) {
  return !r || r->right <= r->left || r->bottom <= r->top;
}
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r)
    return FALSE;
  // Saturating: an extreme rectangle must not overflow (the layer itself keeps within limits).
  *r = RECT{saturated((long long)r->left + dx), saturated((long long)r->top + dy),
            saturated((long long)r->right + dx), saturated((long long)r->bottom + dy)};
  return TRUE;
}
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r)
    return FALSE;
  *r = RECT{saturated((long long)r->left - dx), saturated((long long)r->top - dy),
            saturated((long long)r->right + dx), saturated((long long)r->bottom + dy)};
  return TRUE;
}
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b)
    return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(out);
    return FALSE;
  }
  *out = r;
  return TRUE;
}
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b)
    return FALSE;
  if (IsRectEmpty(a))
    *out = *b;
  else if (IsRectEmpty(b))
    *out = *a;
  else
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  return !IsRectEmpty(out);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL CopyRect(RECT* target, const RECT* source) {
  if (!target || !source)
    return FALSE;
  *target = *source;
  return TRUE;
}
