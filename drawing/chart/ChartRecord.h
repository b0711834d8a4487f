// ChartRecord: one row of the server's chart value tables as it travels: 16 bytes, big-endian:
// data source id (u32), time in seconds since 1970 (u32; for the summary levels the start of
// the period the row sums up), value (IEEE-754 double).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/ByteOrder.h"

inline constexpr uint32_t CHART_RECORD_SIZE = 16;

// (source id << 32) | time, read from the first 8 bytes.
inline uint64_t chartRecordKey(uint8_t const* row) {
  return loadBe64(row);
}

struct ChartRecord {
  uint8_t bytes[CHART_RECORD_SIZE];

  uint64_t key() const { return chartRecordKey(bytes); }
  uint32_t source() const { return loadBe32(bytes); }
  uint32_t time() const { return loadBe32(bytes + 4); }
  double value() const {
    uint64_t bits = loadBe64(bytes + 8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  static ChartRecord make(uint32_t source, uint32_t time, double value) {
    ChartRecord r;
    storeBe32(r.bytes, source);
    storeBe32(r.bytes + 4, time);
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    storeBe64(r.bytes + 8, bits);
    return r;
  }
};
