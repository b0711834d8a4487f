// The application context: its construction order, the traffic rates and the global pointer.
#include "common/app/AppContext.h"

#include "base/Assert.h"
#include "base/Time.h"
#include "common/object/TypeRegistry.h"
#include "message/IoArea.h"

AppContext* appContext = nullptr;

namespace {

// The message library's own counters, in the same order as the first of ours.
constexpr unsigned messageCounters = 5;

}  // namespace

AppContext::AppContext() {
  ZORV_ASSERT(!appContext);
  rateTimeUs_ = getTickUs();
  defaultSnmpProfile_ = new SnmpProfile;
  appContext = this;
  registerObjectTypes();
}

AppContext::~AppContext() {
  defaultSnmpProfile_ = nullptr;
  dataDirectory = string();
  for (unsigned k = filterKindCount; k-- > 0;)
    filterCaches_[k] = nullptr;
  appContext = nullptr;
}

unsigned char* AppContext::ioArea() {
  return ob::ioArea();
}

uint64_t AppContext::total(unsigned counter) const {
  return counter < messageCounters ? ob::trafficCounters()[counter] : 0;
}

void AppContext::updateRates(uint64_t nowUs) {
  uint64_t elapsedMs = (nowUs - rateTimeUs_) / 1000;
  if (elapsedMs == 0)
    return;
  for (unsigned k = 0; k < counterCount; ++k) {
    uint64_t t = total(k);
    rates_[k] = (t - previous_[k]) * 8000 / elapsedMs;
    previous_[k] = t;
  }
  rateTimeUs_ = nowUs;
}
