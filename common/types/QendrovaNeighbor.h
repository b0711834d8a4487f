// QendrovaNeighbor: a neighbour the router has seen ("Qendrova Neighbor"), named by its MAC
// address.
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"

class QendrovaNeighbor : public QendrovaNeighborFields {
 public:
  QendrovaNeighbor() = default;

  // Reads the fields, then names the object by the text of "mac", whatever the mask.
  void readFields(ob::message const& msg, uint32_t mask) override;
};
