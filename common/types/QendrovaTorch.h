// QendrovaTorch: one flow of the router's traffic monitor ("Qendrova Torch"), with the totals
// of both directions kept beside the counters.
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"

class QendrovaTorch : public QendrovaTorchFields {
 public:
  QendrovaTorch() = default;

  // Reads the fields, then sums the counters of both directions and gives an entry without id the id 0,
  // whatever the mask.
  void readFields(ob::message const& msg, uint32_t mask) override;
};
