// IdTable: a flat table from 32-bit ids to 32-bit values (every id, 0xFFFFFFFF included, is a
// valid key), for the counting enumerations that look up one id per source object. Linear probing
// at most half full, with backward-shift removal so that no tombstones pile up; clear keeps the
// slots for the next fill. Not ordered: nothing walks it.
#pragma once

#include <cstdint>

#include "runtime/Vector.h"

class IdTable {
 public:
  // The value of the id, or null.
  uint32_t* find(uint32_t id) {
    if (count_ == 0)
      return nullptr;
    for (uint32_t i = home(id);; i = (i + 1) & mask()) {
      Slot& s = slots_[i];
      if (!s.used)
        return nullptr;
      if (s.id == id)
        return &s.value;
    }
  }
  // The value of the id, made 0 when the id was not held.
  uint32_t& operator[](uint32_t id) {
    if ((count_ + 1) * 2 > slots_.size())
      grow();
    for (uint32_t i = home(id);; i = (i + 1) & mask()) {
      Slot& s = slots_[i];
      if (!s.used) {
        s = Slot{id, 0, true};
        ++count_;
        return s.value;
      }
      if (s.id == id)
        return s.value;
    }
  }
  // False when the id was not held.
  bool erase(uint32_t id) {
    if (count_ == 0)
      return false;
    uint32_t i = home(id);
    for (;; i = (i + 1) & mask()) {
      if (!slots_[i].used)
        return false;
      if (slots_[i].id == id)
        break;
    }
    // Later slots of the run move back into the gap when their home lies at or before it, so
    // that every id stays reachable from its home without a gap.
    uint32_t gap = i;
    for (uint32_t j = (i + 1) & mask(); slots_[j].used; j = (j + 1) & mask()) {
      uint32_t h = home(slots_[j].id);
      bool movable = gap <= j ? (h <= gap || h > j) : (h <= gap && h > j);
      if (movable) {
        slots_[gap] = slots_[j];
        gap = j;
      }
    }
    slots_[gap].used = false;
    --count_;
    return true;
  }
  // Makes room for `count` ids in all, so that filling that many grows the table at most once
  // here rather than at every doubling (each growth moving every id held).
  void reserve(uint32_t count) {
    uint64_t size = slots_.empty() ? 16 : slots_.size();
    while (uint64_t(count) * 2 > size)
      size *= 2;
    if (size > slots_.size())
      rehash(uint32_t(size));
  }
  void clear() {
    if (count_ == 0)
      return;
    for (uint32_t i = 0; i < slots_.size(); ++i)
      slots_[i].used = false;
    count_ = 0;
  }
  uint32_t size() const { return count_; }

 private:
  struct Slot {
    uint32_t id;
    uint32_t value;
    bool used;
  };

  uint32_t mask() const { return uint32_t(slots_.size() - 1); }
  // Ids of one server come in runs; the multiplication spreads them over the whole table.
  uint32_t home(uint32_t id) const { return (id * 0x9E3779B1u) >> shift_; }
  void grow() { rehash(slots_.empty() ? 16 : uint32_t(slots_.size() * 2)); }
  // Moves every id held into a table of `size` slots (a power of two).
  void rehash(uint32_t size) {
    vector<Slot> old;
    old.swap(slots_);
    slots_.resize(size, Slot{0, 0, false});
    shift_ = 32;
    for (uint32_t n = size; n > 1; n >>= 1)
      --shift_;
    count_ = 0;
    for (uint32_t i = 0; i < old.size(); ++i) {
      if (old[i].used)
        (*this)[old[i].id] = old[i].value;
    }
  }

  vector<Slot> slots_;
  uint32_t count_ = 0;
  uint32_t shift_ = 32;
};
