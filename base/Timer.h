// Timer: a one-shot delayed call. It is queued from construction until it fires (unlinked just
// before its callback runs) or until its last reference goes, which cancels it. Event-loop
// thread only; the timer manager must exist.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/SlotPool.h"
#include "runtime/IntrusiveTree.h"

class TimerManager;

class Timer final : public RefCounted, public intrusive_tree_link<> {
 public:
  // Queues the callback `ms` milliseconds from now; store the result in a ref_ptr at once.
  Timer(uint32_t ms, function<void()>&& callback);
  ~Timer() override;
  // One cache line each, on a line's boundary: a search through a large queue reads one line per
  // timer it passes instead of two wherever the heap left a timer across a boundary.
  ZORV_SLOT_ALLOCATED(Timer)

  // The due tick (the 32-bit millisecond tick the timer fires at).
  uint32_t due() const { return uint32_t(due_); }
  bool queued() const { return intrusive_tree::linked(this); }

 private:
  friend class TimerManager;
  // The due time sits next to the tree link: a search through the queue reads both. It is a
  // 64-bit millisecond count rather than the 32-bit tick, so that the order of the queue never
  // depends on where the tick counter wraps.
  uint64_t due_ = 0;
  function<void()> callback_;
};

#include "base/Time.h"  // getTickMs
