// The up and down times of the client's service objects.
#include "common/types/ClientService.h"

#include "base/Time.h"

namespace {

// The values of "status".
constexpr uint32_t statusUp = 1;
constexpr uint32_t statusDown = 2;
constexpr uint32_t statusAcked = 3;
constexpr uint32_t statusUnstable = 4;

// Shared by all ClientService objects and read afresh on each getFlagMarks call.
ClientService::StatusMarker statusMarker = nullptr;

}  // namespace

void ClientService::readFields(ob::message const& msg, uint32_t mask) {
  // The base read comes first because the recomputation works from the status and times it fills
  // in.
  Service::readFields(msg, mask);
  recomputeTimes(getTimeSec());
}

void ClientService::recomputeTimes(uint32_t now) {
  switch (status) {
    case statusDown:
    case statusAcked:
      // With now 1000, timeSinceChanged 900, timePrevUp 400 and timePrevDown 850, timeUp becomes
      // 600 and timeDown 50.
      timeUp = now - timePrevUp;
      timeDown = timeSinceChanged - timePrevDown;
      break;
    case statusUp:
    case statusUnstable:
      timeUp = timeSinceChanged - timePrevUp;
      timeDown = now - timePrevDown;
      break;
    default:
      timeUp = now - timePrevUp;
      timeDown = now - timePrevDown;
      break;
  }
}

void ClientService::setStatusMarker(StatusMarker marker) {
  statusMarker = marker;
}

void ClientService::getFlagMarks(vector<FlagLetter*>& marks) const {
  // An unset marker and a null answer from it both add nothing, leaving just the base's marks.
  if (FlagLetter* mark = statusMarker ? statusMarker(status) : nullptr)
    marks.push_back(mark);
  Service::getFlagMarks(marks);
}
