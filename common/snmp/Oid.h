// Oid: an SNMP object identifier (the sub-identifiers, unsigned 32-bit, in order), its lenient
// dotted text, and the operations that cut a table row's index into typed values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/String.h"
#include "runtime/Vector.h"

class ostream;

class Oid {
 public:
  static constexpr uint8_t standardType = 15;

  Oid() = default;
  explicit Oid(uint32_t part);
  Oid(uint32_t const* first, uint32_t const* last);
  explicit Oid(vector<uint32_t> const& values);
  explicit Oid(string const& text);
  explicit Oid(char const* text);
  // The parts of oid and one more part, or the values of more; the type is oid's.
  Oid(Oid const& oid, uint32_t part);
  Oid(Oid const& oid, vector<uint32_t> const& more);
  Oid(Oid const&) = default;
  Oid& operator=(Oid const&) = default;
  // Takes the other's parts and type and leaves it without parts.
  Oid(Oid&& other) noexcept;
  Oid& operator=(Oid&& other) noexcept;

  void append(vector<uint32_t> const& values);
  // At least as many parts as prefix, beginning with them.
  bool startsWith(vector<uint32_t> const& prefix) const;

  // Reads the text leniently, never failing: each round skips one "." where it stands, reads
  // decimal digits (an empty run is 0; the number wraps modulo 2^32) and consumes the character
  // after them as the separator. So "1..2" is 1.2, "1...2" is 1.0.2 and "1.x.2" is 1.0.2.
  static Oid parse(string const& text);
  static Oid parse(char const* text, size_t length);
  // "1.3.6.1"; the empty text for no parts.
  string toString() const;

  // Index decoding: whole-value reads. Every read stays within the parts.
  [[nodiscard]] bool toU32(uint32_t& out) const;
  // The first four parts as a host-order number a*2^24+b*2^16+c*2^8+d.
  [[nodiscard]] bool toIpv4(uint32_t& out) const;
  // The first 16 parts as bytes, missing ones 0; true with 16 parts of at most 255.
  [[nodiscard]] bool toIpv6(uint8_t (&bytes)[16]) const;
  // The first count parts as bytes; true only when count is the number of parts.
  [[nodiscard]] bool toFixedString(unsigned count, string& text) const;
  // Part 0 is the length n (less than the number of parts); parts 1..n are the bytes.
  [[nodiscard]] bool toLengthPrefixedString(string& text) const;

  // Index decoding: taking a column's share off the front. On failure nothing is taken.
  [[nodiscard]] bool takeFront(unsigned n, Oid& out);
  [[nodiscard]] bool takeU32(Oid& out) { return takeFront(1, out); }
  [[nodiscard]] bool takeIpv4(Oid& out);
  [[nodiscard]] bool takeIpv6(Oid& out);
  [[nodiscard]] bool takeFixedString(unsigned n, Oid& out);
  [[nodiscard]] bool takeLengthPrefixedString(Oid& out);
  [[nodiscard]] bool takeLengthPrefixed(Oid& out);
  // out = every part but the length prefix when the prefix is less than the number of parts;
  // answers true whatever it found.
  bool dropLengthPrefix(Oid& out) const;
  [[nodiscard]] bool copyIfLength(unsigned count, Oid& out) const;

  bool operator==(Oid const& other) const { return parts == other.parts; }

  // Kept first: an Oid member is the parts vector for the u32-list message codec and byte form.
  vector<uint32_t> parts;
  uint8_t type = standardType;
};

static_assert(std::is_standard_layout_v<Oid> && offsetof(Oid, parts) == 0,
              "the list codecs reach an Oid member's parts at the member's own address");

void printOid(ostream& out, Oid const& oid);
