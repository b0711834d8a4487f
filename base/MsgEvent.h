// IMsgEvent: one window or thread message handed to an EventListener (message windows, the
// thread-message registry). Listeners read the three values.
#pragma once

#include <cstdint>

#include "base/EventListener.h"

class IMsgEvent : public IEvent {
 public:
  IMsgEvent() = default;
  IMsgEvent(uint32_t m, uintptr_t w, intptr_t l) : message(m), wParam(w), lParam(l) {}

  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};
