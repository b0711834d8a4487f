// ob::ThinRunner: the single-threaded loop of a service process. It multiplexes watched
// descriptors (poll), one-shot timers on the 1/100-s process clock and deferred calls.
#pragma once

#include <poll.h>

#include <cstdint>

#include "base/Function.h"
#include "runtime/Map.h"
#include "runtime/Vector.h"
#include "service/TimerPtr.h"

namespace ob {

// Longest timer delay in ticks: 2^32 minus 360,000, so that a due time stays inside the 32-bit
// comparison window that starts 359,999 ticks before now.
inline constexpr uint32_t MAX_TIMER_DELAY = 0xFFFA81C0;

class ThinRunner {
 public:
  using SocketCallback = function<void(int fd, int events)>;
  using Clock = uint32_t (*)();

  ThinRunner();
  ThinRunner(ThinRunner const&) = delete;
  ThinRunner& operator=(ThinRunner const&) = delete;
  virtual ~ThinRunner();

  // Frees every timer (their handles go inactive), watch and deferred call.
  virtual void cleanup();
  // runOnce with waiting until stopped.
  virtual void run();
  // The poll time limit in milliseconds for a loop turn at `now` (ticks): -1 without timers, 0 when
  // the first is due, else the time to it but at most 1,000 ticks.
  virtual int pollTimeout(uint64_t now);

  // A one-shot timer `delay` ticks from now. The callback must not be empty. Dropping the handle
  // cancels the timer.
  [[nodiscard]] TimerPtr addTimer(uint32_t delay, function<void()> callback);
  // The same, but the delay starts at the next loop turn.
  [[nodiscard]] TimerPtr addTimerNextTurn(uint32_t delay, function<void()> callback);
  // Runs at the next loop turn, in the order added; calls added by a deferred call run in the same
  // turn.
  void addDeferred(function<void()> callback);

  // Watches a descriptor for poll events; a descriptor already watched only warns.
  void addSocket(int fd, int events, SocketCallback callback);
  [[nodiscard]] bool removeSocket(int fd);
  [[nodiscard]] bool setSocketEvents(int fd, int events);
  bool watches(int fd) const { return byFd_.contains(fd); }

  // One loop turn: deferred calls, timers started, poll (without waiting unless `wait`), due
  // timers, descriptor callbacks. False once stopped.
  bool runOnce(bool wait);
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }

  // The process clock in ticks of 1/100 s (the system's tick count plus 30,000), as 32 bits and
  // extended over its wraps. Timers are ordered by the extended value.
  uint32_t clock32() const { return clock_(); }
  uint64_t now();
  // Replaces the clock (tests); null restores the system's.
  void setClock(Clock clock);
  static uint32_t systemClock();

  // For tests and benchmarks.
  unsigned timerCount() const { return heap_.size(); }
  unsigned socketCount() const { return polls_.size(); }

 private:
  friend class TimerPtr;

  struct SocketWatch {
    int fd;
    SocketCallback callback;
  };

  // A record of this runner for the callback, its delay limited to MAX_TIMER_DELAY (with a
  // warning); not yet placed anywhere.
  TimerRecord* newTimer(uint32_t delay, function<void()> callback);
  void cancel(TimerRecord* record);
  static void detachAndFree(TimerRecord* record);
  bool earlier(unsigned a, unsigned b) const { return heap_[a]->due < heap_[b]->due; }
  void place(unsigned i, TimerRecord* record);
  void siftUp(unsigned i);
  void siftDown(unsigned i);
  void heapPush(TimerRecord* record);
  void heapRemove(unsigned i);
  void runDeferred();
  void startWaiting();
  void runDueTimers();
  void dispatchSockets(int reported);

  Clock clock_;
  uint32_t lastTick_ = 0;
  uint64_t epoch_ = 0;

  vector<pollfd> polls_;
  vector<SocketWatch*> watches_;  // in the order of polls_
  map<int, SocketWatch*> byFd_;
  vector<SocketWatch*> retired_;  // removed while their callbacks may run; freed after dispatch

  vector<TimerRecord*> heap_;
  vector<TimerRecord*> created_;  // added while due timers run
  vector<TimerRecord*> waiting_;  // delay starts at the next turn
  vector<function<void()>> deferred_;

  bool stopped_ = false;
  bool inDispatch_ = false;
  bool inSockets_ = false;
  bool deferredCleared_ = false;  // cleanup() ran since the deferred call now running began
};

}  // namespace ob
