// The network and broadcast addresses of a router address after a read.
#include "common/types/QendrovaIp.h"

void QendrovaIp::readFields(ob::message const& msg, uint32_t mask) {
  QendrovaIpFields::readFields(msg, mask);
  // Both words are in network byte order; AND, OR and NOT work byte by byte alike.
  if (prefix == 0)
    prefix = address.first & address.second;
  if (broad == 0)
    broad = address.first | ~address.second;
}
