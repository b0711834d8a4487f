// The notification area on X11: each icon is a small X window that asks the screen's tray
// manager to dock it (the XEmbed system tray protocol), paints the icon's pixels over a grey
// ground, follows the hidden state through its XEmbed mapped flag, and turns button presses
// into the icon's mouse messages. Without a tray manager the icons are only recorded.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/WinShell.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11Internal.h"

namespace platform::x11 {
namespace {

constexpr long systemTrayRequestDock = 0;
constexpr unsigned long xembedMapped = 1;
constexpr int iconSide = 22;
constexpr std::uint32_t groundColour = 0xC0C0C0;

TrayWindow* findTray(State& s, HWND owner, unsigned id) {
  for (TrayWindow& t : s.trays) {
    if (t.owner == owner && t.id == id)
      return &t;
  }
  return nullptr;
}

TrayWindow* trayOfWindow(State& s, Window xid) {
  for (TrayWindow& t : s.trays) {
    if (t.xid == xid)
      return &t;
  }
  return nullptr;
}

void setMappedFlag(State& s, TrayWindow& t) {
  unsigned long info[2] = {0, t.hidden ? 0 : xembedMapped};
  XChangeProperty(s.dpy, t.xid, s.xembedInfo, s.xembedInfo, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(info), 2);
}

void dock(State& s, TrayWindow& t) {
  Window manager = trayManager(s);
  if (!manager || t.dockedTo == manager)
    return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = manager;
  e.xclient.message_type = s.trayOpcode;
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = systemTrayRequestDock;
  e.xclient.data.l[2] = long(t.xid);
  XSendEvent(s.dpy, manager, False, NoEventMask, &e);
  t.dockedTo = manager;
}

// The icon centred in the window, its transparent pixels on the grey ground. Only the icon's own
// area is built here; the rest is the window's background, filled by the server. Another client
// may size the window as it likes: building an image of the whole window, pixel by pixel, took
// seconds and gigabytes at every Expose of a huge one.
void paint(State& s, TrayWindow& t) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(s.dpy, t.xid, &root, &x, &y, &w, &h, &border, &depth) || w == 0 || h == 0)
    return;
  XClearArea(s.dpy, t.xid, 0, 0, 0, 0, False);
  int left = (int(w) - t.image.width) / 2;
  int top = (int(h) - t.image.height) / 2;
  int x0 = std::max(left, 0), y0 = std::max(top, 0);
  int x1 = std::min(left + t.image.width, int(w)), y1 = std::min(top + t.image.height, int(h));
  if (x1 <= x0 || y1 <= y0)
    return;
  unsigned iw = unsigned(x1 - x0), ih = unsigned(y1 - y0);
  XImage* image = XCreateImage(s.dpy, s.visual, unsigned(s.depth), ZPixmap, 0, nullptr, iw, ih, 32, 0);
  if (!image)
    return;
  image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * ih));
  if (!image->data) {
    XDestroyImage(image);
    return;
  }
  for (int row = y0; row < y1; ++row) {
    for (int col = x0; col < x1; ++col) {
      std::uint32_t c = groundColour;
      std::uint32_t p =
          t.image.argb[std::size_t(row - top) * std::size_t(t.image.width) + std::size_t(col - left)];
      if (p >> 24)
        c = p & 0xFFFFFF;
      XPutPixel(image, col - x0, row - y0, c);
    }
  }
  s.trayPixelsBuilt += long(iw) * long(ih);
  XPutImage(s.dpy, t.xid, s.gc, image, 0, 0, x0, y0, iw, ih);
  XDestroyImage(image);
}

}  // namespace

void initTray(State& s) {
  std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(s.screen);
  s.traySelection = XInternAtom(s.dpy, selection.c_str(), False);
  s.trayOpcode = XInternAtom(s.dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
  s.xembedInfo = XInternAtom(s.dpy, "_XEMBED_INFO", False);
}

void releaseTray(State& s) {
  for (TrayWindow& t : s.trays)
    XDestroyWindow(s.dpy, t.xid);
  s.trays.clear();
}

Window trayManager(State& s) {
  return s.traySelection ? XGetSelectionOwner(s.dpy, s.traySelection) : 0;
}

void updateTrayIcon(State& s, HWND owner, unsigned id, const TopLevelImage& image, bool hidden) {
  TrayWindow* t = findTray(s, owner, id);
  if (!t) {
    TrayWindow made;
    made.owner = owner;
    made.id = id;
    int side = std::max({iconSide, image.width, image.height});
    XSetWindowAttributes a{};
    a.background_pixel = groundColour;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    made.xid = XCreateWindow(s.dpy, s.root, 0, 0, unsigned(side), unsigned(side), 0, s.depth, InputOutput,
                             s.visual, CWBackPixel | CWEventMask, &a);
    s.trays.push_back(made);
    t = &s.trays.back();
  }
  t->image = image;
  t->hidden = hidden;
  setMappedFlag(s, *t);
  if (hidden)
    XUnmapWindow(s.dpy, t->xid);
  else
    dock(s, *t);
  paint(s, *t);
  XFlush(s.dpy);
}

void removeTrayIcon(State& s, HWND owner, unsigned id) {
  for (auto it = s.trays.begin(); it != s.trays.end(); ++it) {
    if (it->owner == owner && it->id == id) {
      XDestroyWindow(s.dpy, it->xid);
      s.trays.erase(it);
      XFlush(s.dpy);
      return;
    }
  }
}

bool handleTrayEvent(State& s, XEvent& event) {
  TrayWindow* t = trayOfWindow(s, event.xany.window);
  if (!t)
    return false;
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0)
        paint(s, *t);
      break;
    case ButtonPress: {
      UINT message = 0;
      if (event.xbutton.button == Button1) {
        // Two presses within the double-click time make a double click, as on a window.
        bool twice = t->pressed && event.xbutton.time - t->lastPress <= GetDoubleClickTime();
        message = twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        t->pressed = !twice;
        t->lastPress = event.xbutton.time;
      } else if (event.xbutton.button == Button3) {
        message = WM_RBUTTONDOWN;
      }
      if (message)
        trayMouse(t->owner, t->id, message);
      break;
    }
    case ButtonRelease:
      if (event.xbutton.button == Button1)
        trayMouse(t->owner, t->id, WM_LBUTTONUP);
      else if (event.xbutton.button == Button3)
        trayMouse(t->owner, t->id, WM_RBUTTONUP);
      break;
    case ReparentNotify:
      // Back on the root: the tray manager went away; the next update docks with a new one.
      if (event.xreparent.parent == s.root)
        t->dockedTo = 0;
      break;
    default:
      break;
  }
  return true;
}

bool X11Display::trayAvailable() {
  State& s = *state_;
  if (s.lost || GetCurrentThreadId() != s.threadId)
    return false;
  return trayManager(s) != 0;
}

void X11Display::trayIconChanged(HWND owner, unsigned id, const TopLevelImage& image, const std::u16string&,
                                 bool hidden) {
  State& s = *state_;
  if (s.lost || GetCurrentThreadId() != s.threadId)
    return;
  updateTrayIcon(s, owner, id, image, hidden);
}

void X11Display::trayIconGone(HWND owner, unsigned id) {
  State& s = *state_;
  if (s.lost || GetCurrentThreadId() != s.threadId)
    return;
  removeTrayIcon(s, owner, id);
}

unsigned long X11Display::trayWindowOf(HWND owner, unsigned id) const {
  TrayWindow* t = findTray(*state_, owner, id);
  return t ? t->xid : 0;
}

}  // namespace platform::x11
