// The speed of a router interface after a read.
#include "common/types/QendrovaInterface.h"

namespace {

// The router's rate codes that name a speed, in bits per second.
struct RateSpeed {
  uint32_t rate;
  uint64_t bps;
};
constexpr RateSpeed rateSpeeds[] = {
    {1, 10000000ull}, {2, 100000000ull}, {3, 1000000000ull}, {6, 10000000000ull}};

}  // namespace

void QendrovaInterface::readFields(ob::message const& msg, uint32_t mask) {
  QendrovaInterfaceFields::readFields(msg, mask);
  for (RateSpeed const& r : rateSpeeds) {
    if (r.rate == rate)
      speedBps = r.bps;
  }
}
