// Monitors of the X screen from XRandR (its monitor list, else its active outputs), else the
// whole screen; the work area from the window manager's _NET_WORKAREA for the current desktop.
#include <algorithm>

#include "platform/x11/X11Internal.h"

#include <X11/extensions/Xrandr.h>

namespace platform::x11 {
namespace {

// Answers false when the property is missing, malformed or gives an empty rectangle; in the last
// case *area has already been written, so use it only on true.
bool workArea(State& s, RECT* area) {
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long desktop = 0;
  if (XGetWindowProperty(s.dpy, s.root, s.atoms.netCurrentDesktop, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32 && count == 1)
    desktop = reinterpret_cast<long*>(data)[0];
  if (data)
    XFree(data);
  // Cleared because a failing second request may leave the pointer untouched, and the first buffer
  // would then be freed twice.
  data = nullptr;
  bool found = false;
  if (XGetWindowProperty(s.dpy, s.root, s.atoms.netWorkArea, 0, 4096, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32 && count >= 4) {
    // Xlib hands out format 32 items as C longs, even where a long has 64 bits.
    auto* v = reinterpret_cast<long*>(data);
    // Each desktop has four values: x, y, width, height. Desktop 2 starts at index 8 and needs a
    // count of at least 12; with fewer, the first desktop's values serve.
    unsigned long at =
        desktop >= 0 && (unsigned long)(desktop + 1) * 4 <= count ? (unsigned long)desktop * 4 : 0;
    *area = RECT{LONG(v[at]), LONG(v[at + 1]), LONG(v[at] + v[at + 2]), LONG(v[at + 1] + v[at + 3])};
    found = area->right > area->left && area->bottom > area->top;
  }
  if (data)
    XFree(data);
  return found;
}

void fromMonitors(State& s, std::vector<Monitor>& list) {
  int count = 0;
  XRRMonitorInfo* info = XRRGetMonitors(s.dpy, s.root, True, &count);
  if (!info)
    return;
  for (int i = 0; i < count; ++i) {
    if (info[i].width <= 0 || info[i].height <= 0)
      continue;
    RECT r{info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height};
    list.push_back(Monitor{r, r, bool(info[i].primary)});
  }
  XRRFreeMonitors(info);
}

}  // namespace

std::vector<Monitor> readMonitors(State& s) {
  std::vector<Monitor> list;
  int major = 0, minor = 0;
  // The monitor list came with RandR 1.5.
  if (s.randrEventBase >= 0 && XRRQueryVersion(s.dpy, &major, &minor) && (major > 1 || minor >= 5))
    fromMonitors(s, list);
  if (list.empty()) {
    RECT r{0, 0, DisplayWidth(s.dpy, s.screen), DisplayHeight(s.dpy, s.screen)};
    list.push_back(Monitor{r, r, true});
  }
  // The primary monitor comes first, as the window system expects of the list.
  auto primary = std::find_if(list.begin(), list.end(), [](const Monitor& m) { return m.primary; });
  if (primary == list.end())
    list.front().primary = true;
  else
    std::rotate(list.begin(), primary, primary + 1);
  RECT area;
  // One rectangle spans all monitors, so each takes its overlap: a monitor at 1920..3840 by
  // 0..1080 under an area of 3840 by 1040 works down to 1040. Without an overlap it keeps its full
  // rectangle.
  if (workArea(s, &area))
    for (Monitor& m : list) {
      RECT work;
      if (IntersectRect(&work, &m.rcMonitor, &area))
        m.rcWork = work;
    }
  return list;
}

}  // namespace platform::x11
