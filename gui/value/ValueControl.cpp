// The value controls' shared change notification.
#include "gui/value/ValueControl.h"

void ValueControl::fireChange() {
  // A listener may drop the last reference to the control (a form closing on a change).
  ref_ptr<ValueControl> keep = this;
  change_->fire(nullptr);
}
