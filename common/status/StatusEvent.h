// StatusEvent: the change event of the status poller, carrying the worst map status.
#pragma once

#include <cstdint>

#include "base/EventListener.h"

class StatusEvent final : public IEvent {
 public:
  explicit StatusEvent(uint32_t value) : value_(value) {}
  // The worst status of the network maps: 0 unknown, 1 up, 2 partially down, 3 down, 4 acked.
  uint32_t value() const { return value_; }

 private:
  uint32_t value_;
};
