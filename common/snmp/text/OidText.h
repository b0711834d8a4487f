// The reader of typed OID texts ("1.3.6.1", "iso.org.6"): components cut at ".", numbers taken as
// they are, names resolved by a walk the caller provides (the MIB tree). Runtime only.
#pragma once

#include <cstdint>

#include "common/snmp/Oid.h"

// The most parts a text may give an OID.
inline constexpr unsigned MAX_OID_TEXT_PARTS = 128;

// One walk down a name tree, fed the components in order.
class OidNameWalk {
 public:
  // A number component; the walk may get lost (a number the tree does not hold).
  virtual void number(uint32_t part) = 0;
  // A name component: true and its number when the node reached so far has a child of that name;
  // false when it has none or the walk is lost.
  virtual bool name(char const* text, unsigned length, uint32_t& part) = 0;

 protected:
  ~OidNameWalk() = default;
};

// Appends the parts the text names to oid. Components are decimal numbers up to 2^32 - 1 or names
// the walk resolves (no walk: no names). Fails on an empty component, an unresolved name, a number
// beyond 32 bits and more than MAX_OID_TEXT_PARTS parts in oid; the parts read before the fault
// stay. The empty text succeeds with nothing appended.
[[nodiscard]] bool readOidText(char const* text, unsigned length, OidNameWalk* walk, Oid& oid);
