// ob::ThinRunner: watches in a poll array, timers in a binary min-heap by due time, deferred calls
// in a list run at the start of each turn. Callbacks may add or remove anything, including
// themselves: records are unlinked before their callbacks run and freed only after.
#include "service/ThinRunner.h"

#include <errno.h>
#include <time.h>

#include <utility>

#include "runtime/Ostream.h"
#include "service/Assert.h"

namespace ob {

uint32_t ThinRunner::systemClock() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t centis = uint64_t(ts.tv_sec) * 100 + uint64_t(ts.tv_nsec) / 10000000;
  return uint32_t(centis + 30000);
}

ThinRunner::ThinRunner() : clock_(&systemClock) {
  lastTick_ = clock_();
}

ThinRunner::~ThinRunner() {
  ThinRunner::cleanup();
}

void ThinRunner::setClock(Clock clock) {
  clock_ = clock ? clock : &systemClock;
  lastTick_ = clock_();
}

uint64_t ThinRunner::now() {
  uint32_t t = clock_();
  // The 32-bit count wraps every 497 days; the high word counts the wraps, so due times never
  // change order.
  if (t < lastTick_)
    epoch_ += uint64_t(1) << 32;
  lastTick_ = t;
  return epoch_ | t;
}

// ---- timers -------------------------------------------------------------------------------------

TimerRecord* ThinRunner::newTimer(uint32_t delay, function<void()> callback) {
  SERVICE_ASSERT(callback, "thinrunner", 158);
  if (delay > MAX_TIMER_DELAY) {
    cerr << "WARNING: limiting timer timeout to " << MAX_TIMER_DELAY << "cs\n" << flush;
    delay = MAX_TIMER_DELAY;
  }
  auto* record = new TimerRecord;
  record->callback = std::move(callback);
  record->delay = delay;
  record->runner = this;
  return record;
}

TimerPtr ThinRunner::addTimer(uint32_t delay, function<void()> callback) {
  uint64_t t = now();
  TimerRecord* record = newTimer(delay, std::move(callback));
  record->due = t + record->delay;
  // A timer added by a due timer's callback waits for the end of the batch, so that a delay of 0
  // cannot keep the batch running for ever.
  if (inDispatch_)
    created_.push_back(record);
  else
    heapPush(record);
  return TimerPtr(record);
}

TimerPtr ThinRunner::addTimerNextTurn(uint32_t delay, function<void()> callback) {
  TimerRecord* record = newTimer(delay, std::move(callback));
  waiting_.push_back(record);
  return TimerPtr(record);
}

void ThinRunner::cancel(TimerRecord* record) {
  if (record->heapIndex >= 0) {
    heapRemove(unsigned(record->heapIndex));
    delete record;
  } else {
    // In the created or waiting list: freed when that list is next taken.
    record->callback.clear();
  }
}

void ThinRunner::detachAndFree(TimerRecord* record) {
  if (record->owner)
    record->owner->record_ = nullptr;
  delete record;
}

void ThinRunner::place(unsigned i, TimerRecord* record) {
  heap_[i] = record;
  record->heapIndex = int(i);
}

void ThinRunner::siftUp(unsigned i) {
  while (i > 0) {
    unsigned parent = (i - 1) / 2;
    if (!earlier(i, parent))
      break;
    TimerRecord* r = heap_[i];
    place(i, heap_[parent]);
    place(parent, r);
    i = parent;
  }
}

void ThinRunner::siftDown(unsigned i) {
  unsigned n = heap_.size();
  for (;;) {
    unsigned best = i;
    unsigned l = 2 * i + 1;
    unsigned r = l + 1;
    if (l < n && earlier(l, best))
      best = l;
    if (r < n && earlier(r, best))
      best = r;
    if (best == i)
      return;
    TimerRecord* rec = heap_[i];
    place(i, heap_[best]);
    place(best, rec);
    i = best;
  }
}

void ThinRunner::heapPush(TimerRecord* record) {
  heap_.push_back(record);
  record->heapIndex = int(heap_.size() - 1);
  siftUp(heap_.size() - 1);
}

void ThinRunner::heapRemove(unsigned i) {
  heap_[i]->heapIndex = -1;
  TimerRecord* last = heap_.back();
  heap_.pop_back();
  if (i < heap_.size()) {
    place(i, last);
    siftUp(i);
    siftDown(unsigned(last->heapIndex));
  }
}

int ThinRunner::pollTimeout(uint64_t now) {
  if (heap_.empty())
    return -1;
  uint64_t due = heap_[0]->due;
  if (due <= now)
    return 0;
  uint64_t ticks = due - now;
  if (ticks > 1000)
    ticks = 1000;
  return int(ticks * 10);
}

void ThinRunner::startWaiting() {
  if (waiting_.empty())
    return;
  vector<TimerRecord*> batch;
  batch.swap(waiting_);
  uint64_t t = now();
  for (TimerRecord* record : batch) {
    if (!record->callback) {
      detachAndFree(record);
      continue;
    }
    record->due = t + record->delay;
    heapPush(record);
  }
}

void ThinRunner::runDueTimers() {
  inDispatch_ = true;
  uint64_t t = now();
  while (!heap_.empty() && heap_[0]->due <= t) {
    TimerRecord* record = heap_[0];
    heapRemove(0);
    // Fired: the handle goes inactive before the callback runs, so that resetting it there is a
    // no-op, and the record is gone before anything can reach it again.
    function<void()> callback = std::move(record->callback);
    detachAndFree(record);
    callback();
  }
  inDispatch_ = false;
  if (created_.empty())
    return;
  vector<TimerRecord*> batch;
  batch.swap(created_);
  for (TimerRecord* record : batch) {
    if (record->callback)
      heapPush(record);
    else
      detachAndFree(record);
  }
}

// ---- deferred calls -------------------------------------------------------------------------------

void ThinRunner::addDeferred(function<void()> callback) {
  deferred_.push_back(std::move(callback));
}

void ThinRunner::runDeferred() {
  unsigned done = 0;
  while (done < deferred_.size() && !stopped_) {
    // Out of the list first: a call may add calls and so move the list.
    function<void()> callback = std::move(deferred_[done++]);
    deferredCleared_ = false;
    if (callback)
      callback();
    // A call that ran cleanup() emptied the list: what it holds now came afterwards and has not
    // run, and counting on from the old place would erase past its end.
    if (deferredCleared_)
      done = 0;
  }
  deferred_.erase(deferred_.begin(), deferred_.begin() + done);
}

// ---- descriptors ----------------------------------------------------------------------------------

void ThinRunner::addSocket(int fd, int events, SocketCallback callback) {
  if (byFd_.contains(fd)) {
    cerr << "WARNING: could not add socket fd=" << fd << " becouse of dup\n" << flush;
    return;
  }
  pollfd p;
  p.fd = fd;
  p.events = short(events);
  p.revents = 0;
  polls_.push_back(p);
  auto* watch = new SocketWatch{fd, std::move(callback)};
  watches_.push_back(watch);
  byFd_.insert(fd, watch);
}

bool ThinRunner::removeSocket(int fd) {
  auto it = byFd_.find(fd);
  if (it == byFd_.end())
    return false;
  SocketWatch* watch = it->value;
  byFd_.erase(it);
  unsigned i = 0;
  while (watches_[i] != watch)
    ++i;
  unsigned last = polls_.size() - 1;
  if (i != last) {
    polls_[i] = polls_[last];
    watches_[i] = watches_[last];
  }
  polls_.pop_back();
  watches_.pop_back();
  if (inSockets_)
    retired_.push_back(watch);
  else
    delete watch;
  return true;
}

bool ThinRunner::setSocketEvents(int fd, int events) {
  auto it = byFd_.find(fd);
  if (it == byFd_.end())
    return false;
  for (unsigned i = 0; i < watches_.size(); ++i) {
    if (watches_[i] == it->value) {
      polls_[i].events = short(events);
      return true;
    }
  }
  return false;
}

void ThinRunner::dispatchSockets(int reported) {
  inSockets_ = true;
  // From the last entry down: a removal moves the last entry into the freed place, which has
  // been visited already.
  for (unsigned i = polls_.size(); i-- > 0 && reported > 0;) {
    if (i >= polls_.size() || polls_[i].revents == 0)
      continue;
    int events = polls_[i].revents;
    polls_[i].revents = 0;
    --reported;
    SocketWatch* watch = watches_[i];
    watch->callback(watch->fd, events);
  }
  inSockets_ = false;
  for (SocketWatch* watch : retired_)
    delete watch;
  retired_.clear();
}

// ---- the loop ---------------------------------------------------------------------------------------

bool ThinRunner::runOnce(bool wait) {
  if (stopped_)
    return false;
  runDeferred();
  startWaiting();
  int timeout = wait ? pollTimeout(now()) : 0;
  // Deferred calls added by a callback of the last turn must not wait for a descriptor.
  if (!deferred_.empty())
    timeout = 0;
  int reported = ::poll(polls_.data(), polls_.size(), timeout);
  if (reported < 0)
    reported = 0;  // EINTR: a caught signal shows up on its pipe at the next turn
  runDueTimers();
  if (reported > 0)
    dispatchSockets(reported);
  return !stopped_;
}

void ThinRunner::run() {
  while (runOnce(true)) {
  }
}

void ThinRunner::cleanup() {
  for (TimerRecord* r : heap_)
    detachAndFree(r);
  heap_.clear();
  for (TimerRecord* r : created_)
    detachAndFree(r);
  created_.clear();
  for (TimerRecord* r : waiting_)
    detachAndFree(r);
  waiting_.clear();
  // A watch whose callback is running (it called this) is freed after the dispatch.
  for (SocketWatch* w : watches_) {
    if (inSockets_)
      retired_.push_back(w);
    else
      delete w;
  }
  watches_.clear();
  polls_.clear();
  byFd_.clear();
  deferred_.clear();
  deferredCleared_ = true;
}

}  // namespace ob
