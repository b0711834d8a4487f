// The switchable enumeration's source and listeners.
#include "client/views/SwitchableEnum.h"

// Passes calls on to a source that can be exchanged but is never null, and relays its changes to
// listeners that stay connected across switches.
SwitchableEnum::SwitchableEnum() : EnumProxy(emptyEnum()) {}

SwitchableEnum::~SwitchableEnum() {
  sourceSubscription_ = nullptr;
}

void SwitchableEnum::setSource(IEnum* source) {
  // A listener may release the last outside reference during the reset.
  ref_ptr<SwitchableEnum> keep = this;
  sourceSubscription_ = nullptr;
  inner_ = source ? source : emptyEnum();
  sourceSubscription_ =
      inner_->subscribe([this](unsigned kind, BaseObject* entry) { listeners_.fire(kind, entry); });
  listeners_.fire(enum_change::reset, nullptr);
}

IBase* SwitchableEnum::subscribe(EnumCallback callback) {
  if (!callback)
    return nullptr;
  return listeners_.connect(callback);
}
