// The name of a router's neighbour after a read.
#include "common/types/QendrovaNeighbor.h"

#include "common/convert/text/AddressText.h"

void QendrovaNeighbor::readFields(ob::message const& msg, uint32_t mask) {
  QendrovaNeighborFields::readFields(msg, mask);
  setName(formatMacAddress(mac.data(), mac.size()));
}
