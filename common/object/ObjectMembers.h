// Member types of object classes that are not fields: the ordered ring link and words that an
// assignment leaves alone. Used by the generated type classes.
#pragma once

#include <cstdint>

// The link of an ordered object into its mirror's ring. A new object, and a copy, link to
// themselves; assigning another object keeps the target's place in its ring.
struct OrderLink {
  OrderLink* prev;
  OrderLink* next;
  OrderLink() : prev(this), next(this) {}
  OrderLink(OrderLink const&) : OrderLink() {}
  OrderLink& operator=(OrderLink const&) { return *this; }
  bool alone() const { return next == this; }
};

// N words, zero at construction, that assignment does not copy.
template <unsigned N>
struct KeptWords {
  uint32_t words[N] = {};
  KeptWords() = default;
  KeptWords(KeptWords const&) {}
  KeptWords& operator=(KeptWords const&) { return *this; }
};
