// Default processing of pointer and key messages: the frame's hit test, the cursor (the parent
// first, then the class cursor), mouse activation and the wheel passed up to the parent,
// Alt+F4, the context menu, and the scroll bars' own clicks.
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"
#include "platform/scroll/ScrollBars.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

bool pointInRect(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

HWND childParent(const Wnd& w) {
  return (w.style & WS_CHILD) && w.parent ? w.parent->handle : nullptr;
}

// Where a screen point falls on the window: the same frame rule that lays out the client area.
LRESULT hitTestFrame(Wnd& w, POINT pt) {
  RECT window{};
  GetWindowRect(w.handle, &window);
  if (!pointInRect(window, pt))
    return HTNOWHERE;
  POINT origin = clientOriginOnScreen(w);
  RECT client{origin.x, origin.y, origin.x + (w.client.right - w.client.left),
              origin.y + (w.client.bottom - w.client.top)};
  if (pointInRect(client, pt))
    return HTCLIENT;
  RECT bars{};
  if (scrollBarRect(w, SB_VERT, &bars) && pointInRect(bars, pt))
    return HTVSCROLL;
  if (scrollBarRect(w, SB_HORZ, &bars) && pointInRect(bars, pt))
    return HTHSCROLL;
  if ((w.style & WS_VSCROLL) && (w.style & WS_HSCROLL) && pt.x >= client.right && pt.y >= client.bottom &&
      pt.x < client.right + GetSystemMetrics(SM_CXVSCROLL) &&
      pt.y < client.bottom + GetSystemMetrics(SM_CYHSCROLL))
    return (w.style & WS_THICKFRAME) ? HTSIZE : HTNOWHERE;
  if (w.style & WS_THICKFRAME) {
    int edge = GetSystemMetrics(SM_CXFRAME);
    int corner = GetSystemMetrics(SM_CXSIZE);
    bool left = pt.x < window.left + edge, right = pt.x >= window.right - edge;
    bool top = pt.y < window.top + edge, bottom = pt.y >= window.bottom - edge;
    bool nearLeft = pt.x < window.left + corner, nearRight = pt.x >= window.right - corner;
    bool nearTop = pt.y < window.top + corner, nearBottom = pt.y >= window.bottom - corner;
    if ((top && nearLeft) || (left && nearTop))
      return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop))
      return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom))
      return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom))
      return HTBOTTOMRIGHT;
    if (left)
      return HTLEFT;
    if (right)
      return HTRIGHT;
    if (top)
      return HTTOP;
    if (bottom)
      return HTBOTTOM;
  }
  if ((w.style & WS_CAPTION) == WS_CAPTION && pt.y < client.top) {
    RECT inset = frameInsets(w.style, w.exStyle, false);
    int captionTop = window.top + inset.top -
                     GetSystemMetrics((w.exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (pt.y >= captionTop) {
      if ((w.style & WS_SYSMENU) && pt.x >= window.right - inset.right - GetSystemMetrics(SM_CXSIZE))
        return HTCLOSE;
      return HTCAPTION;
    }
  }
  return HTBORDER;
}

}  // namespace

bool defaultInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEACTIVATE:
    case WM_MOUSEWHEEL:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_KEYUP:
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      break;
    default:
      return false;  // every other message, without a lookup: this runs for each default call
  }
  WndPtr w = findQuiet(hwnd);
  if (!w)
    return false;
  *result = 0;
  switch (message) {
    case WM_NCHITTEST:
      *result = hitTestFrame(*w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return true;
    case WM_SETCURSOR: {
      // The parent may claim the cursor first (a splitter over its panes); then the class
      // cursor of the window under the pointer. A procedure that sets its own cursor answers
      // TRUE without calling this, or sets it in WM_MOUSEMOVE, which comes after.
      if (HWND parent = childParent(*w))
        if (SendMessageW(parent, WM_SETCURSOR, wParam, lParam))
          return *result = TRUE, true;
      if (SHORT(LOWORD(std::uintptr_t(lParam))) == HTCLIENT && w->cls->cursor)
        SetCursor(w->cls->cursor);
      return true;
    }
    case WM_MOUSEACTIVATE:
      // The parent decides first, so that a child inside an inactive frame activates it.
      if (HWND parent = childParent(*w))
        if ((*result = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam)) != 0)
          return true;
      *result = MA_ACTIVATE;
      return true;
    case WM_MOUSEWHEEL:
      // A window that does not scroll leaves the wheel to its parent.
      if (HWND parent = childParent(*w))
        *result = SendMessageW(parent, WM_MOUSEWHEEL, wParam, lParam);
      return true;
    case WM_SYSKEYDOWN:
      if (int(wParam) == VK_F4 && (lParam & (1 << 29)))
        SendMessageW(topLevelOf(*w)->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      // Shift+F10 asks for the context menu from the keyboard: the position -1, -1 tells the
      // window to put the menu at its selection.
      else if (int(wParam) == VK_F10 && GetKeyState(VK_SHIFT) < 0)
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(WORD(-1), WORD(-1)));
      return true;
    case WM_KEYUP:
      // The Menu key, on its release, as Shift+F10.
      if (int(wParam) == VK_APPS)
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(WORD(-1), WORD(-1)));
      return true;
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      return true;
    case WM_RBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &pt);
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(WORD(pt.x), WORD(pt.y)));
      return true;
    }
    case WM_CONTEXTMENU:
      if (HWND parent = childParent(*w))
        SendMessageW(parent, WM_CONTEXTMENU, wParam, lParam);
      return true;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:  // a quick second click on a bar is a click again
      if (wParam == WPARAM(HTVSCROLL) || wParam == WPARAM(HTHSCROLL))
        beginScrollTracking(*w, wParam == WPARAM(HTVSCROLL) ? SB_VERT : SB_HORZ,
                            POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return true;
    default:
      return false;
  }
}

}  // namespace platform
