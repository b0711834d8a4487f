// The server clock of the configuration object and its time-zone conversions.
#include "common/types/Config.h"

#include "base/Debug.h"
#include "base/Time.h"
#include "common/object/ObjectInterface.h"

namespace {

// Where the pairs of the flat time-zone history are: element 2k the start, 2k+1 the offset.
unsigned pairCount(vector<uint32_t> const& history) {
  return history.size() / 2;
}

}  // namespace

void Config::readFields(ob::message const& msg, uint32_t mask) {
  uint32_t const seconds = currentSeconds, mseconds = currentMSeconds;
  ConfigFields::readFields(msg, mask);
  if (!(mask & field::computed))
    return;
  ObjectInterface* iface = getIface();
  ObjectProperty const* s = iface ? iface->find("currentSeconds") : nullptr;
  ObjectProperty const* ms = iface ? iface->find("currentMSeconds") : nullptr;
  uint32_t unused;
  if (s && ms && msg.tryGet<ob::U32>(s->codec->fieldId(), unused) &&
      msg.tryGet<ob::U32>(ms->codec->fieldId(), unused)) {
    syncTick = getTickMs();
    clockSynchronised_ = true;
    return;
  }
  // Half a clock would move the server time by the age of the last sync: keep the old one.
  currentSeconds = seconds;
  currentMSeconds = mseconds;
  static bool warned = false;
  if (!warned) {
    warned = true;
    debugLog(objectLogPrefix(this) + "the configuration came without the server clock; the clock is kept");
  }
}

uint32_t Config::getServerTime() const {
  if (!clockSynchronised_)
    return getTimeSec();
  return currentSeconds + (currentMSeconds + getTickMs() - syncTick) / 1000;
}

uint32_t Config::getServerLocalTime() const {
  uint32_t now = getServerTime();
  if (pairCount(timeZoneHistory) == 0)
    return now;
  return now + timeZoneHistory[2 * pairCount(timeZoneHistory) - 1];
}

uint32_t Config::toServerLocalTime(uint32_t utc) const {
  unsigned n = pairCount(timeZoneHistory);
  if (n == 0)
    return utc;
  for (unsigned k = n; k-- > 0;) {
    if (timeZoneHistory[2 * k] < utc)
      return utc + timeZoneHistory[2 * k + 1];
  }
  return utc + timeZoneHistory[1];
}

uint32_t Config::fromServerLocalTime(uint32_t local) const {
  unsigned n = pairCount(timeZoneHistory);
  if (n == 0)
    return local;
  for (unsigned k = n; k-- > 0;) {
    uint32_t candidate = local - timeZoneHistory[2 * k + 1];
    if (candidate > timeZoneHistory[2 * k])
      return candidate;
  }
  return local - timeZoneHistory[1];
}
