// FlatIdTable: the open addressing under IdTable and the table's RowIndex. Slots are found from
// the 32-bit id (see home) by linear probing, the table kept at most half full;
// removal shifts the rest of a probe run back, so that no tombstones pile up. Not ordered.
//
// A Slot has `uint32_t id` and `bool occupied() const`; a default Slot is free.
#pragma once

#include <cstdint>

#include "runtime/Vector.h"

template <class Slot>
class FlatIdTable {
 public:
  // The occupied slot of the id, or null.
  Slot* find(uint32_t id) {
    if (count_ == 0)
      return nullptr;
    for (uint32_t i = home(id);; i = (i + 1) & mask()) {
      Slot& s = slots_[i];
      if (!s.occupied())
        return nullptr;
      if (s.id == id)
        return &s;
    }
  }
  Slot const* find(uint32_t id) const { return const_cast<FlatIdTable*>(this)->find(id); }
  // The slot of the id; when the id was not held (`*found` false), a free slot counted as held,
  // with its id set, which the caller makes occupied before anything else reaches the table.
  Slot& claim(uint32_t id, bool* found) {
    if ((count_ + 1) * 2 > slots_.size())
      rehash(slots_.empty() ? 16 : uint32_t(slots_.size() * 2));
    for (uint32_t i = home(id);; i = (i + 1) & mask()) {
      Slot& s = slots_[i];
      if (!s.occupied()) {
        *found = false;
        s.id = id;
        ++count_;
        return s;
      }
      if (s.id == id) {
        *found = true;
        return s;
      }
    }
  }
  // False when the id was not held.
  bool erase(uint32_t id) {
    if (count_ == 0)
      return false;
    uint32_t i = home(id);
    for (;; i = (i + 1) & mask()) {
      if (!slots_[i].occupied())
        return false;
      if (slots_[i].id == id)
        break;
    }
    // Later slots of the run move back into the gap when their home lies at or before it
    // (cyclically), so that every id stays reachable from its home without a gap.
    uint32_t gap = i;
    for (uint32_t j = (i + 1) & mask(); slots_[j].occupied(); j = (j + 1) & mask()) {
      uint32_t h = home(slots_[j].id);
      bool movable = gap <= j ? (h <= gap || h > j) : (h <= gap && h > j);
      if (movable) {
        slots_[gap] = slots_[j];
        gap = j;
      }
    }
    slots_[gap] = Slot{};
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
  // Frees every slot and keeps them for the next fill.
  void clear() {
    if (count_ == 0)
      return;
    for (uint32_t i = 0; i < slots_.size(); ++i)
      slots_[i] = Slot{};
    count_ = 0;
  }
  // Frees every slot and lets the storage go.
  void release() {
    slots_ = vector<Slot>();
    count_ = 0;
  }
  uint32_t size() const { return count_; }
  // Calls f(slot) for every occupied slot, in no particular order; f must not change the table.
  template <class F>
  void forEach(F f) const {
    for (uint32_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].occupied())
        f(slots_[i]);
    }
  }

 private:
  uint32_t mask() const { return uint32_t(slots_.size() - 1); }
  // Ids of one server come in runs, and a run is often looked up in order (a refresh, a reload):
  // the low bits stay, so that neighbouring ids share cache lines, and the bits above the
  // table's size, multiplied, spread runs that lie a multiple of the size apart.
  uint32_t home(uint32_t id) const { return (id ^ ((id >> bits_) * 0x9E3779B1u)) & mask(); }
  // Moves every occupied slot into a table of `size` slots (a power of two).
  void rehash(uint32_t size) {
    vector<Slot> old;
    old.swap(slots_);
    slots_.resize(size, Slot{});
    bits_ = 0;
    for (uint32_t n = size; n > 1; n >>= 1)
      ++bits_;
    for (uint32_t i = 0; i < old.size(); ++i) {
      if (!old[i].occupied())
        continue;
      uint32_t j = home(old[i].id);
      while (slots_[j].occupied())
        j = (j + 1) & mask();
      slots_[j] = old[i];
    }
  }

  vector<Slot> slots_;
  uint32_t count_ = 0;
  uint32_t bits_ = 0;
};
