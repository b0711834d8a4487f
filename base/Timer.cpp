// Timers and the timer manager's queue, firing pass and native timer.
#include "base/Timer.h"

#include "base/AssertHook.h"
#include "base/BaseContext.h"
#include "base/MemberListener.h"
#include "base/TimerManager.h"
#include "platform/Win32.h"
#include "runtime/Ostream.h"

Timer::Timer(uint32_t ms, function<void()>&& callback) : callback_(std::move(callback)) {
  if (!base || !base->timerManager)
    baseAssertFailed("base->timerManager", "Timer::Timer(unsigned int, function<void()>&&)", "base/timer", 0);
  base->timerManager->add(ms, this);
}

Timer::~Timer() {
  // A manager going away detaches its timers first, so a queued timer's manager is alive.
  if (queued())
    manager_->timers_.erase(this);
  callback_.clear();
}

TimerManager::TimerManager() : lastTime_(getTickMs()) {
  window_ = createMessageWindow(makeListener(this, &TimerManager::onTimer), int(WM_TIMER));
}

TimerManager::~TimerManager() {
  // Queued timers stay with their owners, detached; none is destroyed here.
  timers_.clear();
  if (timerSet_ && window_)
    KillTimer(window_->getHandle(), 0);
  window_ = nullptr;
}

void TimerManager::setNative(uint32_t delay, bool fromAdd) {
  if (!window_)
    return;  // no window could be made: nothing can be set
  HWND handle = window_->getHandle();
  if (timerSet_)
    KillTimer(handle, 0);
  if (SetTimer(handle, 0, delay, nullptr) == 0) {
    if (fromAdd)
      baseAssertFailed("SetTimer(handle, 0, timeout, NULL)", "void TimerManager::add(unsigned int, Timer*)",
                       "base/timer", 107);
    else
      baseAssertFailed("SetTimer(handle, 0, delta, NULL)", "void TimerManager::onTimer(IMsgEvent*)",
                       "base/timer", 78);
  }
  timerSet_ = true;
}

void TimerManager::add(uint32_t ms, Timer* timer) {
  if (ms > 2000000000u)
    cout << "TIMER: adding timer very far in future " << ms << endl;
  uint32_t now = getTickMs();
  timer->due_ = now + ms;
  uint32_t oldNext = nextTime_;
  timers_.insert_equal(timer);
  timer->manager_ = this;
  if (timers_.size() != 1) {
    int32_t remaining = int32_t(oldNext - now);
    if (remaining <= 0 || int64_t(ms) >= remaining)
      return;
  }
  nextTime_ = timer->due_;
  setNative(ms, true);
}

void TimerManager::onTimer(IMsgEvent*) {
  if (window_)
    KillTimer(window_->getHandle(), 0);
  timerSet_ = false;
  uint32_t now = getTickMs();
  while (!timers_.empty()) {
    Timer* candidate = timers_.lower_bound(lastTime_);
    if (!candidate)
      candidate = timers_.first();  // the ticks have wrapped
    if (int32_t(now - candidate->due_) < 0) {
      nextTime_ = candidate->due_;
      int32_t delay = int32_t(candidate->due_ - getTickMs());
      setNative(delay < 0 ? 0 : uint32_t(delay), false);
      return;
    }
    lastTime_ = candidate->due_;
    ref_ptr<Timer> keep(candidate);
    timers_.erase(candidate);
    // The callback may make or drop any timer, its own included; `keep` holds this one.
    function<void()> const& callback = candidate->callback_;
    if (callback)
      callback();
  }
}

void createTimerManager() {
  if (base && !base->timerManager)
    base->timerManager = new TimerManager;
}

void destroyTimerManager() {
  if (!base || !base->timerManager)
    return;
  TimerManager* manager = base->timerManager;
  delete manager;
  base->timerManager = nullptr;
}
