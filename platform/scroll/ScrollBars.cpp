// Window scroll bars: range, page, position and track position per bar, showing and hiding
// (which changes the client area, guarded against oscillation), the arrows' enabled state, and
// the mouse tracking of a click on a bar.
#include "platform/scroll/ScrollBars.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "platform/kernel/Kernel.h"
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

struct Bar {
  int min = 0;
  int max = 100;  // a window made with the style starts with 0..100
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT arrowsOff = ESB_ENABLE_BOTH;
  bool offForNoScroll = false;  // disabled because the range fits (SIF_DISABLENOSCROLL)
  bool shownInSettle = false;   // see setShown
};

struct Bars {
  Bar bar[2];
  int settling = 0;  // nesting of client-area changes that bars coming or going started
};

// By window handle; entries live as long as their window (scrollWindowGone).
std::mutex barsMutex;
std::map<HWND, std::shared_ptr<Bars>>& allBars() {
  static auto* bars = new std::map<HWND, std::shared_ptr<Bars>>;
  return *bars;
}

std::shared_ptr<Bars> barsOf(HWND hwnd, bool make) {
  std::lock_guard lock(barsMutex);
  auto& all = allBars();
  auto it = all.find(hwnd);
  if (it != all.end())
    return it->second;
  if (!make)
    return nullptr;
  auto b = std::make_shared<Bars>();
  all[hwnd] = b;
  return b;
}

DWORD styleOf(int bar) {
  return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

// The highest position: the page's last line may reach max, no further.
int maxPosition(const Bar& b) {
  long long top = (long long)b.max - (long long)std::max<UINT>(b.page, 1) + 1;
  return int(std::max<long long>(b.min, top));
}

// The whole range fits in the page (or there is no range): the bar has nothing to do.
bool fits(const Bar& b) {
  return b.min >= b.max || (b.page > 0 && (long long)b.page > (long long)b.max - b.min);
}

// Finds the window and checks the bar number; sets the last error when either is wrong.
WndPtr windowFor(HWND hwnd, int bar, bool both = false) {
  WndPtr w = find(hwnd);
  if (!w)
    return nullptr;
  if (bar != SB_HORZ && bar != SB_VERT && !(both && bar == SB_BOTH)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w;
}

void redrawBars(Wnd& w) {
  if (isVisible(w))
    paintFrame(w);
}

// What the window's bars show: which are there, where, their parts and their arrows. Drawn
// again unchanged they change no pixel.
struct BarsLook {
  DWORD styles = 0;
  RECT rect[2]{};
  ScrollBarParts parts[2];
  UINT arrowsOff[2]{};

  bool operator==(const BarsLook& o) const {
    if (styles != o.styles)
      return false;
    for (int i = 0; i < 2; ++i)
      if (!EqualRect(&rect[i], &o.rect[i]) || parts[i].start != o.parts[i].start ||
          parts[i].end != o.parts[i].end || parts[i].arrow != o.parts[i].arrow ||
          parts[i].thumbStart != o.parts[i].thumbStart || parts[i].thumbEnd != o.parts[i].thumbEnd ||
          arrowsOff[i] != o.arrowsOff[i])
        return false;
    return true;
  }
};

// Shows or hides a bar; the frame changes, so the client area does, and the window hears
// WM_SIZE, whose handler often sets the bars again. A bar appearing narrows the client, which
// may make the content fit, which would hide the bar, which widens the client again, and so
// on for ever. So within one such settling a bar that was shown is not hidden again: it stays,
// disabled, and the nested changes end.
void setShown(HWND hwnd, Wnd& w, const std::shared_ptr<Bars>& bars, int bar, bool show) {
  DWORD style = styleOf(bar);
  bool shown = w.style & style;
  if (shown == show)
    return;
  Bar& b = bars->bar[bar];
  if (!show && bars->settling > 0 && b.shownInSettle) {
    b.offForNoScroll = true;
    b.arrowsOff = ESB_DISABLE_BOTH;
    return;
  }
  if (show)
    b.shownInSettle = true;
  if (show)
    w.style |= style;
  else
    w.style &= ~style;
  ++bars->settling;
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (--bars->settling == 0)
    for (Bar& each : bars->bar)
      each.shownInSettle = false;
}

void clampBar(Bar& b) {
  if (b.max < b.min)
    b.max = b.min;
  long long span = (long long)b.max - b.min + 1;
  if ((long long)b.page > span)
    b.page = UINT(span);
  b.pos = std::clamp(b.pos, b.min, maxPosition(b));
  b.trackPos = std::clamp(b.trackPos, b.min, maxPosition(b));
}

// ---- Tracking a click on a bar (one at a time per thread) --------------------------------------

constexpr UINT_PTR repeatTimer = 0x7FFF5C01;  // a timer id programs do not pick
constexpr UINT firstRepeatMs = 400;
constexpr UINT repeatMs = 50;

enum class Part { None, LineUp, LineDown, PageUp, PageDown, Thumb };

struct Tracking {
  HWND hwnd = nullptr;
  int bar = SB_VERT;
  Part part = Part::None;
  int grab = 0;      // where on the thumb the pointer took it
  int pointer = 0;   // the pointer along the bar's axis, screen
  bool over = true;  // the pointer is over the part it pressed (repeats only then)
};
thread_local Tracking tracking;

int along(int bar, POINT pt) {
  return bar == SB_VERT ? pt.y : pt.x;
}

Part partAt(const ScrollBarParts& p, int at) {
  if (at < p.start + p.arrow)
    return Part::LineUp;
  if (at >= p.end - p.arrow)
    return Part::LineDown;
  if (p.thumbEnd <= p.thumbStart)
    return Part::None;
  if (at < p.thumbStart)
    return Part::PageUp;
  if (at >= p.thumbEnd)
    return Part::PageDown;
  return Part::Thumb;
}

WORD codeOf(Part part) {
  switch (part) {
    case Part::LineUp:
      return SB_LINEUP;
    case Part::LineDown:
      return SB_LINEDOWN;
    case Part::PageUp:
      return SB_PAGEUP;
    case Part::PageDown:
      return SB_PAGEDOWN;
    default:
      return SB_ENDSCROLL;
  }
}

void sendScroll(HWND hwnd, int bar, WORD code, int pos = 0) {
  SendMessageW(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(pos)), 0);
}

// The pressed part is still under the pointer (the page area ends where the thumb is now).
bool stillOver() {
  WndPtr w = findQuiet(tracking.hwnd);
  ScrollBarParts p;
  if (!w || !scrollBarParts(*w, tracking.bar, &p))
    return false;
  return partAt(p, tracking.pointer) == tracking.part;
}

void CALLBACK repeat(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  if (tracking.hwnd != hwnd || tracking.part == Part::Thumb || tracking.part == Part::None) {
    KillTimer(hwnd, id);
    return;
  }
  SetTimer(hwnd, repeatTimer, repeatMs, repeat);
  if (tracking.over && stillOver())
    sendScroll(hwnd, tracking.bar, codeOf(tracking.part));
}

void endTracking(bool tell) {
  Tracking t = tracking;
  tracking = Tracking{};
  if (!t.hwnd || !IsWindow(t.hwnd))
    return;
  if (WndPtr w = findQuiet(t.hwnd))
    redrawBars(*w);  // the thumb goes back to the position until the window sets a new one
  KillTimer(t.hwnd, repeatTimer);
  if (GetCapture() == t.hwnd)
    ReleaseCapture();
  if (!tell)
    return;
  if (t.part == Part::Thumb) {
    if (auto bars = barsOf(t.hwnd, false))
      sendScroll(t.hwnd, t.bar, SB_THUMBPOSITION, bars->bar[t.bar].trackPos);
  }
  sendScroll(t.hwnd, t.bar, SB_ENDSCROLL);
}

// The thumb follows the pointer: the track position that puts the thumb where it was grabbed.
void dragThumb(int at) {
  WndPtr w = findQuiet(tracking.hwnd);
  auto bars = barsOf(tracking.hwnd, false);
  ScrollBarParts p;
  if (!w || !bars || !scrollBarParts(*w, tracking.bar, &p))
    return;
  Bar& b = bars->bar[tracking.bar];
  int room = (p.end - p.arrow) - (p.start + p.arrow) - (p.thumbEnd - p.thumbStart);
  long long offset = (long long)at - tracking.grab - (p.start + p.arrow);
  offset = std::clamp<long long>(offset, 0, std::max(room, 0));
  long long span = (long long)maxPosition(b) - b.min;
  int pos = room > 0 ? int(b.min + (offset * span + room / 2) / room) : b.min;
  b.trackPos = pos;
  redrawBars(*w);
  sendScroll(tracking.hwnd, tracking.bar, SB_THUMBTRACK, pos);
}

}  // namespace

bool scrollBarRect(Wnd& w, int bar, RECT* screen) {
  if (bar != SB_HORZ && bar != SB_VERT)
    return false;
  if (!(w.style & styleOf(bar)))
    return false;
  POINT origin = clientOriginOnScreen(w);
  RECT client{origin.x, origin.y, origin.x + (w.client.right - w.client.left),
              origin.y + (w.client.bottom - w.client.top)};
  if (bar == SB_VERT)
    *screen = RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
  else
    *screen = RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return true;
}

bool scrollBarParts(Wnd& w, int bar, ScrollBarParts* p) {
  RECT r;
  if (!scrollBarRect(w, bar, &r))
    return false;
  *p = ScrollBarParts{};
  p->start = bar == SB_VERT ? r.top : r.left;
  p->end = bar == SB_VERT ? r.bottom : r.right;
  int length = p->end - p->start;
  int thickness = GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL);
  p->arrow = std::min(thickness, length / 2);
  auto bars = barsOf(w.handle, false);
  Bar b = bars ? bars->bar[bar] : Bar{};
  int track = length - 2 * p->arrow;
  if (b.arrowsOff == ESB_DISABLE_BOTH || fits(b) || track < 8)
    return true;  // no thumb
  long long span = (long long)b.max - b.min + 1;
  int thumb = b.page ? int(std::max<long long>(8, (long long)track * b.page / span)) : thickness;
  thumb = std::min(thumb, track);
  int room = track - thumb;
  long long range = (long long)maxPosition(b) - b.min;
  int shown =
      tracking.hwnd == w.handle && tracking.bar == bar && tracking.part == Part::Thumb ? b.trackPos : b.pos;
  int offset = range > 0 ? int(((long long)shown - b.min) * room / range) : 0;
  p->thumbStart = p->start + p->arrow + offset;
  p->thumbEnd = p->thumbStart + thumb;
  return true;
}

void beginScrollTracking(Wnd& w, int bar, POINT screen) {
  ScrollBarParts p;
  if (!scrollBarParts(w, bar, &p))
    return;
  auto bars = barsOf(w.handle, true);
  Bar& b = bars->bar[bar];
  int at = along(bar, screen);
  Part part = partAt(p, at);
  if (part == Part::None || b.arrowsOff == ESB_DISABLE_BOTH)
    return;
  if ((part == Part::LineUp && (b.arrowsOff & ESB_DISABLE_LTUP)) ||
      (part == Part::LineDown && (b.arrowsOff & ESB_DISABLE_RTDN)))
    return;
  endTracking(true);
  HWND hwnd = w.handle;
  tracking = Tracking{hwnd, bar, part, at - p.thumbStart, at, true};
  SetCapture(hwnd);
  if (part == Part::Thumb) {
    b.trackPos = b.pos;
    return;  // the thumb moves with the pointer: SB_THUMBTRACK per move
  }
  SetTimer(hwnd, repeatTimer, firstRepeatMs, repeat);
  sendScroll(hwnd, bar, codeOf(part));
}

bool scrollTrackingTakes(ThreadQueue& q, const RawInput& e) {
  if (!tracking.hwnd)
    return false;
  if (q.capture != tracking.hwnd || !IsWindow(tracking.hwnd)) {
    endTracking(false);  // the capture went elsewhere: tracking ends without a word
    return false;
  }
  tracking.pointer = along(tracking.bar, e.pt);
  if (e.kind == RawInput::Kind::Move) {
    if (tracking.part == Part::Thumb)
      dragThumb(tracking.pointer);
    else
      tracking.over = stillOver();
    return true;
  }
  if (e.kind == RawInput::Kind::Button && e.code == 0 && !e.down)
    endTracking(true);
  return true;
}

UINT scrollArrowsOff(HWND hwnd, int bar) {
  auto bars = barsOf(hwnd, false);
  return bars && (bar == SB_HORZ || bar == SB_VERT) ? bars->bar[bar].arrowsOff : ESB_ENABLE_BOTH;
}

namespace {

BarsLook lookOf(Wnd& w) {
  BarsLook look;
  look.styles = w.style & (WS_VSCROLL | WS_HSCROLL);
  for (int bar : {SB_HORZ, SB_VERT}) {
    scrollBarRect(w, bar, &look.rect[bar]);
    scrollBarParts(w, bar, &look.parts[bar]);
    look.arrowsOff[bar] = scrollArrowsOff(w.handle, bar);
  }
  return look;
}

}  // namespace

void scrollWindowGone(HWND hwnd) {
  if (tracking.hwnd == hwnd)
    tracking = Tracking{};
  std::lock_guard lock(barsMutex);
  allBars().erase(hwnd);
}

}  // namespace platform

using namespace platform;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  WndPtr w = windowFor(hwnd, bar);
  if (!w)
    return 0;
  if (!info || info->cbSize != sizeof(SCROLLINFO) || (info->fMask & ~(SIF_ALL | SIF_DISABLENOSCROLL))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (w->threadId != currentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  auto bars = barsOf(hwnd, true);
  // A bar that shows what it showed is not drawn again: a window that sets its bars on every
  // line of output (a terminal, a log) spent most of its time repainting identical bars.
  BarsLook before;
  if (redraw)
    before = lookOf(*w);
  Bar& b = bars->bar[bar];
  if (info->fMask & SIF_PAGE)
    b.page = info->nPage;
  if (info->fMask & SIF_RANGE) {
    b.min = info->nMin;
    b.max = info->nMax;
  }
  if (info->fMask & SIF_POS)
    b.pos = info->nPos;
  if (info->fMask & SIF_TRACKPOS)
    b.trackPos = info->nTrackPos;
  clampBar(b);
  int pos = b.pos;
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    if (fits(b) && (info->fMask & SIF_DISABLENOSCROLL)) {
      b.offForNoScroll = true;
      b.arrowsOff = ESB_DISABLE_BOTH;
      setShown(hwnd, *w, bars, bar, true);
    } else if (fits(b)) {
      if (b.offForNoScroll) {
        b.offForNoScroll = false;  // hidden now; shown again, it is needed and enabled
        b.arrowsOff = ESB_ENABLE_BOTH;
      }
      setShown(hwnd, *w, bars, bar, false);
    } else {
      if (b.offForNoScroll) {
        b.offForNoScroll = false;
        b.arrowsOff = ESB_ENABLE_BOTH;
      }
      setShown(hwnd, *w, bars, bar, true);
    }
  }
  if (redraw && !w->destroyed && !(lookOf(*w) == before))
    redrawBars(*w);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  WndPtr w = windowFor(hwnd, bar);
  if (!w)
    return FALSE;
  if (!info || info->cbSize != sizeof(SCROLLINFO) || !(info->fMask & SIF_ALL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto bars = barsOf(hwnd, false);
  if (!bars && !(w->style & styleOf(bar))) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  Bar b = bars ? bars->bar[bar] : Bar{};
  if (info->fMask & SIF_RANGE) {
    info->nMin = b.min;
    info->nMax = b.max;
  }
  if (info->fMask & SIF_PAGE)
    info->nPage = b.page;
  if (info->fMask & SIF_POS)
    info->nPos = b.pos;
  if (info->fMask & SIF_TRACKPOS)
    info->nTrackPos = b.trackPos;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  WndPtr w = windowFor(hwnd, bar);
  if (!w)
    return 0;
  auto bars = barsOf(hwnd, false);
  int old = bars ? bars->bar[bar].pos : 0;
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &info, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (!windowFor(hwnd, bar))
    return FALSE;
  SCROLLINFO info{sizeof info, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  if (!minPos || !maxPos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &info)) {
    *minPos = *maxPos = 0;
    return FALSE;
  }
  *minPos = info.nMin;
  *maxPos = info.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  WndPtr w = windowFor(hwnd, bar, true);
  if (!w)
    return FALSE;
  auto bars = barsOf(hwnd, true);
  if (bar == SB_HORZ || bar == SB_BOTH)
    setShown(hwnd, *w, bars, SB_HORZ, show);
  if ((bar == SB_VERT || bar == SB_BOTH) && !w->destroyed)
    setShown(hwnd, *w, bars, SB_VERT, show);
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bars, UINT arrows) {
  WndPtr w = windowFor(hwnd, int(bars), true);
  if (!w)
    return FALSE;
  if (arrows > ESB_DISABLE_BOTH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto state = barsOf(hwnd, true);
  bool changed = false;
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (int(bars) != bar && int(bars) != SB_BOTH)
      continue;
    Bar& b = state->bar[bar];
    changed |= b.arrowsOff != arrows;
    b.arrowsOff = arrows;
    b.offForNoScroll = false;
  }
  if (changed)
    redrawBars(*w);
  return changed ? TRUE : FALSE;
}
