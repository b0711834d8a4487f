// QendrovaIp: an address of a router ("Qendrova Ip"): address and netmask, with the
// network and broadcast addresses completed from them when the router leaves them out.
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"

class QendrovaIp : public QendrovaIpFields {
 public:
  QendrovaIp() = default;

  // Reads the fields, then completes a zero "prefix" (address AND mask) and a zero "broad" (address OR NOT
  // mask), whatever the mask.
  void readFields(ob::message const& msg, uint32_t mask) override;
};
