// What the convertors read of the server's configuration object: its clock and time zone, and
// whether MAC addresses are shown with their manufacturer. The configuration object implements
// it; tests use a fake.
#pragma once

#include <cstdint>

#include "base/IBase.h"

class IServerSettings : public IBase {
 public:
  // The server's present time (UTC seconds since 1970).
  virtual uint32_t getServerTime() const = 0;
  // The server's present wall-clock time, as seconds since 1970 in its own time zone.
  virtual uint32_t getServerLocalTime() const = 0;
  // A UTC time as the server's wall clock shows it, and back.
  virtual uint32_t toServerLocalTime(uint32_t utc) const = 0;
  virtual uint32_t fromServerLocalTime(uint32_t local) const = 0;
  // The setting "resolveMACAddressManufacturer".
  virtual bool resolveMacManufacturer() const = 0;
};
