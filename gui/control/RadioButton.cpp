// RadioButton: creation over "BUTTON", the check state and the preferred size.
#include "gui/control/RadioButton.h"

#include "gui/draw/GdiObjects.h"
#include "gui/window/WindowEvents.h"
#include "gui/window/WindowProc.h"

namespace {

// The platform's check mark, measured once: a quarter of the width and a third of the height of
// the system's 4 by 3 sheet of check boxes.
Point radioCheckMarkSize() {
  static Point size = [] {
    Point measured{13, 13};
    HBITMAP sheet = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECKBOXES));
    BITMAP info{};
    if (sheet && GetObjectW(sheet, sizeof info, &info))
      measured = Point{info.bmWidth / 4, info.bmHeight / 3};
    if (sheet)
      DeleteObject(sheet);
    return measured;
  }();
  return size;
}

}  // namespace

RadioButton::RadioButton(IBase* parent, string const& text, bool firstInGroup) {
  DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (firstInGroup ? WS_GROUP | WS_TABSTOP : 0);
  window_ = createWindow(parent, this, "BUTTON", text, style, 0);
  if (window_)
    window_->setFont(getDefaultFont());
}

void RadioButton::setChecked(bool on) {
  if (window_)
    window_->sendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool RadioButton::isChecked() const {
  return window_ && (window_->sendMessage(BM_GETCHECK, 0, 0) & 1);
}

IDependee* RadioButton::clickEvent() {
  return window_ ? getWindowEvents()->get(window_, WM_COMMAND, 0) : nullDependee();
}

Point RadioButton::getPreferredSize(int, int) {
  if (preferredWidth_ == 0 && preferredHeight_ == 0) {
    ref_ptr<DC> dc = createMeasureDC(window_);
    if (!dc)
      return Point{};
    Point mark = radioCheckMarkSize();
    Point text = dc->getTextExtent(window_->getText());
    preferredWidth_ = text.x + mark.x + 6;
    preferredHeight_ = mark.y > text.y ? mark.y : text.y;
  }
  return Point{preferredWidth_, preferredHeight_};
}

RadioButton* createRadioButton(IBase* parent, string const& text, bool firstInGroup) {
  return controlOrNull(new RadioButton(parent, text, firstInGroup));
}
