// CheckBox: measuring, painting, keys and mouse.
#include "gui/control/CheckBox.h"

#include "gui/control/SenderEvent.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/Tooltip.h"
#include "gui/window/WindowClasses.h"

namespace {

constexpr uint32_t checkBoxBoxImage = 306;
constexpr uint32_t checkBoxMarkImage = 307;
// Also drawn for a disabled box; only the mark and the text colour then tell the two states apart.
constexpr uint32_t checkBoxBoxPressedImage = 308;
constexpr uint32_t checkBoxMarkDisabledImage = 309;
// Used for measuring and centring, while the icons themselves are drawn with a size of 16.
constexpr int checkBoxBoxSize = 13;

// Shared by key down and key up, so that keysDown_ rises and falls for the same keys.
bool checkBoxIsCheckKey(WPARAM key) {
  return key == VK_SPACE || key == VK_ADD || key == VK_SUBTRACT || key == VK_OEM_PLUS || key == VK_OEM_MINUS;
}

}  // namespace

CheckBox::CheckBox(IBase* parent, string const& text)
    : textColor_(COLOR_BTNTEXT),
      text_(text),
      markEnabled_(programImage(checkBoxMarkImage)),
      markDisabled_(programImage(checkBoxMarkDisabledImage)),
      changed_(new Dependee) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, false, true);
}

void* CheckBox::getInterface(uint32_t id) {
  // The casts matter: the result is a void pointer, and each interface may sit at a different
  // address within the object.
  if (id == ILabel::id)
    return static_cast<ILabel*>(this);
  if (id == ICheckBox::id)
    return static_cast<ICheckBox*>(this);
  return Control::getInterface(id);
}

void CheckBox::setTextColor(Color color) {
  textColor_ = color;
  if (window_)
    window_->invalidate(true);
}

// Does not fire the change event; that happens only for the user's keys and clicks in onMessage.
void CheckBox::setChecked(bool on) {
  checked_ = on;
  if (window_)
    window_->invalidate(true);
}

void CheckBox::enable(bool on) {
  // The enabled state lives in the window alone, so without one there is nothing to set and
  // isEnabled answers false.
  if (!window_)
    return;
  window_->enable(on);
  window_->invalidate(true);
}

bool CheckBox::isEnabled() const {
  return window_ && window_->isEnabled();
}

void CheckBox::setMarkImages(Icon* enabled, Icon* disabled) {
  markEnabled_ = enabled;
  markDisabled_ = disabled;
  if (window_)
    window_->invalidate(true);
}

void CheckBox::setText(string const& text) {
  text_ = text;
  if (window_)
    window_->invalidate(true);
}

Point CheckBox::getPreferredSize(int, int) {
  if (text_.empty())
    return Point{checkBoxBoxSize, checkBoxBoxSize};
  ref_ptr<DC> dc = createMeasureDC(window_);
  if (!dc)
    return Point{};
  Point size = dc->getTextExtent(text_);
  // The text starts at 18, so 20 leaves two pixels after it. A text of 50 by 11 gives 70 by 13,
  // since the height never falls below the box.
  return Point{size.x + 20, size.y > checkBoxBoxSize ? size.y : checkBoxBoxSize};
}

IWindow* CheckBox::getTooltip(Point) {
  return tooltip_.empty() ? nullptr : createTooltipWindow(tooltip_);
}

void CheckBox::paint(DC* dc, Rect const& client) {
  bool enabled = window_->isEnabled();
  dc->selectFont(getDefaultFont());
  dc->setBkMode(TRANSPARENT);
  dc->setTextColor(enabled ? textColor_ : Color(COLOR_GRAYTEXT));
  fillWithColor(dc, client, Color(COLOR_BTNFACE));
  // Dragging the pointer off the box with the button held brings back the normal look, while a
  // held key keeps the pressed one.
  uint32_t box = (pressed_ && inside_) || keysDown_ != 0 ? checkBoxBoxPressedImage
                 : enabled                               ? checkBoxBoxImage
                                                         : checkBoxBoxPressedImage;
  // In a client area 21 high the box starts at 4.
  int y = (client.height() - checkBoxBoxSize) / 2;
  dc->drawIcon(0, y, programImage(box), 16);
  if (checked_)
    dc->drawIcon(0, y, enabled ? markEnabled_.get() : markDisabled_.get(), 16);
  TEXTMETRICW metrics{};
  dc->getTextMetrics(&metrics);
  dc->textOut(18, (client.height() - metrics.tmHeight) / 2, text_);
  if (window_->hasFocus()) {
    ref_ptr<Pen> pen = createSolidPen(Color::fromColorRef(0));
    dc->selectPen(pen);
    // The focus frame surrounds the text; without text it is drawn inside the box instead.
    if (!text_.empty())
      dc->drawFocusRect(Rect(client.left + 16, client.top, client.right, client.bottom));
    else
      dc->drawFocusRect(Rect(3, 3, 10, 10));
  }
}

void CheckBox::fireChange() {
  SenderEvent event(this);
  // The extra reference keeps the event source alive if a listener releases the check box during
  // the firing.
  ref_ptr<Dependee> source = changed_;
  source->fire(&event);
}

bool CheckBox::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!window_)
    return false;
  // Meaningful for the mouse messages only; other messages carry something else in lParam.
  Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      window_->invalidate(true);
      break;
    case WM_KEYDOWN:
      // A held key repeats its WM_KEYDOWN (bit 30 set): only the first press counts.
      if (!(lParam & (1 << 30)) && checkBoxIsCheckKey(wParam)) {
        // Counts the keys held at once, so the box looks pressed until the last one is up, and
        // only the first needs a repaint.
        if (keysDown_++ == 0)
          window_->invalidate(true);
      }
      break;
    case WM_KEYUP:
      if (!checkBoxIsCheckKey(wParam))
        return false;
      // Space toggles, plus sets and minus clears. The event fires even when plus meets a box
      // already checked, so listeners should read the state and not assume it changed.
      if (wParam == VK_SPACE)
        checked_ = !checked_;
      else
        checked_ = wParam == VK_ADD || wParam == VK_OEM_PLUS;
      // A key that went down before the box had the focus was never counted.
      if (keysDown_ > 0)
        --keysDown_;
      window_->invalidate(true);
      fireChange();
      break;
    case WM_LBUTTONDOWN:
      pressed_ = inside_ = true;
      window_->setFocus();
      // With the capture the release arrives here even outside the window, where it must end the
      // press without toggling.
      window_->setCapture();
      window_->invalidate(true);
      break;
    case WM_MOUSEMOVE:
      if ((wParam & MK_LBUTTON) && pressed_) {
        bool now = window_->getClientRect().contains(point);
        // Repaints only when the pointer crosses the edge, not at every move.
        if (now != inside_) {
          inside_ = now;
          window_->invalidate(true);
        }
      }
      break;
    case WM_LBUTTONUP: {
      window_->releaseCapture();
      window_->invalidate(true);
      inside_ = false;
      // Read before pressed_ is cleared. A release counts only if the press began here and the
      // pointer is still inside, so dragging off cancels the click.
      bool toggle = pressed_ && window_->getClientRect().contains(point);
      pressed_ = false;
      if (toggle) {
        // The new state is in place, and the press is over, before listeners run.
        checked_ = !checked_;
        fireChange();
      }
      break;
    }
    case WM_PAINT:
      // paint uses window_ untested; the check at the top of onMessage covers it.
      paintBuffered(window_, [this](DC* dc, Rect const& client) { paint(dc, client); });
      break;
    default:
      return false;
  }
  *result = 0;
  return true;
}

CheckBox* createCheckBox(IBase* parent, string const& text) {
  return controlOrNull(new CheckBox(parent, text));
}
