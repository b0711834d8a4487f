// The owner handle of one timer of an ob::ThinRunner: releasing or reassigning it cancels the
// timer. The runner keeps a back-pointer to the handle, so a handle may move but never be copied.
#pragma once

#include <cstdint>

#include "base/Function.h"

namespace ob {

class ThinRunner;
class TimerPtr;

// One timer. Owned by the runner; `owner` is the handle that cancels it, null once the timer has
// fired or its handle let go.
struct TimerRecord {
  function<void()> callback;
  uint64_t due = 0;
  uint32_t delay = 0;
  int heapIndex = -1;  // -1 while in the pending or start list, or running
  TimerPtr* owner = nullptr;
  ThinRunner* runner = nullptr;
};

class TimerPtr {
 public:
  TimerPtr() = default;
  TimerPtr(TimerPtr&& other) noexcept;
  TimerPtr& operator=(TimerPtr&& other) noexcept;
  TimerPtr(TimerPtr const&) = delete;
  TimerPtr& operator=(TimerPtr const&) = delete;
  ~TimerPtr() { reset(); }

  // Cancels the timer unless it has fired already.
  void reset();
  // Whether the timer is still to fire.
  bool active() const { return record_ != nullptr; }

 private:
  friend class ThinRunner;
  explicit TimerPtr(TimerRecord* record);

  TimerRecord* record_ = nullptr;
};

}  // namespace ob
