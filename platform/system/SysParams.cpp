// System colours, system metrics and monitors. The colour table is one fixed classic scheme;
// SetSysColors changes it (tests) and tells every top-level window.
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>

#include "platform/Display.h"
#include "platform/WinGdi.h"
#include "platform/WinSound.h"
#include "platform/kernel/Kernel.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

// Answers for the look and layout of the screen from a colour table in memory, fixed sizes and the
// monitors of the display in use. The monitor list is fetched anew for each question, so nothing
// here goes stale when the display changes, but a monitor handle is only a position in that list.
// The monitor lookups all end in MonitorFromRect, and GetMonitorInfoW turns its handle back into a
// position.
constexpr int colorCount = 31;

// The COLOR_ number is the index, so the order of the rows matters. The table is built at the
// first use and never freed, which keeps it usable while the process shuts down; atomic entries
// let one thread read a colour while another changes it.
std::array<std::atomic<COLORREF>, colorCount>& colors() {
  static auto* table = [] {
    static const COLORREF initial[colorCount] = {
        RGB(212, 208, 200),  // COLOR_SCROLLBAR
        RGB(58, 110, 165),   // COLOR_BACKGROUND
        RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
        RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
        RGB(212, 208, 200),  // COLOR_MENU
        RGB(255, 255, 255),  // COLOR_WINDOW
        RGB(0, 0, 0),        // COLOR_WINDOWFRAME
        RGB(0, 0, 0),        // COLOR_MENUTEXT
        RGB(0, 0, 0),        // COLOR_WINDOWTEXT
        RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
        RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
        RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
        RGB(128, 128, 128),  // COLOR_APPWORKSPACE
        RGB(10, 36, 106),    // COLOR_HIGHLIGHT
        RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
        RGB(212, 208, 200),  // COLOR_BTNFACE
        RGB(128, 128, 128),  // COLOR_BTNSHADOW
        RGB(128, 128, 128),  // COLOR_GRAYTEXT
        RGB(0, 0, 0),        // COLOR_BTNTEXT
        RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
        RGB(64, 64, 64),     // COLOR_3DDKSHADOW
        RGB(212, 208, 200),  // COLOR_3DLIGHT
        RGB(0, 0, 0),        // COLOR_INFOTEXT
        RGB(255, 255, 225),  // COLOR_INFOBK
        RGB(181, 181, 181),  // 25: unused
        RGB(0, 0, 128),      // COLOR_HOTLIGHT
        RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
        RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
        RGB(10, 36, 106),    // COLOR_MENUHILIGHT
        RGB(212, 208, 200),  // COLOR_MENUBAR
    };
    auto* t = new std::array<std::atomic<COLORREF>, colorCount>;
    for (int i = 0; i < colorCount; ++i)
      (*t)[std::size_t(i)] = initial[i];
    return t;
  }();
  return *table;
}

std::vector<Monitor> monitorList() {
  return display().monitors();
}

// UnionRect passes over empty rectangles, so the zero start does not pull the origin in: a single
// monitor from 1920 to 3840 gives a left edge of 1920, not 0. Without monitors the result stays
// empty.
RECT virtualScreen() {
  std::vector<Monitor> ms = monitorList();
  RECT r{0, 0, 0, 0};
  for (const Monitor& m : ms)
    UnionRect(&r, &r, &m.rcMonitor);
  return r;
}

// Falls back to the first monitor when none is marked primary. It answers 0 for an empty list too,
// so callers check for that before indexing.
std::size_t primaryIndex(const std::vector<Monitor>& ms) {
  for (std::size_t i = 0; i < ms.size(); ++i)
    if (ms[i].primary)
      return i;
  return 0;
}

// The offset keeps the first monitor's handle from being null. GetMonitorInfoW subtracts the same
// number, so the two must change together.
HMONITOR monitorHandle(std::size_t index) {
  return reinterpret_cast<HMONITOR>(std::uintptr_t(0x30000 + index));
}

// Squared distance from the point to the rectangle, 0 inside it; without the root the order is the
// same. Right and bottom lie outside the rectangle, hence the 1 added: with a right edge of 100, x
// = 99 gives 0 and x = 100 gives 1.
long long distanceTo(const RECT& r, POINT p) {
  long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
  long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

}  // namespace

void systemColorsChanged() {
  // The handles are collected first, because a window's handler may destroy or reorder windows
  // while the messages go out.
  std::vector<HWND> tops;
  for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    tops.push_back(h);
  for (HWND h : tops) {
    WndPtr w = findQuiet(h);
    // Only windows of the calling thread are sent the message directly. The others get it posted,
    // so this thread does not wait for them.
    if (!w || w->threadId != currentThreadId()) {
      PostMessageW(h, WM_SYSCOLORCHANGE, 0, 0);
      continue;
    }
    SendMessageW(h, WM_SYSCOLORCHANGE, 0, 0);
  }
}

}  // namespace platform

using namespace platform;

DWORD GetSysColor(int index) {
  if (index < 0 || index >= colorCount)
    return 0;
  return colors()[std::size_t(index)].load();
}

BOOL SetSysColors(int count, const int* indices, const COLORREF* values) {
  if (count < 0 || (count > 0 && (!indices || !values)))
    return FALSE;
  // Indices outside the table are skipped without failing the call, and the windows are told even
  // when no colour changed.
  for (int i = 0; i < count; ++i)
    if (indices[i] >= 0 && indices[i] < colorCount)
      colors()[std::size_t(indices[i])] = values[i];
  systemColorsChanged();
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      std::vector<Monitor> ms = monitorList();
      if (ms.empty())
        return 0;
      const RECT& r = ms[primaryIndex(ms)].rcMonitor;
      return index == SM_CXSCREEN ? r.right - r.left : r.bottom - r.top;
    }
    case SM_XVIRTUALSCREEN:
      return virtualScreen().left;
    case SM_YVIRTUALSCREEN:
      return virtualScreen().top;
    // Spans all monitors, also those left of the origin: one from -1280 to 0 beside one from 0 to
    // 1920 gives 3200.
    case SM_CXVIRTUALSCREEN: {
      RECT r = virtualScreen();
      return r.right - r.left;
    }
    case SM_CYVIRTUALSCREEN: {
      RECT r = virtualScreen();
      return r.bottom - r.top;
    }
    case SM_CMONITORS:
      return int(monitorList().size());
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 17;
    case SM_CYCAPTION:
      return 19;
    case SM_CYSMCAPTION:
      return 15;
    case SM_CYMENU:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_CXMIN:
      return 112;
    case SM_CYMIN:
      return 27;
    case SM_CXMINTRACK:
      return 112;
    case SM_CYMINTRACK:
      return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return 13;
    case SM_SWAPBUTTON:
      return 0;
    case SM_MOUSEWHEELPRESENT:
      return 1;
    default:
      return 0;
  }
}

UINT GetDoubleClickTime() {
  return 500;
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  std::vector<Monitor> ms = monitorList();
  if (!rect || ms.empty())
    return nullptr;
  long long bestArea = 0;
  // One past the last index means that no monitor overlaps the rectangle.
  std::size_t best = ms.size();
  for (std::size_t i = 0; i < ms.size(); ++i) {
    RECT r;
    if (IntersectRect(&r, rect, &ms[i].rcMonitor)) {
      long long area = (long long)(r.right - r.left) * (r.bottom - r.top);
      // The comparison is strict, so of two equal overlaps the earlier monitor wins.
      if (area > bestArea) {
        bestArea = area;
        best = i;
      }
    }
  }
  if (best == ms.size()) {
    if (flags == MONITOR_DEFAULTTONULL)
      return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY)
      return monitorHandle(primaryIndex(ms));
    // Any other flag value takes the monitor nearest to the rectangle's top left corner. With
    // monitors from 0 to 1920 and 1920 to 3840, a corner at x = 4000 on their level is 2081 from
    // the first and 161 from the second, which is chosen.
    POINT corner{rect->left, rect->top};
    long long bestDistance = LLONG_MAX;
    for (std::size_t i = 0; i < ms.size(); ++i) {
      long long d = distanceTo(ms[i].rcMonitor, corner);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
  }
  return monitorHandle(best);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  // One pixel in size, since an empty rectangle would intersect no monitor.
  RECT r{point.x, point.y, point.x + 1, point.y + 1};
  return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  if (!GetWindowRect(hwnd, &r))
    return nullptr;
  // A window without area is looked up by the pixel at its top left corner, for the same reason.
  if (IsRectEmpty(&r))
    r.right = r.left + 1, r.bottom = r.top + 1;
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  std::vector<Monitor> ms = monitorList();
  // The subtraction is unsigned: a handle below the offset, null included, wraps to a huge index
  // and fails the range check.
  std::size_t i = reinterpret_cast<std::uintptr_t>(monitor) - 0x30000;
  if (!info || i >= ms.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = ms[i].rcMonitor;
  info->rcWork = ms[i].rcWork;
  info->dwFlags = i == primaryIndex(ms) ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

BOOL MessageBeep(UINT) {
  display().bell();
  return TRUE;
}
