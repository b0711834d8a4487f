// The delayed notifier's single pending timer.
#include "base/DelayedNotifier.h"

void DelayedNotifier::onEvent(IEvent*) {
  if (target_->empty() || pending_)
    return;
  pending_ = new Timer(delay_, function<void()>(this, &DelayedNotifier::onDelay));
}

void DelayedNotifier::onDelay() {
  // A listener of the target may drop the last reference to this notifier.
  ref_ptr<DelayedNotifier> keep(this);
  pending_ = nullptr;
  ref_ptr<Dependee> target(target_);
  target->fire(nullptr);
}

DelayedNotifier* createDelayedNotifier(Dependee* target, uint32_t delayMs) {
  return new DelayedNotifier(target, delayMs);
}
