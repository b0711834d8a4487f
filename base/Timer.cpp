// Timers and the timer manager's queue, firing pass and native timer.
#include "base/Timer.h"

#include "base/Assert.h"
#include "base/BaseContext.h"
#include "base/MemberListener.h"
#include "base/TimerManager.h"
#include "platform/Win32.h"
#include "runtime/Ostream.h"

Timer::Timer(uint32_t ms, function<void()>&& callback) : callback_(std::move(callback)) {
  if (!base || !base->timerManager)
    assertFailed("base->timerManager", "Timer::Timer(unsigned int, function<void()>&&)", "base/timer", 0);
  base->timerManager->add(ms, this);
}

Timer::~Timer() {
  // A manager going away detaches its timers first, so a queued timer's manager is alive, and it
  // is the base context's (there is one per process): cancelling erases there, without a climb
  // to the tree's root.
  if (queued())
    base->timerManager->timers_.erase(this);
  callback_.clear();
}

TimerManager::TimerManager() : lastTime_(getTickMs64()) {
  window_ = createMessageWindow(makeListener(this, &TimerManager::onTimer), int(WM_TIMER));
}

TimerManager::~TimerManager() {
  // Queued timers stay with their owners, detached; none is destroyed here.
  timers_.clear();
  if (timerSet_ && window_)
    KillTimer(window_->getHandle(), 0);
  window_ = nullptr;
}

void TimerManager::setNative(uint64_t delay, bool fromAdd) {
  if (!window_)
    return;  // no window could be made: nothing can be set
  HWND handle = window_->getHandle();
  if (timerSet_)
    KillTimer(handle, 0);
  // A native timer waits at most 2^31 - 1 ms; a later timer is found not yet due when it fires
  // and the native timer is set again.
  if (SetTimer(handle, 0, UINT(delay < 0x7FFFFFFF ? delay : 0x7FFFFFFF), nullptr) == 0) {
    if (fromAdd)
      assertFailed("SetTimer(handle, 0, timeout, NULL)", "void TimerManager::add(unsigned int, Timer*)",
                   "base/timer", 107);
    else
      assertFailed("SetTimer(handle, 0, delta, NULL)", "void TimerManager::onTimer(IMsgEvent*)", "base/timer",
                   78);
  }
  timerSet_ = true;
}

void TimerManager::add(uint32_t ms, Timer* timer) {
  if (ms > 2000000000u)
    cout << "TIMER: adding timer very far in future " << ms << endl;
  uint64_t now = getTickMs64();
  timer->due_ = now + ms;
  uint64_t oldNext = nextTime_;
  // A timer due no earlier than the last one queued (a steady stream of equal delays) goes in at
  // the end without a descent: behind every equal timer, as insert_equal would put it.
  using Set = decltype(timers_);
  Timer* last = timers_.last();
  if (last && last != timer && last->due_ <= timer->due_) {
    if (Set::linked(timer))
      Set::unlink(timer);
    auto rightOfLast = [](tree_node_base const*, tree_node_base const*) { return false; };
    timers_.tree().insert_node(rightOfLast, nullptr, Set::link_of(last), Set::link_of(timer));
  } else {
    timers_.insert_equal(timer);
  }
  if (timers_.size() != 1) {
    // The native timer is due already, or before this one: it stays as it is.
    if (oldNext <= now || now + ms >= oldNext)
      return;
  }
  nextTime_ = timer->due_;
  setNative(ms, true);
}

void TimerManager::onTimer(IMsgEvent*) {
  if (window_)
    KillTimer(window_->getHandle(), 0);
  timerSet_ = false;
  uint64_t now = getTickMs64();
  while (!timers_.empty()) {
    // With 64-bit due times the earliest timer is simply the first: no wrap to search around.
    Timer* candidate = timers_.first();
    if (candidate->due_ > now) {
      nextTime_ = candidate->due_;
      uint64_t fresh = getTickMs64();
      setNative(candidate->due_ > fresh ? candidate->due_ - fresh : 0, false);
      return;
    }
    lastTime_ = candidate->due_;
    ref_ptr<Timer> keep(candidate);
    timers_.erase(candidate);
    // The callback may run a loop of its own (a popup menu shown from a timer, a drag): the native
    // timer is armed for the next timer first, so that timers keep firing in that loop instead of
    // waiting until the menu closes.
    if (!timers_.empty() && (!timerSet_ || nextTime_ != timers_.first()->due_)) {
      nextTime_ = timers_.first()->due_;
      setNative(nextTime_ > now ? nextTime_ - now : 0, false);
    }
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
