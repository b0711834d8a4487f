// The shared I/O area and traffic counters of the thread's connections.
#include "message/Medium.h"

#include <map>

#include "platform/WinUser.h"

namespace ob {

unsigned char* ioArea() {
  // GUI thread only, like every connection that uses it.
  static unsigned char area[IO_READ_AREA + 2 + IO_FLATTEN_AREA];
  return area;
}

uint64_t* trafficCounters() {
  static uint64_t counters[5];
  return counters;
}

namespace {
// Thread timers carry no object; this finds the LoopTimer behind an id.
thread_local std::map<UINT_PTR, LoopTimer*> liveTimers;
}  // namespace

LoopTimer::LoopTimer(uint32_t ms, function<void()>&& callback) : callback_(static_cast<function<void()>&&>(callback)) {
  id_ = SetTimer(nullptr, 0, ms, &LoopTimer::fire);
  if (id_)
    liveTimers[id_] = this;
}

LoopTimer::~LoopTimer() {
  if (id_) {
    KillTimer(nullptr, id_);
    liveTimers.erase(id_);
  }
}

void LoopTimer::fire(HWND, UINT, UINT_PTR id, DWORD) {
  auto found = liveTimers.find(id);
  if (found == liveTimers.end())
    return;
  ref_ptr<LoopTimer> hold(found->second);
  liveTimers.erase(found);
  KillTimer(nullptr, id);
  hold->id_ = 0;
  if (hold->callback_)
    hold->callback_();
}

}  // namespace ob
