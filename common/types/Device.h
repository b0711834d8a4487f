// Device: a monitored device ("Device"). The server also sends a copy of the device's password
// ("passwordCopy"); the client drops it as soon as it is read, so that no view, log, dump or
// command can carry it on.
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"

class Device : public DeviceFields {
 public:
  Device() = default;

  // Reads the fields, then forgets the server's copy of the password, whatever the mask.
  void readFields(ob::message const& msg, uint32_t mask) override;
};
