// Timer: a one-shot delayed call. It is queued from construction until it fires (unlinked just
// before its callback runs) or until its last reference goes, which cancels it. Event-loop
// thread only; the timer manager must exist.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCounted.h"
#include "runtime/IntrusiveTree.h"

class TimerManager;

class Timer final : public RefCounted, public intrusive_tree_link<> {
 public:
  // Queues the callback `ms` milliseconds from now; store the result in a ref_ptr at once.
  Timer(uint32_t ms, function<void()>&& callback);
  ~Timer() override;

  uint32_t due() const { return due_; }
  bool queued() const { return intrusive_tree::linked(this); }

 private:
  friend class TimerManager;
  // The due tick sits next to the tree link: a search through the queue reads both.
  uint32_t due_ = 0;
  // The manager whose queue holds this timer while it is queued: cancelling erases it there
  // without a climb to the tree's root.
  TimerManager* manager_ = nullptr;
  function<void()> callback_;
};

#include "base/Time.h"  // getTickMs
