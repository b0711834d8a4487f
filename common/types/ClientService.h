// ClientService: the client's service object. Besides the fields of "Service" it keeps how long
// the service has been up and down, recomputed from the status and its times after every read;
// the template variables "TimeUp" and "TimeDown" show them. Answers the "Service" descriptor.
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

  uint32_t timeUp = 0;
  uint32_t timeDown = 0;
  uint32_t spareWord = 0;
};
