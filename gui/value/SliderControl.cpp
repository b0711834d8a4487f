// The slider over the system trackbar.
#include "gui/value/SliderControl.h"

#include "base/MemberListener.h"
#include "gui/window/WindowEvents.h"
#include "gui/window/WindowProc.h"
#include "platform/WinControls.h"

// Keeps an int32_t in step with a system trackbar. The constructor creates the window, sets the
// range and puts the thumb at the minimum before it subscribes to the notifications. After that
// setValue pushes a value to the thumb, while onNotify reads the thumb back and fires the change
// when the position differs from value_. If the window could not be created, the control still
// stores and returns its value.
SliderControl::SliderControl(IBase* parent, int32_t minimum, int32_t maximum) : value_(minimum) {
  window_ = createWindow(parent, this, "msctls_trackbar32", string(),
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_FIXEDLENGTH, 0);
  if (!window_)
    return;
  window_->sendMessage(TBM_SETTHUMBLENGTH, thumbLength, 0);
  window_->sendMessage(TBM_SETRANGE, FALSE, MAKELPARAM(WORD(minimum), WORD(maximum)));
  window_->sendMessage(TBM_SETPOS, FALSE, LPARAM(minimum));
  WindowEvents* events = getWindowEvents();
  released_ = subscribe(events->get(window_, WM_NOTIFY, NM_RELEASEDCAPTURE),
                        makeListener(this, &SliderControl::onNotify));
  drawn_ =
      subscribe(events->get(window_, WM_NOTIFY, NM_CUSTOMDRAW), makeListener(this, &SliderControl::onNotify));
}

void SliderControl::setEnabled(bool on) {
  if (window_)
    window_->enable(on);
}

void SliderControl::setValue(void const* value) {
  int32_t v = *static_cast<int32_t const*>(value);
  if (v == value_)
    return;
  // Stored before the thumb moves: the repaint that TBM_SETPOS causes comes back to onNotify,
  // which then finds an equal position and reports no change.
  value_ = v;
  if (window_)
    window_->sendMessage(TBM_SETPOS, TRUE, LPARAM(v));
}

void SliderControl::getValue(void* value) {
  *static_cast<int32_t*>(value) = value_;
}

Point SliderControl::getPreferredSize(int widthHint, int) {
  return Point{widthHint > 100 ? widthHint : 100, 22};
}

void SliderControl::onNotify(IEvent*) {
  if (!window_)
    return;
  auto position = int32_t(window_->sendMessage(TBM_GETPOS, 0, 0));
  if (position == value_)
    return;
  value_ = position;
  fireChange();
}

SliderControl* createSliderControl(IBase* parent, int32_t minimum, int32_t maximum) {
  return controlOrNull(new SliderControl(parent, minimum, maximum));
}
