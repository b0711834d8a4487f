// The one clock of the platform layer: GetTickCount, the microsecond tick, timers and timed
// message waits all read it. Tests install a VirtualClock and move time by hand.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since an arbitrary start; never goes backwards.
  virtual std::uint64_t nowUs() const = 0;
  // True for clocks that only move when told to: waits then do not sleep for timers, they
  // wait to be woken by the clock moving.
  virtual bool isVirtual() const { return false; }
};

// Time that stands still until advanced. Advancing wakes every waiting message loop so that due
// timers fire. The object must outlive its installation.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(std::uint64_t startUs = 0) : now_(startUs) {}
  std::uint64_t nowUs() const override { return now_.load(std::memory_order_acquire); }
  bool isVirtual() const override { return true; }
  void advanceUs(std::uint64_t us);
  void advanceMs(std::uint64_t ms) { advanceUs(ms * 1000); }
  void setUs(std::uint64_t us);

 private:
  std::atomic<std::uint64_t> now_;
};

// Installs a clock for the whole process; null goes back to the system's monotonic clock.
void setClock(Clock* clock);
Clock& clock();
std::uint64_t tickUs();

// Installs a VirtualClock for the life of the object (tests).
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(std::uint64_t startUs = 0) : clock_(startUs) { setClock(&clock_); }
  ~ScopedVirtualClock() { setClock(nullptr); }
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
  VirtualClock& operator*() { return clock_; }
  VirtualClock* operator->() { return &clock_; }

 private:
  VirtualClock clock_;
};

}  // namespace platform
