// The scroll sheet: window scroll bars as the frame draws them. A pane with both bars (the
// thumbs part-way), one whose range is (-1, -1) with SIF_DISABLENOSCROLL (shown, disabled), and
// one whose horizontal range fits its page (no bar) beside a vertical bar at its end.
#include <string>

#include "Sheet.h"

namespace {

HWND pane(HWND parent, int x, int y, int w, int h, DWORD bars) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = u"scrollsheet_pane";
  RegisterClassW(&wc);
  return CreateWindowExW(0, u"scrollsheet_pane", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | bars, x, y, w, h,
                         parent, nullptr, nullptr, nullptr);
}

void set(HWND hwnd, int bar, int min, int max, UINT page, int pos, UINT extra = 0) {
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | extra, min, max, page, pos, 0};
  SetScrollInfo(hwnd, bar, &si, TRUE);
}

HWND both = nullptr, disabled = nullptr, fits = nullptr;

void setup(HWND window) {
  both = pane(window, 10, 10, 140, 100, WS_VSCROLL | WS_HSCROLL);
  set(both, SB_VERT, 0, 99, 20, 40);
  set(both, SB_HORZ, 0, 199, 50, 0);
  disabled = pane(window, 170, 10, 140, 100, 0);
  set(disabled, SB_VERT, -1, -1, 0, 0, SIF_DISABLENOSCROLL);
  fits = pane(window, 10, 130, 300, 100, 0);
  set(fits, SB_HORZ, 0, 99, 100, 0);
  set(fits, SB_VERT, 0, 9, 5, 9);
}

bool shows(HWND hwnd, DWORD bar) {
  return GetWindowLongW(hwnd, GWL_STYLE) & bar;
}

bool check(HWND, std::string* why) {
  if (!shows(both, WS_VSCROLL) || !shows(both, WS_HSCROLL) || GetScrollPos(both, SB_VERT) != 40) {
    *why = "the pane with both bars lost one or its position";
    return false;
  }
  if (!shows(disabled, WS_VSCROLL) || shows(disabled, WS_HSCROLL)) {
    *why = "(-1, -1) with SIF_DISABLENOSCROLL must leave the vertical bar shown";
    return false;
  }
  if (shows(fits, WS_HSCROLL) || !shows(fits, WS_VSCROLL) || GetScrollPos(fits, SB_VERT) != 5) {
    *why = "a range that fits its page must hide the bar; the position is clamped to max - page + 1";
    return false;
  }
  RECT client;
  GetClientRect(both, &client);
  if (client.right != 140 - 2 - GetSystemMetrics(SM_CXVSCROLL) ||
      client.bottom != 100 - 2 - GetSystemMetrics(SM_CYHSCROLL)) {
    *why = "the bars do not take their room from the client area";
    return false;
  }
  return true;
}

}  // namespace

ZORV_SAMPLER_SHEET({"scroll", 320, 240, setup, nullptr, check});
