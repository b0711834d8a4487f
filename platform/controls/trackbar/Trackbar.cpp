// The horizontal trackbar ("msctls_trackbar32"): a channel and a thumb over a range of 16-bit
// ends. The thumb follows drags, page clicks and the arrow, page, Home and End keys. The parent
// hears WM_HSCROLL with a TB_* code and the trackbar's handle in lParam for each move the user
// makes (TB_THUMBTRACK during a drag, TB_THUMBPOSITION at its release, TB_ENDTRACK when a key
// comes up or the button is let go), WM_NOTIFY NM_CUSTOMDRAW at the start of every paint, which
// is where callers read the position while a drag goes on, and NM_RELEASEDCAPTURE when the
// button that held the trackbar is let go.
#include <algorithm>
#include <climits>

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
  bool pageSet = false;  // by TBM_SETPAGESIZE: a new range keeps it
  int thumbLength = 20;
  bool focused = false;
  bool dragging = false;
  bool paging = false;  // a press on the channel holds the capture until its release
  int grip = 0;         // pixels from the thumb's middle to where the pointer took it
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

// The default page: a fifth of the range.
int defaultPage(const TrackState& s) {
  return std::max(1, int((long long)(s.maximum) - s.minimum) / 5);
}

// A position within the range: not below the minimum, then not above the maximum. A reversed
// range (a maximum below the minimum) is kept as given, so std::clamp, which wants its ends in
// order, cannot be used.
long long inRange(const TrackState& s, long long position) {
  if (position < s.minimum)
    position = s.minimum;
  if (position > s.maximum)
    position = s.maximum;
  return position;
}

// Positions are computed wide: a position plus a page size near INT_MAX overflowed an int.
// Answers whether the position changed.
bool moveTo(HWND hwnd, TrackState& s, long long position, bool redraw) {
  int clamped = int(inRange(s, position));
  if (clamped == s.position)
    return false;
  s.position = clamped;
  if (redraw)
    InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

// WM_HSCROLL to the parent: the code low, the position high for the thumb's codes.
void scrolled(HWND hwnd, WORD code, int position = 0) {
  if (HWND parent = GetParent(hwnd))
    SendMessageW(parent, WM_HSCROLL, MAKEWPARAM(code, WORD(position)), reinterpret_cast<LPARAM>(hwnd));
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

// A navigation key's move and the code it tells the parent, or false for other keys.
bool keyMove(const TrackState& s, WPARAM key, long long* to, WORD* code) {
  long long at = s.position;
  switch (key) {
    case VK_LEFT:
    case VK_UP:
      *to = at - 1;
      *code = TB_LINEUP;
      return true;
    case VK_RIGHT:
    case VK_DOWN:
      *to = at + 1;
      *code = TB_LINEDOWN;
      return true;
    case VK_PRIOR:
      *to = at - s.page;
      *code = TB_PAGEUP;
      return true;
    case VK_NEXT:
      *to = at + s.page;
      *code = TB_PAGEDOWN;
      return true;
    case VK_HOME:
      *to = s.minimum;
      *code = TB_TOP;
      return true;
    case VK_END:
      *to = s.maximum;
      *code = TB_BOTTOM;
      return true;
    default:
      return false;
  }
}

// The button that held the trackbar came up (or the capture went): the drag's last position,
// the end of the action, then the release. The parent may destroy the trackbar at each.
void release(HWND hwnd, TrackState& s, bool tell) {
  bool dragged = s.dragging;
  s.dragging = false;
  s.paging = false;
  InvalidateRect(hwnd, nullptr, FALSE);
  int position = s.position;
  if (GetCapture() == hwnd)
    ReleaseCapture();
  if (!tell)
    return;
  if (dragged)
    scrolled(hwnd, TB_THUMBPOSITION, position);
  if (IsWindow(hwnd))
    scrolled(hwnd, TB_ENDTRACK);
  if (IsWindow(hwnd))
    notify(hwnd, NM_RELEASEDCAPTURE);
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
      moveTo(hwnd, s, (long long)(lParam), wParam != 0);
      return 0;
    case TBM_SETRANGE: {
      // The ends are 16-bit, kept as given even reversed (a maximum below the minimum), as on
      // Win32; it was made an empty range at the minimum.
      s.minimum = SHORT(LOWORD(std::uintptr_t(lParam)));
      s.maximum = SHORT(HIWORD(std::uintptr_t(lParam)));
      s.position = int(inRange(s, s.position));
      if (!s.pageSet)
        s.page = defaultPage(s);
      if (wParam)
        InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case TBM_SETPAGESIZE: {
      // -1 goes back to the default, which follows the range again; any other size is kept as
      // given, 0 and below included, as on Win32 (they were raised to 1). The answer is the size
      // before.
      int old = s.page;
      s.pageSet = lParam != -1;
      s.page = s.pageSet ? int(std::clamp<LPARAM>(lParam, INT_MIN, INT_MAX)) : defaultPage(s);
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
      SetCapture(hwnd);
      if (PtInRect(&thumb, pt)) {
        s.dragging = true;
        s.grip = pt.x - xOfPosition(hwnd, s, s.position);
        InvalidateRect(hwnd, nullptr, FALSE);
      } else {
        s.paging = true;
        bool back = pt.x < thumb.left;
        if (moveTo(hwnd, s, (long long)(s.position) + (back ? -1LL : 1LL) * s.page, true))
          scrolled(hwnd, back ? TB_PAGEUP : TB_PAGEDOWN);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.dragging && GetCapture() == hwnd) {
        // More positions than pixels share a pixel: a pointer over the thumb's own pixel keeps
        // the position, or taking the thumb without moving it would shift it.
        int x = GET_X_LPARAM(lParam) - s.grip;
        if (x != xOfPosition(hwnd, s, s.position) && moveTo(hwnd, s, positionOfX(hwnd, s, x), true))
          scrolled(hwnd, TB_THUMBTRACK, s.position);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s.dragging || s.paging)
        release(hwnd, s, true);
      return 0;
    case WM_CAPTURECHANGED:
      // Taken away (not given up by a release): the action ends without a word.
      if (reinterpret_cast<HWND>(lParam) != hwnd && (s.dragging || s.paging)) {
        s.dragging = false;
        s.paging = false;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_KEYDOWN: {
      long long to = 0;
      WORD code = 0;
      if (!keyMove(s, wParam, &to, &code))
        return DefWindowProcW(hwnd, message, wParam, lParam);
      if (moveTo(hwnd, s, to, true))
        scrolled(hwnd, code);
      return 0;
    }
    case WM_KEYUP: {
      long long to = 0;
      WORD code = 0;
      if (!keyMove(s, wParam, &to, &code))
        return DefWindowProcW(hwnd, message, wParam, lParam);
      scrolled(hwnd, TB_ENDTRACK);
      return 0;
    }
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
