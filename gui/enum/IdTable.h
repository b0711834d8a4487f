// IdTable: a flat table from 32-bit ids to 32-bit values (every id, 0xFFFFFFFF included, is a
// valid key), for the counting enumerations that look up one id per source object; clear keeps
// the slots for the next fill.
#pragma once

#include <cstdint>

#include "gui/enum/FlatIdTable.h"

class IdTable {
 public:
  // The value of the id, or null.
  uint32_t* find(uint32_t id) {
    Slot* s = table_.find(id);
    return s ? &s->value : nullptr;
  }
  // The value of the id, made 0 when the id was not held.
  uint32_t& operator[](uint32_t id) {
    bool found;
    Slot& s = table_.claim(id, &found);
    if (!found)
      s = Slot{id, 0, true};
    return s.value;
  }
  // False when the id was not held.
  bool erase(uint32_t id) { return table_.erase(id); }
  // Makes room for `count` ids in all.
  void reserve(uint32_t count) { table_.reserve(count); }
  void clear() { table_.clear(); }
  uint32_t size() const { return table_.size(); }

 private:
  struct Slot {
    uint32_t id = 0;
    uint32_t value = 0;
    bool used = false;
    bool occupied() const { return used; }
  };

  FlatIdTable<Slot> table_;
};
