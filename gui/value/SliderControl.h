// SliderControl: a signed position on the system trackbar between a minimum and a maximum. The
// user's moves are reported while the thumb is dragged (at every repaint) and when it is let go.
#pragma once

#include <cstdint>

#include "base/Subscription.h"
#include "gui/value/ValueControl.h"

class SliderControl final : public ValueControl {
 public:
  static constexpr int thumbLength = 12;

  SliderControl(IBase* parent, int32_t minimum, int32_t maximum);

  // The value is an int32_t.
  void setEnabled(bool on) override;
  void setValue(void const* value) override;
  void getValue(void* value) override;
  Point getPreferredSize(int widthHint, int heightHint) override;

  // The trackbar's NM_RELEASEDCAPTURE and NM_CUSTOMDRAW: a new position fires the change.
  void onNotify(IEvent* event);

 private:
  ~SliderControl() override = default;

  int32_t value_;
  ref_ptr<Subscription> released_;
  ref_ptr<Subscription> drawn_;
};

[[nodiscard]] SliderControl* createSliderControl(IBase* parent, int32_t minimum, int32_t maximum);
