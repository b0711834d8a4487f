// Config: the server's configuration object ("Server Configuration"). Besides its fields it keeps
// the server's clock: the time the server sent with the object, moved on by the local tick count
// since, and the server's time-zone history for conversions to and from its wall clock.
#pragma once

#include <cstdint>

#include "common/convert/ServerSettings.h"
#include "common/object/gen/TypeClasses.h"

class Config : public ConfigFields, public IServerSettings {
 public:
  Config() = default;

  // Both bases count through the object's one counter.
  void addRef() override { ConfigFields::addRef(); }
  void release() override { ConfigFields::release(); }
  void* getInterface(uint32_t id) override { return ConfigFields::getInterface(id); }

  // Reads the fields; a read that includes the computed fields (mask bit 2, whenever the object
  // comes from the server) re-synchronises the clock. A message without both clock fields
  // leaves the clock as it was, values and sync tick alike, so that it never jumps.
  void readFields(ob::message const& msg, uint32_t mask) override;

  // "currentSeconds" + ("currentMSeconds" + ticks since the sync) / 1000, in u32 arithmetic.
  // Before the first synchronisation the local clock stands in.
  uint32_t getServerTime() const override;
  // The server time plus the last time-zone offset (none when the history is empty).
  uint32_t getServerLocalTime() const override;
  // The offset of the latest pair that starts strictly before the time; the first pair's when
  // none does; the time unchanged without pairs.
  uint32_t toServerLocalTime(uint32_t utc) const override;
  // The first candidate (local time minus a pair's offset, latest pair first) after its pair's
  // start; else the local time minus the first pair's offset; unchanged without pairs.
  uint32_t fromServerLocalTime(uint32_t local) const override;
  bool resolveMacManufacturer() const override { return resolveMACAddressManufacturer; }

  // Whether a server read has set the clock yet.
  bool clockSynchronised() const { return clockSynchronised_; }

 private:
  bool clockSynchronised_ = false;
};
