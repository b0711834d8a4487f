// RowIndex: a table's rows by id. A refresh or a burst of notifications looks up one row per
// changed object, in no useful order: a probe or two in one array instead of a descent through
// an ordered tree of every row. Not ordered.
#pragma once

#include <cstdint>

#include "gui/enum/FlatIdTable.h"

struct TableRow;

class RowIndex {
 public:
  // The row of the id, or null.
  TableRow* find(uint32_t id) const {
    Slot const* s = table_.find(id);
    return s ? s->row : nullptr;
  }
  // Enters the row under an id the index does not hold.
  void insert(uint32_t id, TableRow* row) {
    bool found;
    table_.claim(id, &found).row = row;
  }
  // False when the id was not held.
  bool erase(uint32_t id) { return table_.erase(id); }
  // Makes room for `count` rows in all, so that entering that many moves the rows at most once.
  void reserve(uint32_t count) { table_.reserve(count); }
  // Lets every row go, and the slots with them.
  void clear() { table_.release(); }
  uint32_t size() const { return table_.size(); }
  bool empty() const { return table_.size() == 0; }
  // Calls f(row) for every row, in no particular order; f must not change the index.
  template <class F>
  void forEach(F f) const {
    table_.forEach([&f](Slot const& s) { f(s.row); });
  }

 private:
  struct Slot {
    uint32_t id = 0;
    TableRow* row = nullptr;
    bool occupied() const { return row != nullptr; }
  };

  FlatIdTable<Slot> table_;
};
