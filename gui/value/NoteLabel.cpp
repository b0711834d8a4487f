// The note label: measuring and painting.
#include "gui/value/NoteLabel.h"

#include "gui/draw/GdiObjects.h"
#include "gui/window/WindowClasses.h"

// Shows a fixed text whose wrapped size decides both the preferred size and the rectangle it is
// painted in. Each size request measures again, while painting measures only if no measurement has
// succeeded yet.
NoteLabel::NoteLabel(IBase* parent, string const& text) : text_(text) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
}

void NoteLabel::measure() {
  // Without a drawing context isMeasured_ keeps its value, so a label not yet measured tries again
  // at the next paint.
  ref_ptr<DC> dc = createMeasureDC(window_);
  if (!dc)
    return;
  measured_ = dc->measureWrappedText(text_, wrapWidth);
  isMeasured_ = true;
}

Point NoteLabel::getPreferredSize(int widthHint, int heightHint) {
  measure();
  // The margins match the painting offset of 5 and 3 pixels, counted on both sides: a text of 240
  // by 39 asks for 250 by 45.
  Point wanted{measured_.x + 10, measured_.y + 6};
  return Point{widthHint > wanted.x ? widthHint : wanted.x, heightHint > wanted.y ? heightHint : wanted.y};
}

bool NoteLabel::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  if (msg != WM_PAINT || !window_)
    return false;
  // A note painted before any layout asked its size measures now.
  if (!isMeasured_)
    measure();
  paintBuffered(window_, [this](DC* dc, Rect const& client) {
    fillWithColor(dc, client, Color(COLOR_BTNSHADOW));
    dc->selectFont(getDefaultFont());
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(Color::rgb(255, 255, 255));
    Rect text(Point{client.left + 5, client.top + 3}, measured_);
    // DT_NOPREFIX draws an ampersand as itself instead of underlining the next letter.
    dc->drawText(text, text_, DT_WORDBREAK | DT_NOPREFIX);
  });
  *result = 0;
  return true;
}

NoteLabel* createNoteLabel(IBase* parent, string const& text) {
  return controlOrNull(new NoteLabel(parent, text));
}
