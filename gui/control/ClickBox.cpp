// ClickBox: painting and the click.
#include "gui/control/ClickBox.h"

#include "gui/control/SenderEvent.h"
#include "gui/window/WindowClasses.h"

// Creates a canvas window with this object as its handler; onMessage then paints a sunken
// button-face panel and reports a click as soon as the left button goes down, without waiting for
// its release.
ClickBox::ClickBox(IBase* parent, Point size, EventListener* listener) : size_(size), listener_(listener) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, false, true);
}

Point ClickBox::getPreferredSize(int widthHint, int) {
  // The hint can only widen the box: 40 by 20 with a hint of 100 gives 100 by 20, with a hint of
  // 25 it stays 40 by 20.
  return Point{size_.x > widthHint ? size_.x : widthHint, size_.y};
}

bool ClickBox::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  if (!window_)
    return false;
  if (msg == WM_PAINT) {
    paintBuffered(window_, [](DC* dc, Rect const& client) {
      Rect r(0, 0, client.width(), client.height());
      fillWithColor(dc, r, Color(COLOR_BTNFACE));
      drawSunkenFrame(dc, r);
    });
  } else if (msg == WM_LBUTTONDOWN) {
    if (listener_) {
      // The listener may drop the box: the event's reference keeps it to the end.
      SenderEvent event(this);
      // Held locally as well, since the member's reference may go during the call.
      ref_ptr<EventListener> listener = listener_;
      listener->onEvent(&event);
    }
  } else {
    return false;
  }
  *result = 0;
  return true;
}

ClickBox* createClickBox(IBase* parent, Point size, EventListener* listener) {
  return controlOrNull(new ClickBox(parent, size, listener));
}
