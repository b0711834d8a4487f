// Holding the pointer and the keyboard for a popup: presses anywhere on the screen, also on other
// programs' windows and the root, come to us while a menu or a dropped list is open, so that a
// click elsewhere closes it. Owner events: over our own windows the events come as usual.
#include "platform/x11/X11Display.h"
#include "platform/x11/X11Internal.h"

namespace platform::x11 {

bool X11Display::grabInput(HWND popup) {
  State& s = *state_;
  if (s.lost || GetCurrentThreadId() != s.threadId)
    return false;
  if (s.grabbed)
    return true;
  // The root is always viewable, unlike the popup's own window, which is mapped at the next turn.
  constexpr unsigned pointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  if (XGrabPointer(s.dpy, s.root, True, pointerEvents, GrabModeAsync, GrabModeAsync, None, None,
                   CurrentTime) != GrabSuccess)
    return false;
  if (XGrabKeyboard(s.dpy, s.root, True, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
    XUngrabPointer(s.dpy, CurrentTime);
    XFlush(s.dpy);
    return false;
  }
  s.grabbed = true;
  return true;
}

void X11Display::releaseInput() {
  State& s = *state_;
  if (!s.grabbed || GetCurrentThreadId() != s.threadId)
    return;
  s.grabbed = false;
  if (s.lost)
    return;
  XUngrabKeyboard(s.dpy, CurrentTime);
  XUngrabPointer(s.dpy, CurrentTime);
  XFlush(s.dpy);
}

}  // namespace platform::x11
