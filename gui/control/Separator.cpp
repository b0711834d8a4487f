// Separator: its size and its two lines, a lighter and a darker shade of the button face.
#include "gui/control/Separator.h"

#include "gui/draw/GdiObjects.h"
#include "gui/window/WindowClasses.h"

Separator::Separator(IBase* parent, bool vertical) : vertical_(vertical) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
}

Point Separator::getPreferredSize(int widthHint, int heightHint) {
  if (vertical_)
    return Point{4, heightHint > 0 ? heightHint : 0};
  return Point{widthHint > 0 ? widthHint : 0, 4};
}

bool Separator::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  // Paint is the only message handled here; false leaves the others to the window's further
  // handling.
  if (msg != WM_PAINT || !window_)
    return false;
  paintBuffered(window_, [this](DC* dc, Rect const& client) {
    Color face(COLOR_BTNFACE);
    fillWithColor(dc, client, face);
    Rect r = client;
    // Leaves one pixel of button face on each side. A vertical separator 4 wide keeps x = 1 and 2:
    // the light line is drawn at r.left = 1, the dark one at 2, and columns 0 and 3 stay plain.
    r.shrink(Rect(1, 1, 1, 1));
    ref_ptr<Pen> light = createSolidPen(face.scaled(110));
    ref_ptr<Pen> dark = createSolidPen(face.scaled(92));
    dc->selectPen(light);
    if (vertical_)
      dc->line(r.left, r.top, r.left, r.bottom);
    else
      dc->line(r.left, r.top, r.right, r.top);
    // The dark line lies right of or below the light one, directly beside it, which gives the
    // etched look.
    dc->selectPen(dark);
    if (vertical_)
      dc->line(r.left + 1, r.top, r.left + 1, r.bottom);
    else
      dc->line(r.left, r.top + 1, r.right, r.top + 1);
  });
  *result = 0;
  return true;
}

Separator* createSeparator(IBase* parent, bool vertical) {
  return controlOrNull(new Separator(parent, vertical));
}
