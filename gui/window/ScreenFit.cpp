// fitRectOnScreen and clampToMonitor.
#include "gui/window/ScreenFit.h"

#include "platform/Win32.h"

namespace {

// One axis: [low, high) within [boundLow, boundHigh).
void fitAxis(int32_t& low, int32_t& high, int32_t minimum, int32_t boundLow, int32_t boundHigh) {
  if (high - low < minimum)
    high = low + minimum;
  if (high > boundHigh) {
    int32_t overshoot = high - boundHigh;
    // Moving works only while low stays at or above boundLow: within 0 to 100, the span 80 to 120
    // overshoots by 20 and becomes 60 to 100.
    if (overshoot <= low - boundLow) {
      low -= overshoot;
      high -= overshoot;
    } else {
      int32_t room = boundHigh - boundLow;
      low = boundLow;
      // Within 0 to 100, the span 10 to 130 ends as 0 to 100 with a minimum of 50, but as 0 to 120
      // with a minimum of 120.
      high = boundLow + (minimum > room ? minimum : room);
    }
  }
  if (low < 0) {
    high -= low;
    low = 0;
  }
}

}  // namespace

void fitRectOnScreen(Rect& r, Point minimum, Rect const& bounds) {
  fitAxis(r.left, r.right, minimum.x, bounds.left, bounds.right);
  fitAxis(r.top, r.bottom, minimum.y, bounds.top, bounds.bottom);
}

void clampToMonitor(Rect& r, int margin) {
  // One pixel at the corner, so that the corner picks the monitor and not the larger part of r.
  RECT corner{r.left, r.top, r.left + 1, r.top + 1};
  HMONITOR monitor = MonitorFromRect(&corner, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoW(monitor, &info))
    return;
  Rect bound(info.rcWork);
  bound.shrink(Rect(margin, margin, margin, margin));
  // The rectangle's own size is the minimum, so it is moved but not shrunk.
  fitRectOnScreen(r, r.size(), bound);
}

Rect workAreaAt(Point p) {
  RECT corner{p.x, p.y, p.x + 1, p.y + 1};
  HMONITOR monitor = MonitorFromRect(&corner, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoW(monitor, &info))
    return Rect(info.rcWork);
  Rect desktop;
  GetWindowRect(GetDesktopWindow(), desktop.asRECT());
  return desktop;
}
