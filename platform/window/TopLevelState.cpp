// Tells the display what it needs of each top-level window of the calling thread (title,
// owner, icon, frame kind, size limits, place and state) when a part of it changed, so that a
// screen display keeps no view into the window records and a later one copies nothing.
#include <map>

#include "platform/Display.h"
#include "platform/kernel/Kernel.h"
#include "platform/window/TopLevelState.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

// What was told of a window, with what it was made from where making it costs something.
struct Told {
  TopLevelState state;
  HICON big = nullptr;
  HICON small = nullptr;
  bool iconsMade = false;
  DWORD limitsStyle = 0;  // the frame style WM_GETMINMAXINFO was last asked for
  bool limitsAsked = false;
};

// Per thread: each thread tells of its own windows.
thread_local std::map<HWND, Told> told;

IconImageReader iconReader = nullptr;

TopLevelImage imageOf(HICON handle) {
  return handle && iconReader ? iconReader(handle) : TopLevelImage{};
}

enum class Update { Same, Changed, Destroyed };

// Everything but the icons, which are compared through their handles.
bool sameBesidesIcons(TopLevelState& a, TopLevelState& b) {
  std::vector<TopLevelImage> ia = std::move(a.icons), ib = std::move(b.icons);
  a.icons.clear();
  b.icons.clear();
  bool same = a == b;
  a.icons = std::move(ia);
  b.icons = std::move(ib);
  return same;
}

// Brings `t` up to date with the window.
Update update(Wnd& w, Told& t) {
  TopLevelState& s = t.state;
  // A copy without the icons' pixels: they are compared through their handles.
  std::vector<TopLevelImage> icons = std::move(s.icons);
  s.icons.clear();
  TopLevelState before = s;
  s.icons = std::move(icons);
  bool iconsChanged = false;
  s.title = w.text;
  s.owner = w.owner ? w.owner->handle : nullptr;
  if (!t.iconsMade || t.big != w.iconBig || t.small != w.iconSmall) {
    s.icons.clear();
    for (HICON h : {w.iconBig, w.iconSmall})
      if (TopLevelImage image = imageOf(h); image.width > 0)
        s.icons.push_back(std::move(image));
    t.big = w.iconBig;
    t.small = w.iconSmall;
    t.iconsMade = true;
    iconsChanged = true;
  }
  s.framed = (w.style & WS_CAPTION) == WS_CAPTION;
  s.sizing = w.style & WS_THICKFRAME;
  s.rect = w.rect;
  s.client = w.client;
  s.minimized = w.style & WS_MINIMIZE;
  s.maximized = w.style & WS_MAXIMIZE;
  s.topmost = w.exStyle & WS_EX_TOPMOST;
  // The limits are asked of the procedure once the window is shown, and again when its frame
  // style changes: not at every turn.
  DWORD frameStyle = w.style & (WS_THICKFRAME | WS_CAPTION);
  if (s.framed && s.sizing && w.surface && (!t.limitsAsked || t.limitsStyle != frameStyle)) {
    MINMAXINFO mmi = askMinMax(w);
    if (w.destroyed)
      return Update::Destroyed;
    s.minTrack = SIZE{mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y};
    s.maxTrack = SIZE{mmi.ptMaxTrackSize.x, mmi.ptMaxTrackSize.y};
    t.limitsAsked = true;
    t.limitsStyle = frameStyle;
  }
  return iconsChanged || !sameBesidesIcons(s, before) ? Update::Changed : Update::Same;
}

}  // namespace

void setIconImageReader(IconImageReader reader) {
  iconReader = reader;
}

void pushTopLevelStates() {
  // A procedure asked for its limits may run a nested loop, whose turns come back here.
  thread_local bool pushing = false;
  if (pushing)
    return;
  pushing = true;
  struct Reset {
    ~Reset() { pushing = false; }
  } reset;
  DWORD thread = currentThreadId();
  std::vector<HWND> tops;
  {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    for (const Wnd* c : g.desktop->children)
      if (c->threadId == thread && !c->destroyed)
        tops.push_back(c->handle);
  }
  Display& d = display();
  // Those no longer top-level windows of this thread first: a handle may be given again.
  for (auto it = told.begin(); it != told.end();) {
    WndPtr w = findQuiet(it->first);
    if (w && !w->destroyed && isTopLevel(*w) && w->threadId == thread) {
      ++it;
      continue;
    }
    d.topLevelGone(it->first);
    it = told.erase(it);
  }
  for (HWND h : tops) {
    WndPtr w = findQuiet(h);
    if (!w || w->destroyed)
      continue;
    auto [it, fresh] = told.try_emplace(h);
    Update u = update(*w, it->second);
    if (u == Update::Destroyed)
      continue;
    if (fresh || u == Update::Changed)
      d.topLevelChanged(h, it->second.state);
  }
}

TopLevelImage iconImageForDisplay(HICON icon) {
  return imageOf(icon);
}

}  // namespace platform
