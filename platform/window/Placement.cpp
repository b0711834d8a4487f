// Window placement: the 44-byte record of the normal, minimised and maximised states that the
// shell persists, and applying one back; FlashWindow.
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

static_assert(sizeof(WINDOWPLACEMENT) == 44, "the placement record is persisted byte for byte");

// Workspace coordinates of top-level windows are relative to the primary work area.
POINT workspaceOrigin(const Wnd& w) {
  if (!isTopLevel(w) || (w.exStyle & WS_EX_TOOLWINDOW))
    return POINT{0, 0};
  POINT zero{0, 0};
  MONITORINFO info{sizeof info, {}, {}, 0};
  if (!GetMonitorInfoW(MonitorFromPoint(zero, MONITOR_DEFAULTTOPRIMARY), &info))
    return zero;
  return POINT{info.rcWork.left, info.rcWork.top};
}

}  // namespace
}  // namespace platform

using namespace platform;

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  if (!p || p->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool minimised = w->style & WS_MINIMIZE, maximised = w->style & WS_MAXIMIZE;
  p->flags = minimised && w->restoreMaximized ? WPF_RESTORETOMAXIMIZED : 0;
  p->showCmd = minimised ? SW_SHOWMINIMIZED : maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  p->ptMinPosition = minimised ? POINT{w->rect.left, w->rect.top} : POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  RECT normal = minimised || maximised ? w->normalRect : w->rect;
  POINT o = workspaceOrigin(*w);
  OffsetRect(&normal, -o.x, -o.y);
  p->rcNormalPosition = normal;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  if (!p || p->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A placement is read from a file: anything may stand in it.
  RECT normal = clampRect(p->rcNormalPosition);
  POINT o = workspaceOrigin(*w);
  OffsetRect(&normal, o.x, o.y);
  if (normal.right < normal.left)
    normal.right = normal.left;
  if (normal.bottom < normal.top)
    normal.bottom = normal.top;
  if (isTopLevel(*w)) {
    SIZE most = topLevelSizeLimit();
    normal.right = normal.left + std::min<LONG>(normal.right - normal.left, most.cx);
    normal.bottom = normal.top + std::min<LONG>(normal.bottom - normal.top, most.cy);
  }
  int command = int(p->showCmd);
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    // A window in its normal state goes to the normal rectangle first; the command then
    // records it as the rectangle to restore.
    SetWindowPos(hwnd, nullptr, normal.left, normal.top, normal.right - normal.left,
                 normal.bottom - normal.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (w->destroyed)
      return TRUE;
  }
  w->normalRect = normal;
  if (command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE) {
    bool toMaximised = p->flags & WPF_RESTORETOMAXIMIZED;
    ShowWindow(hwnd, command);
    if (!w->destroyed)
      w->restoreMaximized = toMaximised;
    return TRUE;
  }
  ShowWindow(hwnd, command);
  return TRUE;
}

BOOL FlashWindow(HWND hwnd, BOOL invert) {
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  bool active = w->queue && w->queue->active == hwnd;
  bool before = w->flashed != active;  // the caption as drawn: active, or inverted by a flash
  if (invert) {
    w->flashed = !w->flashed;
    SendMessageW(hwnd, WM_NCACTIVATE, before ? FALSE : TRUE, 0);
  } else if (w->flashed) {
    w->flashed = false;
    SendMessageW(hwnd, WM_NCACTIVATE, active ? TRUE : FALSE, 0);
  }
  return before ? TRUE : FALSE;
}
