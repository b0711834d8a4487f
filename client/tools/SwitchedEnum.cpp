// SwitchedEnum: exchanging the inner enumeration and passing its changes on.
#include "client/tools/SwitchedEnum.h"

void* SwitchedEnum::getInterface(uint32_t id) {
  if (id == iid::enumeration)
    return static_cast<IEnum*>(this);
  return inner_ ? inner_->getInterface(id) : nullptr;
}

void SwitchedEnum::setInner(IEnum* inner) {
  if (inner == inner_.get())
    return;
  // The old subscription goes before the enumeration it listens to is released, and the reset
  // fires last, so a subscriber that reads again from its handler already sees the new entries.
  innerSubscription_ = nullptr;
  inner_ = inner;
  if (inner_)
    innerSubscription_ =
        inner_->subscribe([this](unsigned kind, BaseObject* entry) { listeners_.fire(kind, entry); });
  listeners_.fire(enum_change::reset, static_cast<BaseObject*>(nullptr));
}
