// DelayedNotifier: a listener that turns a burst of events into one firing of a target, the
// delay after the first of them. Tables and views subscribe one to a source that changes often
// and redraw only when the target fires.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "base/Timer.h"

class DelayedNotifier final : public RefCountedAs<EventListener> {
 public:
  DelayedNotifier(Dependee* target, uint32_t delayMs) : target_(target), delay_(delayMs) {}
  // Starts the delay unless one is pending or nobody listens to the target.
  void onEvent(IEvent* event) override;
  bool pending() const { return pending_.get() != nullptr; }

 private:
  void onDelay();

  ref_ptr<Dependee> target_;
  uint32_t delay_;
  ref_ptr<Timer> pending_;
};

DelayedNotifier* createDelayedNotifier(Dependee* target, uint32_t delayMs);
