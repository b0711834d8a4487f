// A table row's index cut into typed values: each index column takes its share off the front of
// the index by its MIB syntax, every length checked against what is left before anything is
// taken.
#pragma once

#include <cstdint>

#include "runtime/String.h"
#include "runtime/Vector.h"

// OIDs longer than this are not SNMP OIDs: a longer index OID or parent chain is damage.
inline constexpr uint32_t snmpMaxOidParts = 128;

// One value of a table cell, kept by its kind rather than as bytes at an offset.
struct SnmpCell {
  enum Kind : uint8_t { empty, number, counter64, bytes, oid, address };
  Kind kind = empty;
  // number: integers, counters, gauges, time ticks; address: IPv4 in network byte order.
  uint32_t value = 0;
  uint64_t wide = 0;
  string text;
  // The bytes of an opaque column (text holds them as parsed from an index).
  vector<uint8_t> raw;
  vector<uint32_t> parts;
};

// Takes the value of an index column of MIB syntax `syntax` (with its size bounds `ranges`) off
// the front of index into cell. False, index and cell unchanged, when the index does not hold
// such a value: too few components for a length, a string byte above 255, an OID longer than
// an OID may be.
[[nodiscard]] bool takeSnmpIndex(uint32_t syntax, vector<uint32_t> const& ranges, vector<uint32_t>& index,
                                 SnmpCell& cell);
