// X events handed to the window system: input through the raw-input path, exposures re-presented
// from the surface (no WM_PAINT: the pixels are all there), and what the window manager did
// (moves and sizes, focus, iconify and maximise) through the same path, so that nothing a
// window procedure does runs inside this dispatch; the close box is posted.
// Events of windows already gone are dropped.
#include <X11/XKBlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include "platform/Input.h"
#include "platform/x11/X11Internal.h"
#include "platform/x11/X11Keys.h"

namespace platform::x11 {
namespace {

void pointerTo(int x, int y) {
  POINT now;
  if (GetCursorPos(&now) && now.x == x && now.y == y)
    return;
  inputPointerMove(POINT{x, y});
}

// `t` is null for a key reported to the root while a popup holds the keyboard.
void key(State& s, TopWindow* t, XKeyEvent& e, bool down) {
  // Keycode 0 is no key: it is the commit of a composition the input method began. Looked up
  // without one, the built-in input method read compose state that was never set and crashed.
  if (e.keycode == 0) {
    if (!down || !s.composing)
      return;
    s.composing = false;
  }
  KeySym sym = XLookupKeysym(&e, 0);
  // With NumLock the keypad types digits: its second symbol names the key.
  if (sym >= XK_KP_Home && sym <= XK_KP_Delete && (e.state & Mod2Mask)) {
    KeySym digit = XLookupKeysym(&e, 1);
    if ((digit >= XK_KP_0 && digit <= XK_KP_9) || digit == XK_KP_Decimal || digit == XK_KP_Separator)
      sym = digit;
  }
  int vk = virtualKeyOf(sym, e.keycode >= 8 ? e.keycode - 8 : 0);
  if (!down) {
    if (vk)
      inputKey(vk, false);
    return;
  }
  // The layout's text without Control: the window system makes the control codes.
  XKeyEvent plain = e;
  plain.state &= ~ControlMask;
  char small[64];
  std::vector<char> large;
  char* text = small;
  KeySym typed = NoSymbol;
  int n = 0;
  if (t && t->ic) {
    Status status = 0;
    n = Xutf8LookupString(t->ic, &plain, text, int(sizeof small), &typed, &status);
    if (status == XBufferOverflow) {
      // A long commit of an input method: asked again with room for all of it.
      large.resize(std::size_t(n) + 1);
      text = large.data();
      n = Xutf8LookupString(t->ic, &plain, text, n, &typed, &status);
    }
    if (status != XLookupChars && status != XLookupBoth)
      n = 0;
  } else {
    XLookupString(&plain, text, int(sizeof small), &typed, nullptr);
    n = 0;  // Latin-1 bytes: the symbol says the same
  }
  reportKeyText(vk, true, text, n, characterOfKeysym(typed));
}

void button(XButtonEvent& e, bool down) {
  pointerTo(e.x_root, e.y_root);
  switch (e.button) {
    case Button1:
      inputButton(0, down);
      break;
    case Button2:
      inputButton(2, down);
      break;
    case Button3:
      inputButton(1, down);
      break;
    case Button4:
      if (down)
        inputWheel(WHEEL_DELTA);
      break;
    case Button5:
      if (down)
        inputWheel(-WHEEL_DELTA);
      break;
    default:
      break;
  }
}

// The window manager moved or sized a framed window: the window system follows when the
// window's thread retrieves it, through SetWindowPos, which keeps its own limits (the next turn
// puts them back on the X window).
void configured(State& s, TopWindow& t, XConfigureEvent& e) {
  if (!t.managed)
    return;
  int x = e.x, y = e.y;
  if (!e.send_event) {
    Window child;
    if (!XTranslateCoordinates(s.dpy, t.xid, s.root, 0, 0, &x, &y, &child))
      return;
  }
  RECT r{x, y, x + e.width, y + e.height};
  if (EqualRect(&r, &t.placed))
    return;
  t.placed = r;
  inputWindowPlaced(t.hwnd, r);
}

std::vector<long> readLongs(State& s, Window window, Atom property) {
  std::vector<long> out;
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(s.dpy, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32)
    out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data)
    XFree(data);
  return out;
}

void stateChanged(State& s, TopWindow& t, Atom property) {
  if (!t.managed || !t.mapped)
    return;
  if (property == s.atoms.wmState) {
    std::vector<long> v = readLongs(s, t.xid, s.atoms.wmState);
    if (v.empty())
      return;
    if (v[0] == IconicState && !t.iconicTold) {
      t.iconicTold = true;
      inputWindowShowState(t.hwnd, SW_MINIMIZE);
    } else if (v[0] == NormalState && t.iconicTold) {
      t.iconicTold = false;
      inputWindowShowState(t.hwnd, SW_RESTORE);
    }
    return;
  }
  std::vector<long> v = readLongs(s, t.xid, s.atoms.netWmState);
  bool vert = false, horz = false;
  for (long a : v) {
    vert |= Atom(a) == s.atoms.netWmStateMaxVert;
    horz |= Atom(a) == s.atoms.netWmStateMaxHorz;
  }
  if (t.iconicTold)
    return;
  if (vert && horz && !t.maximizedTold) {
    t.maximizedTold = true;
    inputWindowShowState(t.hwnd, SW_MAXIMIZE);
  } else if (!(vert && horz) && t.maximizedTold) {
    t.maximizedTold = false;
    inputWindowShowState(t.hwnd, SW_RESTORE);
  }
}

// Input reported to the root while a popup holds the pointer and the keyboard: presses and
// keys outside our windows, which the popup takes through the usual path.
void grabbedInput(State& s, XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      key(s, nullptr, event.xkey, event.type == KeyPress);
      break;
    case ButtonPress:
    case ButtonRelease:
      inputPointerOver(nullptr);
      button(event.xbutton, event.type == ButtonPress);
      break;
    case MotionNotify:
      inputPointerOver(nullptr);
      pointerTo(event.xmotion.x_root, event.xmotion.y_root);
      break;
    default:
      break;
  }
}

void refreshMonitors(State& s) {
  std::vector<Monitor> list = readMonitors(s);
  std::lock_guard lock(s.monitorMutex);
  s.monitors = std::move(list);
}

// The keyboard as the server holds it, sent after each FocusIn and EnterNotify of our windows:
// keys that went up while another window (or one of ours that is gone) had the focus are let go,
// since their releases never came here. Alt+F4 closed the window the Alt went down in, and the
// Alt stayed down for every window after it: Ctrl+A typed "a" until Alt was pressed again.
void keymapNow(State& s, XKeymapEvent const& e) {
  bool held[256] = {};
  // Byte n holds keycodes 8n to 8n + 7 (Xlib puts back the first byte, which the server leaves
  // out since keycodes start at 8).
  for (int keycode = 8; keycode < 256; ++keycode) {
    if (!(e.key_vector[keycode / 8] & (1 << (keycode % 8))))
      continue;
    KeySym sym = XkbKeycodeToKeysym(s.dpy, KeyCode(keycode), 0, 0);
    if (int vk = virtualKeyOf(sym, unsigned(keycode - 8)); vk > 0 && vk < 256)
      held[vk] = true;
  }
  inputKeysHeld(held);
}

// While the X focus is PointerRoot (or the root), as a window manager leaves it for windows it
// gives no focus to itself (twm: those without a title bar, or the pointer on its way between
// two windows), the keys reach the window under the pointer, which hears no FocusIn of its own:
// an EnterNotify with its focus flag, a key reported on it, or the focus found there at the end
// of a batch says so. That window is activated: the keys went nowhere (no active window), or to
// the window a click had activated just before the manager's change of focus deactivated it,
// until a second click. The activation then gives the window the X focus itself (syncFocus), as
// every activation of the program does: the keyboard stays with the active window wherever the
// pointer goes, as without a window manager, where the X focus starts as PointerRoot. A framed
// window only; a window X reported holding the focus itself hears it through its FocusIn, in
// order, so keys typed ahead into it before the program's own focus request moved the focus on
// stay with the window the program activated.
void keysFollowPointer(State& s, TopWindow& t) {
  if (s.grabbed || !t.managed || s.focusHeld == t.hwnd || s.focusTold == t.hwnd)
    return;
  inputActivation(t.hwnd);
}

// The framed window of ours under the pointer, or null. XQueryPointer names the child of a
// window that holds the pointer: from the root down through a manager's frame to ours. A frame
// may go meanwhile: its error is trapped.
TopWindow* framedWindowUnderPointer(State& s) {
  Window at = s.root;
  TopWindow* found = nullptr;
  s.trapping++;
  int before = s.trapped;
  for (int depth = 0; depth < 8 && !found; ++depth) {
    Window root = 0, child = 0;
    int rootX, rootY, x, y;
    unsigned mask;
    if (!XQueryPointer(s.dpy, at, &root, &child, &rootX, &rootY, &x, &y, &mask) || !child ||
        s.trapped != before)
      break;
    found = topWindowOf(s, child);
    at = child;
  }
  s.trapping--;
  return found && found->managed && s.trapped == before ? found : nullptr;
}

// Key and button events another client sent (XSendEvent sets send_event; the server's own never
// have it) carry no trusted input: any program on the display can send them to any window, with
// any keycode, and none of them is the user's.
bool isForgedInput(XEvent const& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
      return event.xany.send_event;
    default:
      return false;
  }
}

}  // namespace

void handleEvent(State& s, XEvent& event) {
  if (isForgedInput(event))
    return;
  if (XFilterEvent(&event, None)) {
    if (event.type == KeyPress)
      s.composing = true;
    return;
  }
  if (event.type == KeymapNotify) {
    keymapNow(s, event.xkeymap);
    return;
  }
  if (event.type == MappingNotify) {
    // Keys looked up from now on use the new map (another client changed the layout).
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  if (handleClipboardEvent(s, event))
    return;
  if (handleTrayEvent(s, event))
    return;
  if (s.randrEventBase >= 0 && event.type == s.randrEventBase + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&event);
    refreshMonitors(s);
    return;
  }
  if (event.xany.window == s.root) {
    if (event.type == PropertyNotify && event.xproperty.atom == s.atoms.netWorkArea)
      refreshMonitors(s);
    else if (s.grabbed)
      grabbedInput(s, event);
    return;
  }
  TopWindow* t = topWindowOf(s, event.xany.window);
  if (!t)
    return;  // a window already destroyed, or not ours
  switch (event.type) {
    case Expose: {
      POINT o = surfaceOffset(*t);
      XExposeEvent& e = event.xexpose;
      if (t->surface)
        addDamage(*t, RECT{e.x + o.x, e.y + o.y, e.x + o.x + e.width, e.y + o.y + e.height});
      break;
    }
    case MapNotify:
      t->viewable = true;
      break;
    case UnmapNotify:
      t->viewable = false;
      break;
    case ConfigureNotify:
      configured(s, *t, event.xconfigure);
      break;
    case ClientMessage:
      if (event.xclient.message_type == s.atoms.wmProtocols &&
          Atom(event.xclient.data.l[0]) == s.atoms.wmDeleteWindow)
        // Posted, not sent: a close command may open a modal loop ("save changes?"), and one
        // opened from inside this dispatch would get no X events and no window sync.
        PostMessageW(t->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case FocusIn:
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
        break;
      if (event.xfocus.detail == NotifyPointer) {
        // The focus became PointerRoot with the pointer in this window: the keys come here. It
        // was ignored, and the application stayed inactive while the keys arrived.
        s.focusHeld = nullptr;
        if (t->managed)
          s.focusOutPending = false;
        keysFollowPointer(s, *t);
        break;
      }
      s.focusHeld = t->hwnd;
      s.focusOutPending = false;
      s.focusTold = t->hwnd;
      if (t->ic)
        XSetICFocus(t->ic);
      inputActivation(t->hwnd);
      break;
    case FocusOut:
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
          event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer)
        break;
      if (t->ic)
        XUnsetICFocus(t->ic);
      if (s.focusHeld == t->hwnd)
        s.focusHeld = nullptr;
      s.focusOutPending = true;
      break;
    case PropertyNotify:
      if (event.xproperty.atom == s.atoms.wmState || event.xproperty.atom == s.atoms.netWmState)
        stateChanged(s, *t, event.xproperty.atom);
      break;
    case KeyPress:
    case KeyRelease:
      if (event.type == KeyPress)
        keysFollowPointer(s, *t);
      key(s, t, event.xkey, event.type == KeyPress);
      break;
    case ButtonPress:
    case ButtonRelease:
      // The window X reported the press in is the one the person sees under the pointer (the
      // window system's own stacking is not asked: a click on a dialog reached the owner that
      // the window system had raised over it, while the screen still showed the dialog on top).
      inputPointerOver(t->hwnd);
      button(event.xbutton, event.type == ButtonPress);
      break;
    case MotionNotify: {
      // Only the latest of the moves waiting in a row counts. A move behind a press or a release
      // stays behind it: taken ahead, it was undone by the press's own position, and a drag
      // begun by the press lost the pointer's way to its target.
      XEvent next;
      while (XEventsQueued(s.dpy, QueuedAlready) > 0) {
        XPeekEvent(s.dpy, &next);
        if (next.type != MotionNotify || next.xany.window != event.xany.window)
          break;
        XNextEvent(s.dpy, &event);
      }
      inputPointerOver(t->hwnd);
      pointerTo(event.xmotion.x_root, event.xmotion.y_root);
      break;
    }
    case EnterNotify:
      inputPointerOver(t->hwnd);
      pointerTo(event.xcrossing.x_root, event.xcrossing.y_root);
      // The focus flag: the keys go to this window now (the focus is PointerRoot or the root,
      // or this window holds it, which its FocusIn told before).
      if (event.xcrossing.focus && event.xcrossing.mode == NotifyNormal)
        keysFollowPointer(s, *t);
      break;
    default:
      break;
  }
}

void finishEventBatch(State& s) {
  if (!s.focusOutPending)
    return;
  s.focusOutPending = false;
  // Focus that went to another of our windows arrived as FocusIn in the same batch; what is
  // left went to another client: the application is no longer active.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(s.dpy, &focus, &revert);
  if (s.lost || topWindowOf(s, focus))
    return;
  // A manager whose focus follows the pointer passes it through PointerRoot on its way from one
  // of our windows to another: with the pointer in ours the keys still come to us. Taken for
  // another program's, the change deactivated the window a click had just activated.
  if (focus == PointerRoot || focus == s.root) {
    if (TopWindow* under = framedWindowUnderPointer(s)) {
      keysFollowPointer(s, *under);
      return;
    }
  }
  s.focusTold = nullptr;
  inputActivation(nullptr);
}

}  // namespace platform::x11
