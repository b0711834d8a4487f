// ClientService: the client's service object. Besides the fields of "Service" it keeps how long
// the service has been up and down, recomputed from the status and its times after every read;
// the template variables "TimeUp" and "TimeDown" show them. Its flag marks begin with the mark of
// its status, which the client's views supply. Answers the "Service" descriptor.
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"

class ClientService : public Service {
 public:
  ClientService() = default;

  // Reads the fields, then recomputes timeUp and timeDown, whatever the mask.
  void readFields(ob::message const& msg, uint32_t mask) override;
  // The recomputation against the given present time (seconds since 1970): for a service down
  // or acked the up time runs to now and the down time to the last change; up or unstable the
  // other way round; any other status both to now. Differences in u32 arithmetic.
  void recomputeTimes(uint32_t now);

  // The status mark (null for none), then the base's marks.
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
  // The marks of the statuses; set once at start-up, null (no status mark) until then.
  using StatusMarker = FlagLetter* (*)(uint32_t status);
  static void setStatusMarker(StatusMarker marker);

  uint32_t timeUp = 0;
  uint32_t timeDown = 0;
  uint32_t spareWord = 0;
};
