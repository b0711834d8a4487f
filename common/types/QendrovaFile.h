// QendrovaFile: a file on a router ("Qendrova File").
// The router names files by their whole path; the object keeps only the last part as its name.
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"

class QendrovaFile : public QendrovaFileFields {
 public:
  QendrovaFile() = default;

  // Reads the fields, then keeps only the part of the name after its last "/", whatever the mask.
  void readFields(ob::message const& msg, uint32_t mask) override;
};
