// The horizontal trackbar ("msctls_trackbar32"): a channel and a thumb over a range of 16-bit
// ends. The thumb follows drags, page clicks and the arrow, page, Home and End keys. The parent
// hears WM_NOTIFY NM_CUSTOMDRAW at the start of every paint, which is where callers read the
// position while a drag goes on, and NM_RELEASEDCAPTURE when a dragged thumb is let go.
#include <algorithm>

#include "platform/Win32.h"
#include "platform/window/SystemClasses.h"

namespace platform {
// A namespace of its own: the library builds in unity batches, where file-local names meet.
namespace trackbar {

struct TrackState {
  int minimum = 0;
  int maximum = 100;
  int position = 0;
  int page = 20;
  int thumbLength = 20;
  bool focused = false;
  bool dragging = false;
  int grip = 0;  // pixels from the thumb's middle to where the pointer took it
};

constexpr int endGap = 4;  // pixels between the client edge and the thumb at either end

TrackState* stateOf(HWND hwnd) {
  return reinterpret_cast<TrackState*>(GetWindowLongPtrW(hwnd, 0));
}

int thumbWidth(const TrackState& s) {
  return std::max(5, s.thumbLength * 11 / 20);
}

// The x range the thumb's middle moves over.
void travel(HWND hwnd, const TrackState& s, int* from, int* to) {
  RECT client{};
  GetClientRect(hwnd, &client);
  *from = endGap + thumbWidth(s) / 2;
  *to = std::max(*from, int(client.right) - endGap - (thumbWidth(s) + 1) / 2);
}

int xOfPosition(HWND hwnd, const TrackState& s, int position) {
  int from = 0, to = 0;
  travel(hwnd, s, &from, &to);
  long long span = std::max(1, s.maximum - s.minimum);
  return from + int((long long)(position - s.minimum) * (to - from) / span);
}

int positionOfX(HWND hwnd, const TrackState& s, int x) {
  int from = 0, to = 0;
  travel(hwnd, s, &from, &to);
  if (to <= from)
    return s.minimum;
  long long span = s.maximum - s.minimum;
  // Rounded to the nearest position, so that the thumb lands where the pointer is.
  long long offset =
      ((long long)(std::clamp(x, from, to) - from) * span * 2 + (to - from)) / (2LL * (to - from));
  return s.minimum + int(offset);
}

RECT thumbRect(HWND hwnd, const TrackState& s) {
  RECT client{};
  GetClientRect(hwnd, &client);
  int middle = xOfPosition(hwnd, s, s.position);
  int height = std::min<int>(s.thumbLength, client.bottom);
  int top = (client.bottom - height) / 2;
  int left = middle - thumbWidth(s) / 2;
  return RECT{left, top, left + thumbWidth(s), top + height};
}

void moveTo(HWND hwnd, TrackState& s, int position, bool redraw) {
  position = std::clamp(position, s.minimum, s.maximum);
  if (position == s.position)
    return;
  s.position = position;
  if (redraw)
    InvalidateRect(hwnd, nullptr, FALSE);
}

void notify(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (!parent)
    return;
  NMHDR header{hwnd, UINT_PTR(GetWindowLongPtrW(hwnd, GWLP_ID)), code};
  SendMessageW(parent, WM_NOTIFY, WPARAM(header.idFrom), reinterpret_cast<LPARAM>(&header));
}

void paint(HWND hwnd, TrackState& s, HDC dc) {
  RECT client{};
  GetClientRect(hwnd, &client);
  // The parent hears of every paint first; it may even destroy the trackbar there.
  if (HWND parent = GetParent(hwnd)) {
    NMCUSTOMDRAW draw{};
    draw.hdr = NMHDR{hwnd, UINT_PTR(GetWindowLongPtrW(hwnd, GWLP_ID)), NM_CUSTOMDRAW};
    draw.dwDrawStage = CDDS_PREPAINT;
    draw.hdc = dc;
    draw.rc = client;
    SendMessageW(parent, WM_NOTIFY, WPARAM(draw.hdr.idFrom), reinterpret_cast<LPARAM>(&draw));
    if (!IsWindow(hwnd) || stateOf(hwnd) != &s)
      return;
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    if (!IsWindow(hwnd) || stateOf(hwnd) != &s)
      return;
    if (!brush)
      brush = reinterpret_cast<HBRUSH>(DefWindowProcW(hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(hwnd)));
    if (brush)
      FillRect(dc, &client, brush);
  }
  int from = 0, to = 0;
  travel(hwnd, s, &from, &to);
  int middle = client.bottom / 2;
  RECT channel{from - 2, middle - 2, to + 3, middle + 2};
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
  RECT thumb = thumbRect(hwnd, s);
  HBRUSH face = GetSysColorBrush(IsWindowEnabled(hwnd) ? COLOR_BTNFACE : COLOR_3DSHADOW);
  FillRect(dc, &thumb, face);
  DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  if (s.focused)
    DrawFocusRect(dc, &client);
}

void endDrag(HWND hwnd, TrackState& s) {
  if (!s.dragging)
    return;
  s.dragging = false;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (GetCapture() == hwnd)
    ReleaseCapture();
}

LRESULT onKey(HWND hwnd, TrackState& s, WPARAM key) {
  switch (key) {
    case VK_LEFT:
    case VK_UP:
      moveTo(hwnd, s, s.position - 1, true);
      return true;
    case VK_RIGHT:
    case VK_DOWN:
      moveTo(hwnd, s, s.position + 1, true);
      return true;
    case VK_PRIOR:
      moveTo(hwnd, s, s.position - s.page, true);
      return true;
    case VK_NEXT:
      moveTo(hwnd, s, s.position + s.page, true);
      return true;
    case VK_HOME:
      moveTo(hwnd, s, s.minimum, true);
      return true;
    case VK_END:
      moveTo(hwnd, s, s.maximum, true);
      return true;
    default:
      return false;
  }
}

LRESULT handle(HWND hwnd, TrackState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, 0, 0);
      delete &s;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case TBM_GETPOS:
      return s.position;
    case TBM_GETRANGEMIN:
      return s.minimum;
    case TBM_GETRANGEMAX:
      return s.maximum;
    case TBM_SETPOS:
      moveTo(hwnd, s, int(lParam), wParam != 0);
      return 0;
    case TBM_SETRANGE: {
      // The ends are 16-bit; a maximum below the minimum is taken as an empty range there.
      s.minimum = SHORT(LOWORD(std::uintptr_t(lParam)));
      s.maximum = std::max<int>(s.minimum, SHORT(HIWORD(std::uintptr_t(lParam))));
      s.position = std::clamp(s.position, s.minimum, s.maximum);
      s.page = std::max(1, (s.maximum - s.minimum) / 5);
      if (wParam)
        InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case TBM_SETPAGESIZE: {
      int old = s.page;
      s.page = std::max(1, int(lParam));
      return old;
    }
    case TBM_GETPAGESIZE:
      return s.page;
    case TBM_SETTHUMBLENGTH:
      if (GetWindowLongW(hwnd, GWL_STYLE) & TBS_FIXEDLENGTH) {
        s.thumbLength = std::max(1, int(wParam));
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case TBM_GETTHUMBLENGTH:
      return s.thumbLength;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        if (!IsWindow(hwnd) || stateOf(hwnd) != &s)
          return 0;
      }
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT thumb = thumbRect(hwnd, s);
      if (PtInRect(&thumb, pt)) {
        s.dragging = true;
        s.grip = pt.x - xOfPosition(hwnd, s, s.position);
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
      } else {
        moveTo(hwnd, s, pt.x < thumb.left ? s.position - s.page : s.position + s.page, true);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.dragging && GetCapture() == hwnd) {
        // More positions than pixels share a pixel: a pointer over the thumb's own pixel keeps
        // the position, or taking the thumb without moving it would shift it.
        int x = GET_X_LPARAM(lParam) - s.grip;
        if (x != xOfPosition(hwnd, s, s.position))
          moveTo(hwnd, s, positionOfX(hwnd, s, x), true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s.dragging) {
        endDrag(hwnd, s);
        notify(hwnd, NM_RELEASEDCAPTURE);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != hwnd && s.dragging) {
        s.dragging = false;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      if (onKey(hwnd, s, wParam))
        return 0;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s.focused = message == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the painting fills every pixel
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(hwnd, &ps))
        paint(hwnd, s, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

LRESULT CALLBACK trackbarWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new TrackState));
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  TrackState* s = stateOf(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  return handle(hwnd, *s, message, wParam, lParam);
}

}  // namespace trackbar

void installTrackbarControl() {
  setSystemClassProc(u"msctls_trackbar32", trackbar::trackbarWindowProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                     int(sizeof(void*)));
}

}  // namespace platform
