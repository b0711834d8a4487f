// The retargetable enumeration.
#include "client/views/RetargetEnum.h"

RetargetEnum::RetargetEnum(IEnum* inner) : inner_(inner ? inner : emptyEnum()) {
  subscribers_.create();
  follow();
}

RetargetEnum::~RetargetEnum() {
  innerSubscription_ = nullptr;
}

void RetargetEnum::follow() {
  // Replacing the held subscription lets go of the former enumeration's events.
  innerSubscription_ =
      inner_->subscribe([this](unsigned kind, BaseObject* entry) { subscribers_.fire(kind, entry); });
}

void RetargetEnum::retarget(IEnum* inner) {
  // Holds a reference so a subscriber dropping its own during the reset cannot destroy this object
  // mid-call.
  ref_ptr<RetargetEnum> self = this;
  inner_ = inner ? inner : emptyEnum();
  follow();
  subscribers_.fire(enum_change::reset, static_cast<BaseObject*>(nullptr));
}
