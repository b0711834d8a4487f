// Time and tick helpers.
#include "base/Time.h"

#include <atomic>

#include "platform/Clock.h"

namespace {

// The platform's clock, so that tests moving its virtual clock move these ticks too.
uint32_t systemTickMs() {
  // The cast keeps the low 32 bits, so this tick wraps after 2^32 ms.
  return uint32_t(platform::tickUs() / 1000u);
}

std::atomic<TickSource> tickSource{&systemTickMs};

}  // namespace

bool timeToUtcTm(uint32_t time, struct tm& out) {
  time_t t = time_t(time);
  return gmtime_r(&t, &out) != nullptr;
}

uint32_t utcTmToTime(struct tm const& tm) {
  int64_t y = tm.tm_year;
  // Leap days of past years are added apart; this year's is already in tm_yday. For 1 January
  // 2000, y = 100: 30 * 365 + 7 - 0 + 0 = 10957 days, or 946684800 seconds.
  int64_t t = int64_t(tm.tm_sec) + int64_t(tm.tm_min) * 60 + int64_t(tm.tm_hour) * 3600 +
              int64_t(tm.tm_yday) * 86400 + (y - 70) * 31536000 + ((y - 69) / 4) * 86400 -
              ((y - 1) / 100) * 86400 + ((y + 299) / 400) * 86400;
  return uint32_t(t);
}

uint32_t getTimeSec() {
  return uint32_t(::time(nullptr));
}

uint32_t getTickMs() {
  return tickSource.load(std::memory_order_relaxed)();
}

uint64_t getTickUs() {
  TickSource source = tickSource.load(std::memory_order_relaxed);
  // One load serves both the test and the call. A replaced source is widened before multiplying,
  // so large ticks do not overflow.
  return source == &systemTickMs ? platform::tickUs() : uint64_t(source()) * 1000u;
}

uint64_t getTickMs64() {
  return getTickUs() / 1000u;
}

void setTickSource(TickSource source) {
  tickSource.store(source ? source : &systemTickMs, std::memory_order_relaxed);
}
