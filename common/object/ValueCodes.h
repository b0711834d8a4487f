// The value type codes of object fields, the field flags and the masks callers pass to say
// which fields take part in an exchange.
#pragma once

#include <cstdint>

#include "runtime/Vector.h"

namespace vt {
// What a field's member holds; the code picks its byte form and its default convertor.
inline constexpr uint32_t boolean = 1000;     // bool
inline constexpr uint32_t u32 = 1001;         // u32 number
inline constexpr uint32_t u64 = 1003;         // u64 number
inline constexpr uint32_t text = 1004;        // string
inline constexpr uint32_t raw = 1005;         // vector<uint8_t>
inline constexpr uint32_t u32List = 1006;     // vector<uint32_t>
inline constexpr uint32_t u64List = 1007;     // vector<uint64_t>
inline constexpr uint32_t textList = 1008;    // vector<string>
inline constexpr uint32_t id = 1009;          // u32 object id, 0xFFFFFFFF for none
inline constexpr uint32_t color = 1010;       // u32 0x00BBGGRR
inline constexpr uint32_t time = 1011;        // u32 seconds since 1970, UTC
inline constexpr uint32_t none = 1012;        // no value; the field exists for its convertor
inline constexpr uint32_t ipv4 = 1013;        // u32 in network byte order
inline constexpr uint32_t ipv4Range = 1014;   // AddressRange
inline constexpr uint32_t ipv4List = 1015;    // vector<uint32_t> of addresses
inline constexpr uint32_t object = 1016;      // ref_ptr<BaseObject>
inline constexpr uint32_t objectList = 1017;  // vector<ref_ptr<BaseObject>>
inline constexpr uint32_t ipv6 = 1018;        // addr6
}  // namespace vt

namespace field {
// A field takes part in an exchange when its flags share a bit with the caller's mask.
inline constexpr uint32_t stored = 0x4;          // read, sent in commands, exported
inline constexpr uint32_t computed = 0x2;        // read from the server only
inline constexpr uint32_t outside = 0x80000000;  // in none of the masks in use

inline constexpr uint32_t maskRead = 7;      // filling an object from a server message
inline constexpr uint32_t maskWrite = 5;     // commands, XML export and import
inline constexpr uint32_t maskComputed = 2;  // re-reading the computed fields only
}  // namespace field

// The member of a 1014 field: a first and a last IPv4 address (network byte order), in that
// order, as two adjacent words.
struct AddressRange {
  uint32_t first = 0;
  uint32_t second = 0;
  bool operator==(AddressRange const&) const = default;
};

// An IPv4 address a.b.c.d as the u32 members hold it: network byte order in memory.
inline uint32_t ipv4Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  uint8_t const bytes[4] = {a, b, c, d};
  uint32_t v;
  __builtin_memcpy(&v, bytes, 4);
  return v;
}
