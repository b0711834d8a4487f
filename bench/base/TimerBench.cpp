// 100,000 timers added, every second one cancelled and the rest fired through the timer manager
// and the event loop under the virtual clock (so no run sleeps), against a std::priority_queue
// doing the same work; the allocations made while the timers fire are reported per firing.
// Two shapes: all 100,000 queued at once (a queue far larger than the caches), and a steady
// stream of 100 new timers per millisecond with delays up to 100 ms (a few thousand queued, as
// in a running program).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "base/BaseContext.h"
#include "base/Timer.h"
#include "base/TimerManager.h"
#include "bench/base/NewCounter.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/ContextHold.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "runtime/Alloc.h"

namespace {

// Puts the same timer workloads through the timer manager and through a heap of plain structs, and
// compares both the time and the allocations made while firing. All sides draw their delays from
// one fixed list and cancel the odd-numbered timers, so the number of firings is known in advance
// and checked. The manager is driven by advancing a virtual clock and then pumping the loop; the
// heap keeps its own counter of milliseconds and pops whatever is due. The first four benchmarks
// time one side alone, the last two run both sides in the same benchmark.
constexpr unsigned timerCount = 100000;
constexpr uint32_t longestDelay = 10000;

// The same spread of delays (1 to 10,000 ms, many equal) for both sides.
std::vector<uint32_t> const& delays() {
  static std::vector<uint32_t> list = [] {
    std::vector<uint32_t> d(timerCount);
    uint32_t x = 12345;
    for (auto& v : d) {
      x = x * 1103515245u + 12345u;
      // The low bits of such a generator repeat after short cycles, so the lowest eight are
      // dropped before the remainder is taken. The first x is 3554416254, which shifts to 13884438
      // and gives a delay of 4439 ms.
      v = 1 + (x >> 8) % longestDelay;
    }
    return d;
  }();
  return list;
}

// A running total that frees do not lower, so only the difference between two calls means
// anything.
uint64_t allocationsNow() {
  AllocCounters c = allocCounters();
  return globalNewCount() + c.allocs + c.reallocs;
}

void TimerManagerAddCancelFire(benchmark::State& state) {
  // The order of these declarations matters: locals are destroyed in reverse, so the timers go
  // before the context and the context before the clock.
  platform::ScopedVirtualClock clock(1000000);
  bench_support::BaseHold context;
  std::vector<uint32_t> const& delay = delays();
  std::vector<ref_ptr<Timer>> timers(timerCount);
  long fired = 0;
  uint64_t fireAllocs = 0;
  for (auto _ : state) {
    for (unsigned i = 0; i < timerCount; ++i)
      timers[i] = new Timer(delay[i], [&fired] { ++fired; });
    for (unsigned i = 1; i < timerCount; i += 2)
      timers[i] = nullptr;  // cancels
    uint64_t before = allocationsNow();
    // One step past the longest delay makes every remaining timer due at once, and the pump then
    // fires them all.
    clock->advanceMs(longestDelay + 1);
    platform::pumpUntilIdle();
    fireAllocs += allocationsNow() - before;
    for (auto& t : timers)
      t = nullptr;
  }
  // The even-numbered half must fire, 50,000 per iteration. The comparison is exact, so a
  // cancelled timer that fired would be noticed as well.
  if (fired != long(state.iterations()) * long(timerCount / 2))
    state.SkipWithError("timers missed");
  state.counters["allocs/firing"] = double(fireAllocs) / double(fired ? fired : 1);
  state.SetItemsProcessed(state.iterations() * timerCount);
}
BENCHMARK(TimerManagerAddCancelFire)
    ->Name("TimerManager/add 100000 cancel 50000 fire 50000")
    ->Unit(benchmark::kMillisecond);

struct PlainTimer {
  uint64_t due;
  // Settles the order of timers due in the same millisecond: the one added first fires first.
  uint64_t sequence;
  std::function<void()> callback;
  bool cancelled = false;
};

// std::priority_queue keeps its greatest element on top, so the comparison is turned round to
// bring up the earliest timer. Of two timers due at 1500 with sequences 3 and 7, the one with 7
// counts as later and 3 comes out first.
struct Later {
  bool operator()(PlainTimer const* a, PlainTimer const* b) const {
    return a->due != b->due ? a->due > b->due : a->sequence > b->sequence;
  }
};

void PriorityQueueAddCancelFire(benchmark::State& state) {
  std::vector<uint32_t> const& delay = delays();
  std::vector<std::unique_ptr<PlainTimer>> timers(timerCount);
  std::priority_queue<PlainTimer*, std::vector<PlainTimer*>, Later> queue;
  uint64_t now = 1000;
  long fired = 0;
  uint64_t fireAllocs = 0;
  for (auto _ : state) {
    for (unsigned i = 0; i < timerCount; ++i) {
      // The vector owns the timer and the queue holds a bare pointer, so a slot may be reset only
      // after its entry has been popped.
      timers[i].reset(new PlainTimer{now + delay[i], i, [&fired] { ++fired; }});
      queue.push(timers[i].get());
    }
    // A heap cannot take an entry out: a cancelled timer is marked and skipped when it comes up.
    for (unsigned i = 1; i < timerCount; i += 2)
      timers[i]->cancelled = true;
    uint64_t before = allocationsNow();
    // No due time lies more than 10,000 ms ahead, so the loop below empties the queue, cancelled
    // entries included, before the timers are freed.
    now += longestDelay + 1;
    while (!queue.empty() && queue.top()->due <= now) {
      PlainTimer* t = queue.top();
      queue.pop();
      if (!t->cancelled)
        t->callback();
    }
    fireAllocs += allocationsNow() - before;
    for (auto& t : timers)
      t.reset();
  }
  if (fired != long(state.iterations()) * long(timerCount / 2))
    state.SkipWithError("timers missed");
  state.counters["allocs/firing"] = double(fireAllocs) / double(fired ? fired : 1);
  state.SetItemsProcessed(state.iterations() * timerCount);
}
BENCHMARK(PriorityQueueAddCancelFire)
    ->Name("std::priority_queue/add 100000 cancel 50000 fire 50000")
    ->Unit(benchmark::kMillisecond);

// The product of rounds and perRound must not exceed timerCount, because steadyDelay uses the
// running timer number as an index into delays(). Here both are 100,000.
constexpr unsigned rounds = 1000, perRound = 100, ring = 200 * perRound;
constexpr uint32_t longestSteadyDelay = 100;

uint32_t steadyDelay(unsigned i) {
  // Folds the long delays into 1 to 100 ms: the first one, 4439, becomes 40.
  return 1 + delays()[i] % longestSteadyDelay;
}

void TimerManagerSteady(benchmark::State& state) {
  platform::ScopedVirtualClock clock(1000000);
  bench_support::BaseHold context;
  // Slots are reused 200 ms later, after their timers have fired or been cancelled.
  std::vector<ref_ptr<Timer>> timers(ring);
  long fired = 0;
  uint64_t fireAllocs = 0;
  for (auto _ : state) {
    for (unsigned r = 0; r < rounds; ++r) {
      for (unsigned j = 0; j < perRound; ++j) {
        unsigned i = r * perRound + j;
        timers[i % ring] = new Timer(steadyDelay(i), [&fired] { ++fired; });
      }
      for (unsigned j = 1; j < perRound; j += 2)
        timers[(r * perRound + j) % ring] = nullptr;
      uint64_t before = allocationsNow();
      // Moving one millisecond at a time makes the timers fire in many small batches while new
      // ones keep arriving, unlike the single large batch of the first benchmark.
      clock->advanceMs(1);
      platform::pumpUntilIdle();
      fireAllocs += allocationsNow() - before;
    }
    // The last timers were added before the final 1 ms step, so another 100 ms is enough to make
    // all of them due.
    clock->advanceMs(longestSteadyDelay);
    platform::pumpUntilIdle();
    for (auto& t : timers)
      t = nullptr;
  }
  if (fired != long(state.iterations()) * long(rounds * perRound / 2))
    state.SkipWithError("timers missed");
  state.counters["allocs/firing"] = double(fireAllocs) / double(fired ? fired : 1);
  state.SetItemsProcessed(state.iterations() * rounds * perRound);
}
BENCHMARK(TimerManagerSteady)
    ->Name("TimerManager/steady 100 per ms for 100000")
    ->Unit(benchmark::kMillisecond);

void PriorityQueueSteady(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainTimer>> timers(ring);
  std::priority_queue<PlainTimer*, std::vector<PlainTimer*>, Later> queue;
  uint64_t now = 1000;
  long fired = 0;
  uint64_t fireAllocs = 0;
  auto fireDue = [&] {
    while (!queue.empty() && queue.top()->due <= now) {
      PlainTimer* t = queue.top();
      queue.pop();
      if (!t->cancelled)
        t->callback();
    }
  };
  for (auto _ : state) {
    for (unsigned r = 0; r < rounds; ++r) {
      for (unsigned j = 0; j < perRound; ++j) {
        unsigned i = r * perRound + j;
        // Resetting a slot frees its former timer, to which the queue held a bare pointer. An
        // entry, cancelled or not, leaves the queue within 100 rounds and the slot comes round
        // again after 200, so the pointer is gone by then. A ring of fewer than 100 rounds would
        // leave dangling entries in the queue.
        auto& slot = timers[i % ring];
        slot.reset(new PlainTimer{now + steadyDelay(i), i, [&fired] { ++fired; }});
        queue.push(slot.get());
      }
      // Marking leaves the entry in the heap until it is due, so cancelled timers still add to its
      // size and to the cost of each push and pop.
      for (unsigned j = 1; j < perRound; j += 2)
        timers[(r * perRound + j) % ring]->cancelled = true;
      uint64_t before = allocationsNow();
      now += 1;
      fireDue();
      fireAllocs += allocationsNow() - before;
    }
    now += longestSteadyDelay;
    fireDue();
    for (auto& t : timers)
      t.reset();
  }
  if (fired != long(state.iterations()) * long(rounds * perRound / 2))
    state.SkipWithError("timers missed");
  state.counters["allocs/firing"] = double(fireAllocs) / double(fired ? fired : 1);
  state.SetItemsProcessed(state.iterations() * rounds * perRound);
}
BENCHMARK(PriorityQueueSteady)
    ->Name("std::priority_queue/steady 100 per ms for 100000")
    ->Unit(benchmark::kMillisecond);

// ---- side by side: both queues in one iteration, alternating which runs first ---------------

// One round of `count` random timers through the timer manager: all added, every second one
// cancelled, the rest fired. Answers the firings.
long managerRound(platform::ScopedVirtualClock& clock, std::vector<ref_ptr<Timer>>& timers, unsigned count) {
  std::vector<uint32_t> const& delay = delays();
  // The callbacks refer to this local, so no timer may outlive the call; the clearing loop before
  // the return sees to that. The caller's vector must hold at least count slots, and count may not
  // exceed the length of delays().
  long fired = 0;
  for (unsigned i = 0; i < count; ++i)
    timers[i] = new Timer(delay[i], [&fired] { ++fired; });
  for (unsigned i = 1; i < count; i += 2)
    timers[i] = nullptr;
  clock->advanceMs(longestDelay + 1);
  platform::pumpUntilIdle();
  for (unsigned i = 0; i < count; ++i)
    timers[i] = nullptr;
  return fired;
}

long queueRound(uint64_t& now, std::vector<std::unique_ptr<PlainTimer>>& timers, unsigned count) {
  std::vector<uint32_t> const& delay = delays();
  // Made anew for each round, so the growth of its storage is part of what is timed; the benchmark
  // above that runs the queue alone keeps its storage between iterations.
  std::priority_queue<PlainTimer*, std::vector<PlainTimer*>, Later> queue;
  long fired = 0;
  for (unsigned i = 0; i < count; ++i) {
    timers[i].reset(new PlainTimer{now + delay[i], i, [&fired] { ++fired; }});
    queue.push(timers[i].get());
  }
  for (unsigned i = 1; i < count; i += 2)
    timers[i]->cancelled = true;
  // The caller's clock moves on with each round, but only differences matter: the queue starts
  // empty and is drained before the return.
  now += longestDelay + 1;
  while (!queue.empty() && queue.top()->due <= now) {
    PlainTimer* t = queue.top();
    queue.pop();
    if (!t->cancelled)
      t->callback();
  }
  for (unsigned i = 0; i < count; ++i)
    timers[i].reset();
  return fired;
}

// One steady stretch: `stretch` milliseconds of 100 new timers each (delays 1-100 ms, or all of
// `fixed` ms when it is not 0), every second one cancelled, then the rest drained.
uint32_t streamDelay(unsigned i, uint32_t fixed) {
  return fixed ? fixed : steadyDelay(i);
}

long managerSteady(platform::ScopedVirtualClock& clock, std::vector<ref_ptr<Timer>>& timers, unsigned stretch,
                   uint32_t fixed) {
  long fired = 0;
  for (unsigned r = 0; r < stretch; ++r) {
    for (unsigned j = 0; j < perRound; ++j) {
      unsigned i = r * perRound + j;
      timers[i % ring] = new Timer(streamDelay(i, fixed), [&fired] { ++fired; });
    }
    for (unsigned j = 1; j < perRound; j += 2)
      timers[(r * perRound + j) % ring] = nullptr;
    clock->advanceMs(1);
    platform::pumpUntilIdle();
  }
  // Drains what the stretch left behind. This covers a fixed delay too, as long as it is no longer
  // than longestSteadyDelay.
  clock->advanceMs(longestSteadyDelay);
  platform::pumpUntilIdle();
  // Clears the whole ring, including slots a short stretch did not use, so that no callback is
  // left with a reference to the local counter.
  for (auto& t : timers)
    t = nullptr;
  return fired;
}

long queueSteady(uint64_t& now, std::vector<std::unique_ptr<PlainTimer>>& timers, unsigned stretch,
                 uint32_t fixed) {
  std::priority_queue<PlainTimer*, std::vector<PlainTimer*>, Later> queue;
  long fired = 0;
  auto fireDue = [&] {
    while (!queue.empty() && queue.top()->due <= now) {
      PlainTimer* t = queue.top();
      queue.pop();
      if (!t->cancelled)
        t->callback();
    }
  };
  for (unsigned r = 0; r < stretch; ++r) {
    for (unsigned j = 0; j < perRound; ++j) {
      unsigned i = r * perRound + j;
      auto& slot = timers[i % ring];
      slot.reset(new PlainTimer{now + streamDelay(i, fixed), i, [&fired] { ++fired; }});
      // With a fixed delay each new timer is due no earlier than those already queued, so it stays
      // at the bottom of the heap and the push is as cheap as it can be. Mixed delays make entries
      // climb.
      queue.push(slot.get());
    }
    for (unsigned j = 1; j < perRound; j += 2)
      timers[(r * perRound + j) % ring]->cancelled = true;
    now += 1;
    fireDue();
  }
  now += longestSteadyDelay;
  fireDue();
  for (auto& t : timers)
    t.reset();
  return fired;
}

// Both sides fire the same timers, and at least one.
char const* disagree(long ours, long theirs) {
  // A null answer means agreement. Counts of 5,000 and 5,000 pass, while 0 and 0 are reported,
  // since two sides that fired nothing would otherwise look equal.
  return ours == theirs && ours ? nullptr : "the two queues fired different timers";
}

void RandomBesidePriorityQueue(benchmark::State& state) {
  unsigned count = unsigned(state.range(0));
  platform::ScopedVirtualClock clock(1000000);
  bench_support::BaseHold context;
  std::vector<ref_ptr<Timer>> timers(count);
  std::vector<std::unique_ptr<PlainTimer>> plain(count);
  // The heap's time is separate from the virtual clock, so neither side's round moves the other's
  // timers.
  uint64_t now = 1000;
  checkedSideBySide(
      state, [] {}, [&] { return managerRound(clock, timers, count); },
      [&] { return queueRound(now, plain, count); }, disagree, "goal ratio <= 1.0");
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(RandomBesidePriorityQueue)
    ->Name("TimerManager/random beside std::priority_queue")
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void SteadyBesidePriorityQueue(benchmark::State& state) {
  // 200 rounds of 100 timers fill the ring of 20,000 slots exactly once, so no slot is reused
  // within a stretch and 10,000 timers fire on each side.
  constexpr unsigned stretch = 200;
  uint32_t fixed = uint32_t(state.range(0));
  platform::ScopedVirtualClock clock(1000000);
  bench_support::BaseHold context;
  std::vector<ref_ptr<Timer>> timers(ring);
  std::vector<std::unique_ptr<PlainTimer>> plain(ring);
  uint64_t now = 1000;
  checkedSideBySide(
      state, [] {}, [&] { return managerSteady(clock, timers, stretch, fixed); },
      [&] { return queueSteady(now, plain, stretch, fixed); }, disagree, "goal ratio <= 1.0");
  state.SetItemsProcessed(state.iterations() * stretch * perRound);
}
// Argument: the fixed delay in ms, or 0 for delays of 1-100 ms.
BENCHMARK(SteadyBesidePriorityQueue)
    ->Name("TimerManager/steady beside std::priority_queue")
    ->Arg(50)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
