// Default processing of messages: what every window gets unless its procedure answers itself.
#include <algorithm>

#include "platform/gdi/GdiInternal.h"
#include "platform/queue/Input.h"
#include "platform/window/Window.h"

using namespace platform;

namespace {

// The size counts units including the terminating zero, so at most size - 1 units of text are
// copied and the answer leaves the zero out. A text of 5 units into a buffer of 4 copies 3, puts
// the zero at index 3 and answers 3.
int copyText(const std::u16string& text, LPWSTR buffer, std::size_t size) {
  // A size of 0 must leave here: the unsigned size - 1 below would wrap to a huge number and the
  // copy would overrun the buffer.
  if (!buffer || size == 0)
    return 0;
  std::size_t n = std::min(text.size(), size - 1);
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = 0;
  return int(n);
}

}  // namespace

// The input code is asked first, and the switch sees just what it declines. Several cases send
// further messages whose handlers may destroy the window, hence the tests of w->destroyed before
// going on.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WndPtr w = findQuiet(hwnd);
  if (!w)
    return 0;
  // Pointer, key, cursor and scroll-bar messages live with the input code.
  if (LRESULT result = 0; defaultInputMessage(hwnd, message, wParam, lParam, &result))
    return result;
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // A name may be a small integer resource id in place of a pointer; reading it as text would
      // touch an invalid address.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
        w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      if (!lParam)
        return 0;
      // Both forms pass the window rectangle in and take the client rectangle back in the same
      // place: recomputeClient sends the structure, computeClientAtCreation a bare RECT.
      RECT* r =
          wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      if (w->style & WS_MINIMIZE) {
        *r = RECT{r->left, r->top, r->left, r->top};  // a minimised window shows no client area
        return 0;
      }
      RECT in = frameInsets(w->style, w->exStyle, true);
      r->left += in.left;
      r->top += in.top;
      // Left and top have moved in already, so a window smaller than its frame ends up with an
      // empty client area, not an inverted one. With left 0, right 10 and insets of 4 each side
      // plus a 16 wide scroll bar, left is 4 and right is max(4, -10) = 4.
      r->right = std::max(r->left, r->right - in.right);
      r->bottom = std::max(r->top, r->bottom - in.bottom);
      return 0;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so a plain non-zero test would
      // take a merely bordered window for one with a caption.
      if ((w->style & WS_CAPTION) == WS_CAPTION && isTopLevel(*w))
        paintFrame(*w);
      return TRUE;
    case WM_GETTEXT:
      return copyText(w->text, reinterpret_cast<LPWSTR>(lParam), std::size_t(wParam));
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are not part of the command and are masked off before
      // comparing.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          // Sent as a message, not destroyed directly, so that the window's procedure can still
          // refuse to close.
          SendMessageW(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_SETICON: {
      // Every wParam other than ICON_SMALL means the big icon, here and in WM_GETICON.
      HICON& slot = wParam == ICON_SMALL ? w->iconSmall : w->iconBig;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(wParam == ICON_SMALL ? w->iconSmall : w->iconBig);
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(std::uintptr_t(lParam)))
        InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font);
    case WM_SETREDRAW:
      w->redrawOff = wParam == 0;
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls->background;
      if (!brush || !wParam)
        return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
      return 1;
    }
    case WM_NCPAINT: {
      // wParam is the region to paint, in screen coordinates, or 1 for the whole frame.
      HDC dc = GetDCEx(hwnd, reinterpret_cast<HRGN>(wParam), DCX_WINDOW | DCX_INTERSECTRGN);
      if (dc) {
        drawNonClient(dc, *w);
        ReleaseDC(hwnd, dc);
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      // A window with a sizing border keeps to the limits its procedure gives.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!pos || (pos->flags & SWP_NOSIZE) || !(w->style & WS_THICKFRAME) || (w->style & WS_MINIMIZE))
        return 0;
      MINMAXINFO mmi = askMinMax(*w);
      // The procedure was just sent WM_GETMINMAXINFO and may have destroyed the window.
      if (w->destroyed)
        return 0;
      // std::clamp needs low <= high, which the procedure's answer may break: a minimum of 200
      // with a maximum of 100 gives the range 200 to 200, so the minimum wins.
      pos->cx = std::clamp<int>(pos->cx, mmi.ptMinTrackSize.x,
                                std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
      pos->cy = std::clamp<int>(pos->cy, mmi.ptMinTrackSize.y,
                                std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!pos)
        return 0;
      if (!(pos->flags & SWP_NOMOVE)) {
        // w->client holds offsets within the window, so adding w->rect gives the client origin in
        // the parent's coordinates: a rect.left of 100 and a client.left of 4 tell 104.
        POINT origin{w->rect.left + w->client.left, w->rect.top + w->client.top};
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(origin.x), WORD(origin.y)));
      }
      // A minimised, maximised or restored window hears its new state even where its size
      // stayed.
      bool sizeTold = !(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED) ||
                      (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) != w->sizeStateTold;
      // Told both here, a window not yet shown has nothing left to hear at its first show.
      if (!(pos->flags & SWP_NOMOVE) && sizeTold)
        w->sizeMovePending = false;
      if (sizeTold) {
        // Noted before WM_SIZE goes out, so a handler that positions the window again does not
        // have the same state told twice.
        w->sizeStateTold = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
        WPARAM kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                 : SIZE_RESTORED;
        SendMessageW(
            hwnd, WM_SIZE, kind,
            MAKELPARAM(WORD(w->client.right - w->client.left), WORD(w->client.bottom - w->client.top)));
      }
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
      int back = field ? COLOR_WINDOW : COLOR_3DFACE;
      SetTextColor(dc, GetSysColor(field ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(back));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
    }
    case WM_ACTIVATE:
      // The high word is the minimised flag that activateWindow sets from IsIconic: a minimised
      // window does not take the focus.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
        SetFocus(hwnd);
      return 0;
    case WM_NCACTIVATE:
      return TRUE;  // the change may go ahead
    default:
      return 0;
  }
}
