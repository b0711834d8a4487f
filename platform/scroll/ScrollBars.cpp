// Window scroll bars: where they sit in the frame and how a click on them scrolls.
#include "platform/scroll/ScrollBars.h"

#include "platform/window/Window.h"

namespace platform {

bool scrollBarRect(Wnd& w, int bar, RECT* screen) {
  DWORD style = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  if (!(w.style & style))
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

void beginScrollTracking(Wnd& w, int bar, POINT screen) {}

}  // namespace platform
