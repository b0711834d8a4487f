// The totals of a traffic-monitor entry after a read.
#include "common/types/QendrovaTorch.h"

#include "base/Debug.h"

void QendrovaTorch::readFields(ob::message const& msg, uint32_t mask) {
  QendrovaTorchFields::readFields(msg, mask);
  totalBytes = txBytes + rxBytes;
  totalPackets = txPackets + rxPackets;
  if (getId() == noId) {
    debugLog(objectLogPrefix(this) + "seconfig 0");
    setId(0);
  }
}
