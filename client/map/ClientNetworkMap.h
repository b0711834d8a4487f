// ClientNetworkMap: the client's network map. Its flag marks begin with the shared mark of its
// status, as a device's do, then the base's "disabled" mark; the status mark's picture is its icon.
// Answers the "Network Map" descriptor.
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"

class ClientNetworkMap final : public NetworkMap {
 public:
  ClientNetworkMap() = default;

  // The status mark (0 unknown, 1 up, 2 partially down, 3 down, 4 acknowledged, any other value
  // unknown), then the base's marks.
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
  // The picture of the first flag mark, or none.
  uintptr_t getIcon() const override;
};

// The shared mark of a map's (or device's) status.
FlagLetter* mapStatusFlag(uint32_t status);
