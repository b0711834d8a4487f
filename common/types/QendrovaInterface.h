// QendrovaInterface: an interface of a router ("Qendrova Interface").
// Its speed in bits per second follows the router's rate code where the code names a speed.
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"

class QendrovaInterface : public QendrovaInterfaceFields {
 public:
  QendrovaInterface() = default;

  // Reads the fields, then sets "speedBps" from "rate" where the rate names a speed (others leave it),
  // whatever the mask.
  void readFields(ob::message const& msg, uint32_t mask) override;
};
