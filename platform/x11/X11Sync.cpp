// Brings each top-level window's X window in line with it once per loop turn: created at its
// first surface, mapped while shown, placed (a captioned window by its client area, so that the
// window manager's frame stands where ours would), and its properties for the window manager:
// title, class, owner, icon, size hints, state. The window system stays the one truth: it
// pushes what a window needs (TopLevelState) when that changes, and nothing here reads its records.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Input.h"
#include "platform/WinInput.h"
#include "platform/x11/X11Internal.h"
#include "runtime/UtfCodec.h"

namespace platform::x11 {
namespace {

constexpr long eventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                           ButtonReleaseMask | PointerMotionMask | EnterWindowMask | StructureNotifyMask |
                           FocusChangeMask | PropertyChangeMask | KeymapStateMask;

// The X window's rectangle on the root: the client area of a captioned window, else all of it.
RECT wantedRect(const TopLevelState& w, bool managed) {
  if (!managed)
    return w.rect;
  return RECT{w.rect.left + w.client.left, w.rect.top + w.client.top, w.rect.left + w.client.right,
              w.rect.top + w.client.bottom};
}

std::string toUtf8(const std::u16string& text) {
  std::string out;
  utf::utf16ToUtf8Bytes(text.data(), text.size(),
                        [&out](const char* bytes, unsigned n) { out.append(bytes, n); });
  return out;
}

void setTitle(State& s, TopWindow& t, const std::u16string& title) {
  std::string utf8 = toUtf8(title);
  auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  XChangeProperty(s.dpy, t.xid, s.atoms.netWmName, s.atoms.utf8String, 8, PropModeReplace, bytes,
                  int(utf8.size()));
  XChangeProperty(s.dpy, t.xid, XA_WM_NAME, s.atoms.utf8String, 8, PropModeReplace, bytes, int(utf8.size()));
  t.title = title;
  t.titleSet = true;
}

void setOwner(State& s, TopWindow& t, HWND owner) {
  auto it = owner ? s.windows.find(owner) : s.windows.end();
  if (it != s.windows.end() && it->second.xid)
    XSetTransientForHint(s.dpy, t.xid, it->second.xid);
  else
    XDeleteProperty(s.dpy, t.xid, s.atoms.wmTransientFor);
  t.owner = owner;
  t.ownerSet = it != s.windows.end() || !owner;
}

// _NET_WM_ICON: width, height and ARGB rows of each image, as longs (format 32).
void setIcon(State& s, TopWindow& t, const std::vector<TopLevelImage>& icons) {
  std::vector<long> data;
  for (const TopLevelImage& icon : icons) {
    data.push_back(icon.width);
    data.push_back(icon.height);
    for (std::uint32_t pixel : icon.argb)
      data.push_back(long(pixel));
  }
  if (data.empty())
    XDeleteProperty(s.dpy, t.xid, s.atoms.netWmIcon);
  else
    XChangeProperty(s.dpy, t.xid, s.atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  t.icons = icons;
  t.iconSet = true;
}

// WM_NORMAL_HINTS: where we placed it, and the sizes it keeps to: those WM_GETMINMAXINFO
// answers for a sizing border (the window system asks when the style changes), else the size it
// has.
void setSizeHints(State& s, TopWindow& t, const TopLevelState& w) {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints)
    return;
  RECT r = wantedRect(w, true);
  // The position is the client area's own (static gravity): with the default gravity a
  // reparenting manager put its frame there and the client a border and a title further on, so
  // every placement saved and restored moved the window by that much.
  hints->flags = USPosition | PPosition | PMinSize | PMaxSize | PWinGravity;
  hints->win_gravity = StaticGravity;
  hints->x = r.left;
  hints->y = r.top;
  RECT in{w.client.left, w.client.top, (w.rect.right - w.rect.left) - w.client.right,
          (w.rect.bottom - w.rect.top) - w.client.bottom};
  if (w.sizing) {
    hints->min_width = std::max<int>(1, w.minTrack.cx - in.left - in.right);
    hints->min_height = std::max<int>(1, w.minTrack.cy - in.top - in.bottom);
    hints->max_width = std::max<int>(hints->min_width, w.maxTrack.cx - in.left - in.right);
    hints->max_height = std::max<int>(hints->min_height, w.maxTrack.cy - in.top - in.bottom);
  } else {
    hints->min_width = hints->max_width = std::max<int>(1, r.right - r.left);
    hints->min_height = hints->max_height = std::max<int>(1, r.bottom - r.top);
  }
  XSetWMNormalHints(s.dpy, t.xid, hints);
  XFree(hints);
  t.hintsSizing = w.sizing;
  t.hintsMin = w.minTrack;
  t.hintsMax = w.maxTrack;
  t.hintsSize = SIZE{r.right - r.left, r.bottom - r.top};
  t.hintsSet = true;
}

// _NET_WM_STATE before mapping is ours to set; afterwards the window manager is asked.
void setStateProperty(State& s, TopWindow& t, const TopLevelState& w) {
  std::vector<Atom> list;
  if (w.topmost)
    list.push_back(s.atoms.netWmStateAbove);
  if (w.maximized) {
    list.push_back(s.atoms.netWmStateMaxVert);
    list.push_back(s.atoms.netWmStateMaxHorz);
  }
  XChangeProperty(s.dpy, t.xid, s.atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
  t.topmost = w.topmost;
  t.maximizedTold = w.maximized;
}

void askState(State& s, TopWindow& t, bool add, Atom first, Atom second) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = t.xid;
  e.xclient.message_type = s.atoms.netWmState;
  e.xclient.format = 32;
  e.xclient.data.l[0] = add ? 1 : 0;
  e.xclient.data.l[1] = long(first);
  e.xclient.data.l[2] = long(second);
  e.xclient.data.l[3] = 1;
  XSendEvent(s.dpy, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void createXWindow(State& s, TopWindow& t, const TopLevelState& w) {
  t.managed = w.framed;
  RECT r = wantedRect(w, t.managed);
  XSetWindowAttributes a{};
  a.override_redirect = t.managed ? False : True;
  a.event_mask = eventMask;
  a.background_pixmap = None;
  a.bit_gravity = NorthWestGravity;
  a.save_under = t.managed ? False : True;
  t.xid = XCreateWindow(s.dpy, s.root, r.left, r.top, unsigned(std::max<LONG>(1, r.right - r.left)),
                        unsigned(std::max<LONG>(1, r.bottom - r.top)), 0, s.depth, InputOutput, s.visual,
                        CWOverrideRedirect | CWEventMask | CWBackPixmap | CWBitGravity | CWSaveUnder, &a);
  t.placed = r;
  s.byX[t.xid] = t.hwnd;
  if (s.im)
    t.ic = XCreateIC(s.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, t.xid,
                     XNFocusWindow, t.xid, nullptr);
  long pid = long(getpid());
  XChangeProperty(s.dpy, t.xid, s.atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  if (!t.managed)
    return;
  XSetWMProtocols(s.dpy, t.xid, &s.atoms.wmDeleteWindow, 1);
  XClassHint cls;
  std::string instance = program_invocation_short_name;
  cls.res_name = instance.data();
  char className[] = "Zorv";
  cls.res_class = className;
  XSetClassHint(s.dpy, t.xid, &cls);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = w.minimized ? IconicState : NormalState;
  XSetWMHints(s.dpy, t.xid, &hints);
  Atom type = w.owner ? s.atoms.netWmWindowTypeDialog : s.atoms.netWmWindowTypeNormal;
  XChangeProperty(s.dpy, t.xid, s.atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  setStateProperty(s, t, w);
  t.iconicTold = w.minimized;
  setSizeHints(s, t, w);
}

void syncShown(State& s, TopWindow& t, const TopLevelState& w) {
  bool minimised = w.minimized;
  if (t.managed) {
    if (!t.titleSet || t.title != w.title)
      setTitle(s, t, w.title);
    if (!t.ownerSet || t.owner != w.owner)
      setOwner(s, t, w.owner);
    if (!t.iconSet || t.icons != w.icons)
      setIcon(s, t, w.icons);
    if (!t.hintsSet || t.hintsSizing != w.sizing ||
        (w.sizing && (t.hintsMin != w.minTrack || t.hintsMax != w.maxTrack)))
      setSizeHints(s, t, w);
  }
  if (!minimised) {
    RECT r = wantedRect(w, t.managed);
    if (!EqualRect(&r, &t.placed) && r.right > r.left && r.bottom > r.top) {
      // Only what we changed goes out: a move by the window manager or the user that we have
      // not heard of yet stands through our resize (a resize sent with our old place put the
      // window back where it had been, and the move's notice then read that place).
      unsigned width = unsigned(r.right - r.left), height = unsigned(r.bottom - r.top);
      bool moved = r.left != t.placed.left || r.top != t.placed.top;
      bool sized =
          LONG(width) != t.placed.right - t.placed.left || LONG(height) != t.placed.bottom - t.placed.top;
      if (moved && sized)
        XMoveResizeWindow(s.dpy, t.xid, r.left, r.top, width, height);
      else if (moved)
        XMoveWindow(s.dpy, t.xid, r.left, r.top);
      else
        XResizeWindow(s.dpy, t.xid, width, height);
      t.placed = r;
      if (t.managed && !w.sizing &&
          (t.hintsSize.cx != r.right - r.left || t.hintsSize.cy != r.bottom - r.top))
        setSizeHints(s, t, w);
    }
  }
  if (!t.mapped) {
    if (t.managed)
      setStateProperty(s, t, w);
    XMapWindow(s.dpy, t.xid);
    t.mapped = true;
    if (t.managed && minimised)
      XIconifyWindow(s.dpy, t.xid, s.screen);
    t.iconicTold = t.managed && minimised;
    return;
  }
  if (!t.managed) {
    return;
  }
  if (minimised && !t.iconicTold) {
    XIconifyWindow(s.dpy, t.xid, s.screen);
    t.iconicTold = true;
  } else if (!minimised && t.iconicTold) {
    XMapWindow(s.dpy, t.xid);
    t.iconicTold = false;
  }
  bool topmost = w.topmost;
  if (topmost != t.topmost) {
    askState(s, t, topmost, s.atoms.netWmStateAbove, 0);
    t.topmost = topmost;
  }
  bool maximized = w.maximized && !minimised;
  if (maximized != t.maximizedTold && !minimised) {
    askState(s, t, maximized, s.atoms.netWmStateMaxVert, s.atoms.netWmStateMaxHorz);
    t.maximizedTold = maximized;
  }
}

void syncHidden(State& s, TopWindow& t) {
  if (!t.mapped)
    return;
  if (t.managed)
    XWithdrawWindow(s.dpy, t.xid, s.screen);
  else
    XUnmapWindow(s.dpy, t.xid);
  t.mapped = false;
  t.viewable = false;
  t.iconicTold = false;
}

// X focus follows the window system's active window when that is a shown managed window; X
// reports what the window manager or the user did through FocusIn and FocusOut.
void syncFocus(State& s) {
  HWND active = GetActiveWindow();
  if (!active || active == s.focusTold)
    return;
  auto it = s.windows.find(active);
  if (it == s.windows.end() || !it->second.managed || !it->second.viewable || it->second.iconicTold)
    return;
  XSetInputFocus(s.dpy, it->second.xid, RevertToParent, CurrentTime);
  s.focusTold = active;
}

// The X server stacks our windows as the window system does. Nothing else raised them without
// a window manager, and under one that leaves stacking to the program: a window activated by a
// click stayed under the one that covered it, and the owner clicked came over its own dialogs
// in the window system's order while the screen kept them on top, so later clicks on the
// dialogs reached the owner. Only windows whose place changed are raised, from the lowest up;
// the popups (menus, lists, tips: not framed) go on top again after the framed windows.
void syncStacking(State& s) {
  std::vector<HWND> order;
  for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    auto it = s.windows.find(h);
    if (it != s.windows.end() && it->second.xid && it->second.mapped && !it->second.iconicTold)
      order.push_back(h);
  }
  if (order == s.stackTold)
    return;
  // What the server holds now: the windows told before (those still there) under those mapped
  // since, which the server put on top.
  std::vector<HWND> held;
  for (HWND h : order)
    if (std::find(s.stackTold.begin(), s.stackTold.end(), h) == s.stackTold.end())
      held.push_back(h);
  for (HWND h : s.stackTold)
    if (std::find(order.begin(), order.end(), h) != order.end())
      held.push_back(h);
  // The first place from the bottom where the two differ: everything above it is raised.
  std::size_t same = 0;
  while (same < order.size() && order[order.size() - 1 - same] == held[held.size() - 1 - same])
    ++same;
  bool raisedFramed = false;
  for (std::size_t i = order.size() - same; i-- > 0;) {
    TopWindow& t = s.windows[order[i]];
    if (!t.managed)
      continue;
    XRaiseWindow(s.dpy, t.xid);
    raisedFramed = true;
  }
  if (raisedFramed)
    for (std::size_t i = order.size(); i-- > 0;) {
      TopWindow& t = s.windows[order[i]];
      if (!t.managed)
        XRaiseWindow(s.dpy, t.xid);
    }
  s.stackTold = std::move(order);
}

void syncCursor(State& s) {
  HCURSOR cursor = GetCursor();
  for (auto& [hwnd, t] : s.windows) {
    if (!t.xid || (t.cursorSet && t.cursor == cursor))
      continue;
    Cursor c = cursorFor(s, cursor);
    if (c)
      XDefineCursor(s.dpy, t.xid, c);
    else
      XUndefineCursor(s.dpy, t.xid);
    t.cursor = cursor;
    t.cursorSet = true;
  }
}

}  // namespace

void destroyTopWindow(State& s, TopWindow& t) {
  if (t.ic)
    XDestroyIC(t.ic);
  t.ic = nullptr;
  if (t.xid) {
    s.byX.erase(t.xid);
    XDestroyWindow(s.dpy, t.xid);
  }
  t.xid = 0;
  if (t.damage)
    cairo_region_destroy(t.damage);
  t.damage = nullptr;
  if (s.focusTold == t.hwnd)
    s.focusTold = nullptr;
  if (s.focusHeld == t.hwnd)
    s.focusHeld = nullptr;
}

void syncWindows(State& s) {
  // What the window manager did waits in the queue: telling the server our windows as they
  // stand would undo it (a resize fought back, a focus taken back).
  if (windowManagerEventsPending())
    return;
  for (auto& [hwnd, t] : s.windows) {
    if (!t.surface) {
      if (t.xid)
        syncHidden(s, t);
      continue;
    }
    if (!t.stateKnown)
      continue;  // told before the next turn
    if (!t.xid)
      createXWindow(s, t, t.state);
    if (s.lost)
      return;
    syncShown(s, t, t.state);
  }
  syncStacking(s);
  syncFocus(s);
  syncCursor(s);
}

POINT surfaceOffset(const TopWindow& t) {
  if (!t.managed)
    return POINT{0, 0};
  return POINT{t.state.client.left, t.state.client.top};
}

}  // namespace platform::x11
