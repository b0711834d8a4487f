// The process clock: the system's monotonic clock unless a test installed a virtual one.
#include <time.h>

#include "platform/Clock.h"
#include "platform/WinBase.h"
#include "platform/queue/Queue.h"

namespace platform {
namespace {

// Gives the program one time source in microseconds: tickUs asks whichever clock is current, and
// the tick counts and the performance counter are derived from it. Installing another clock or
// moving the virtual one stores the new value first and wakes the queues after, so that a woken
// wait reads the new time.
class SystemClock : public Clock {
 public:
  std::uint64_t nowUs() const override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000u + std::uint64_t(ts.tv_nsec) / 1000u;
  }
};

SystemClock systemClock;
std::atomic<Clock*> current{&systemClock};

}  // namespace

void VirtualClock::advanceUs(std::uint64_t us) {
  now_.fetch_add(us, std::memory_order_acq_rel);
  wakeAllQueues();
}

void VirtualClock::setUs(std::uint64_t us) {
  now_.store(us, std::memory_order_release);
  wakeAllQueues();
}

// Null goes back to the system clock. Only the pointer is kept, so an installed clock must outlive
// its use here.
void setClock(Clock* c) {
  current.store(c ? c : &systemClock, std::memory_order_release);
  wakeAllQueues();
}

Clock& clock() {
  return *current.load(std::memory_order_acquire);
}
std::uint64_t tickUs() {
  return clock().nowUs();
}

}  // namespace platform

DWORD GetTickCount() {
  // The cast keeps the low 32 bits: the count starts again at 0 after 4294967296 ms, about 49.7
  // days.
  return DWORD(platform::tickUs() / 1000);
}
ULONGLONG GetTickCount64() {
  return platform::tickUs() / 1000;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count)
    return FALSE;
  count->QuadPart = LONGLONG(platform::tickUs());
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency)
    return FALSE;
  frequency->QuadPart = 1000000;
  return TRUE;
}
