// DBObject: a row of one of the server's database tables as an object. Rows travel as packed
// binary records; each kind of row writes itself into one (and reads itself back, in its class).
#pragma once

#include <cstdint>

#include "common/object/BaseObject.h"

class DBObject : public BaseObject {
 public:
  DBObject() = default;

  // The length of the packed record; 0 for a row without one.
  virtual uint32_t packedSize() const { return 0; }
  // Writes the packed record into out and answers its length, or answers 0 and writes nothing
  // when size is smaller than the record.
  virtual uint32_t toBytes(uint8_t* out, uint32_t size) const { return 0; }

 protected:
  ~DBObject() override = default;
};
