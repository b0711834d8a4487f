// InterferenceList: the interferers the device recognised in the last scan that named any, each
// a type, a value and a frequency range in kHz, read one by one with a cursor.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCounted.h"
#include "drawing/chart/ChartData.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace spectral {

struct Interferer {
  uint32_t type;
  uint32_t value;
  uint32_t from;  // kHz
  uint32_t to;    // kHz
};

class InterferenceList final : public RefCounted {
 public:
  // Never fires: the drawers read the list with each scan.
  IDependee* changed() { return nullDependee(); }
  void first() { cursor_ = 0; }
  // One record on; from the end back to the first.
  void next() { cursor_ = cursor_ >= records_.size() ? 0 : cursor_ + 1; }
  bool atEnd() const { return cursor_ >= records_.size(); }
  // The current record's range in Hz; none at the end.
  ChartRange range() const;
  // "<type name> (<value>)"; empty at the end.
  string text() const;
  static string typeName(uint32_t type);

  // The records of a scan's four arrays (types, values, from and to in kHz), one per position
  // present in all four, narrow ones widened to 5000 kHz about their centre. A scan without
  // records leaves the list as it was.
  void setFromScan(vector<uint32_t> const& types, vector<uint32_t> const& values,
                   vector<uint32_t> const& froms, vector<uint32_t> const& tos);
  vector<Interferer> const& records() const { return records_; }

 private:
  ~InterferenceList() override = default;
  vector<Interferer> records_;
  unsigned cursor_ = 0;
};

}  // namespace spectral
