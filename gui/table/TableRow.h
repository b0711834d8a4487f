// TableRow: a table's record of one object: its place in the tree (parent, children, the list it
// hangs in), its place on screen (the display index) and its selection. Rows belong to their
// table, which makes and deletes them.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/object/BaseObject.h"
#include "runtime/Vector.h"

class Table;

struct alignas(64) TableRow {
  // Where a row without a parent hangs: nowhere (it has a parent), among the top-level rows
  // (parent id none) or among the orphans (a parent id that names no row).
  enum class List : uint8_t { child, topLevel, orphan };

  TableRow(BaseObject* o, uint32_t rowId) : object(o), id(rowId) {}

  bool displayed() const { return displayIndex >= 0; }
  int depth() const {
    int d = 0;
    for (TableRow* p = parent; p; p = p->parent)
      ++d;
    return d;
  }
  // True when this row is `other` or lies below it.
  bool isWithin(TableRow const* other) const {
    for (TableRow const* r = this; r; r = r->parent) {
      if (r == other)
        return true;
    }
    return false;
  }

  // The fields a refresh reads for every row come first; the whole row is one cache line (the
  // table keeps rows in blocks aligned to it), so a change to a long list's row costs one miss.
  ref_ptr<BaseObject> object;
  TableRow* parent = nullptr;
  // placeKey holds the whole order key of the sort field's value the row was last placed by (see
  // Table::samePlaceKey); a change that leaves it equal leaves the row where it is.
  uint64_t placeKeyHigh = 0;
  uint64_t placeKeyLow = 0;
  uint32_t id;
  // The position in the display, -1 while not displayed.
  int displayIndex = -1;
  // The position in the enumeration's order, for strict ordering.
  uint32_t strictPosition = 0;
  List list = List::topLevel;
  bool expanded = true;
  bool selected = false;
  bool placeKeyKnown = false;
  // In the order they were attached.
  vector<TableRow*> children;
};
