// TimerManager: every timer of the process, ordered by due time, served by one native timer on
// the manager's own message window and set for the earliest due timer. The manager holds no
// reference to a queued timer. Due times are 64-bit milliseconds: a 32-bit tick compared from
// the last fired tick puts a timer due after the wrap first once no timer has fired for 2^32 ms
// (49.7 days), and counts delays of 2^31 ms or more as due at once.
#pragma once

#include <cstdint>

#include "base/MessageWindow.h"
#include "base/MsgEvent.h"
#include "base/Timer.h"

class TimerManager {
 public:
  TimerManager();
  ~TimerManager();
  TimerManager(TimerManager const&) = delete;
  TimerManager& operator=(TimerManager const&) = delete;

  // Queues (or moves) the timer `ms` from now; the native timer is re-set only when this one is
  // due before the one it is set for.
  void add(uint32_t ms, Timer* timer);
  // Fires every due timer and sets the native timer for the next one.
  void onTimer(IMsgEvent* event);

  uint32_t size() const { return timers_.size(); }
  bool nativeTimerSet() const { return timerSet_; }
  uint64_t nextTime() const { return nextTime_; }
  HWND handle() const { return window_ ? window_->getHandle() : nullptr; }

 private:
  friend class Timer;  // a cancelled timer leaves the queue itself

  struct ByDue {
    bool operator()(Timer const& a, Timer const& b) const { return a.due_ < b.due_; }
    bool operator()(Timer const& a, uint64_t t) const { return a.due_ < t; }
    bool operator()(uint64_t t, Timer const& b) const { return t < b.due_; }
  };

  void setNative(uint64_t delay, bool fromAdd);

  ref_ptr<MessageWindow> window_;
  intrusive_set<Timer, ByDue> timers_;
  bool timerSet_ = false;
  uint64_t lastTime_;
  uint64_t nextTime_ = 0;
};

// Build and tear down the manager of the base context.
void createTimerManager();
void destroyTimerManager();
