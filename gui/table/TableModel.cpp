// The table's model: rows from the enumeration, the tree, the total order and the display.
#include <algorithm>
#include <iterator>
#include <new>

#include <sanitizer/asan_interface.h>

#include "gui/table/ColumnValues.h"
#include "gui/table/Table.h"
#include "runtime/Ostream.h"

TableRow* Table::findRow(uint32_t id) const {
  return rows_.find(id);
}

TableRow* Table::displayedAt(int index) const {
  return index >= 0 && index < int(display_.size()) ? display_[uint32_t(index)] : nullptr;
}

vector<uint32_t> Table::displayedIds() const {
  vector<uint32_t> ids;
  ids.reserve(display_.size());
  for (TableRow* row : display_)
    ids.push_back(row->id);
  return ids;
}

int Table::keyCompare(BaseObject* x, BaseObject* y) const {
  // Each key asks its column at most twice; asking "x before y" and then "y before x" as two
  // whole passes over the keys repeated the work of the first pass in the second.
  for (SortKey const& key : sortKeys_) {
    TableColumn* column = columns_->at(key.column);
    BaseObject* first = key.ascending ? x : y;
    BaseObject* second = key.ascending ? y : x;
    if (column->less(first, second))
      return -1;
    if (column->less(second, first))
      return 1;
  }
  return 0;
}

bool Table::siblingLess(TableRow* a, TableRow* b) const {
  if (strict_) {
    if (a->strictPosition != b->strictPosition)
      return a->strictPosition < b->strictPosition;
    return a->id < b->id;
  }
  if (!sortKeys_.empty()) {
    if (int order = keyCompare(a->object, b->object))
      return order < 0;
    // Ties go by id, so that the order is total; reversed with a descending last key.
    return sortKeys_.back().ascending ? a->id < b->id : b->id < a->id;
  }
  return a->id < b->id;
}

bool Table::less(TableRow* a, TableRow* b) const {
  // Rows compare where their ancestor paths part: an ancestor before its descendants, siblings
  // (top-level rows and orphans count as siblings) by siblingLess. Every two rows have an answer,
  // so the display's order stays consistent whatever the tree looks like.
  if (a == b)
    return false;
  int depthA = a->depth();
  int depthB = b->depth();
  TableRow* x = a;
  TableRow* y = b;
  for (; depthA > depthB; --depthA)
    x = x->parent;
  for (; depthB > depthA; --depthB)
    y = y->parent;
  if (x == y)
    return x == a;
  while (x->parent != y->parent) {
    x = x->parent;
    y = y->parent;
  }
  return siblingLess(x, y);
}

void Table::refreshStrictPositions() {
  strictPositionsStale_ = false;
  if (!objects_)
    return;
  uint32_t position = 0;
  for (BaseObject* e = objects_->next(nullptr); e; e = objects_->next(e)) {
    if (TableRow* row = findRow(e->getId()))
      row->strictPosition = position++;
  }
}

bool Table::sortByNotedKeys(vector<TableRow*>& rows) const {
  if (!syncPlaceKey())
    return false;
  for (TableRow* row : rows)
    if (!row->placeKeyKnown)
      return false;
  // Whole keys order exactly as the values do, and equal keys are equal values: ties go by id as
  // in siblingLess. No object is read, so a reload's rebuild costs no cache miss per row.
  bool ascending = sortKeys_[0].ascending;
  auto before = [ascending](TableRow* a, TableRow* b) {
    if (a->placeKeyHigh != b->placeKeyHigh)
      return (a->placeKeyHigh < b->placeKeyHigh) == ascending;
    if (a->placeKeyLow != b->placeKeyLow)
      return (a->placeKeyLow < b->placeKeyLow) == ascending;
    return ascending ? a->id < b->id : b->id < a->id;
  };
  if (!std::is_sorted(rows.begin(), rows.end(), before))
    std::sort(rows.begin(), rows.end(), before);
  return true;
}

void Table::sortSiblings(vector<TableRow*>& rows) const {
  if (rows.size() < 2)
    return;
  if (sortByNotedKeys(rows))
    return;
  // Rows often come in their order already (a reload from an enumeration kept in the shown
  // order, as outages arrive newest first under a sort by time descending). One pass of
  // neighbour comparisons tells, and it stops at the first pair out of order; the sort below
  // first copies every row's keys into arrays as large as the rows, whose fresh pages cost more
  // than the sort itself when nothing moves.
  if (std::is_sorted(rows.begin(), rows.end(),
                     [this](TableRow* a, TableRow* b) { return siblingLess(a, b); }))
    return;
  if (strict_ || sortKeys_.empty() || sortKeys_.size() > 2) {
    std::sort(rows.begin(), rows.end(), [this](TableRow* a, TableRow* b) { return siblingLess(a, b); });
    return;
  }
  // The same order as siblingLess, with the keys' values looked up once and each entry carrying
  // its object: a comparison reaches no row record. A field column's order is its convertor's
  // compare on the field, so its field is taken once per row and compared directly.
  struct Entry {
    BaseObject* object;
    TableRow* row;
    void const* fields[2];
  };
  // What the sort moves: the first key's order key, when its convertor offers one (made once per
  // row, complemented for a descending key so that it always ascends), the id and the entry.
  // Most comparisons end at the key's two words; the convertor is asked only where they tie.
  struct Ranked {
    uint64_t high;
    uint64_t low;
    uint32_t id;
    // The entry's index; wholeBit when the key stands for the whole value.
    uint32_t slot;
  };
  constexpr uint32_t wholeBit = 0x80000000u;
  IColumnValue* values[2] = {};
  IConvertor* convertors[2] = {};
  MemberAccess access[2] = {};
  bool ascending[2] = {};
  uint32_t keys = uint32_t(sortKeys_.size());
  for (uint32_t k = 0; k < keys; ++k) {
    values[k] = columns_->at(sortKeys_[k].column)->value();
    ascending[k] = sortKeys_[k].ascending;
    if (auto* field = dynamic_cast<FieldColumnValue*>(values[k])) {
      convertors[k] = field->convertor();
      access[k] = field->fieldAccess();
    }
  }
  vector<Entry> entries;
  vector<Ranked> ranked;
  entries.reserve(rows.size());
  ranked.reserve(rows.size());
  bool keyed = convertors[0] != nullptr;
  // With the one key a place key, each row notes the key it is placed by here.
  bool noteKeys = keyed && keys == 1 && syncPlaceKey();
  for (TableRow* row : rows) {
    BaseObject* object = row->object.get();
    Entry entry{object, row, {}};
    for (uint32_t k = 0; k < keys; ++k)
      entry.fields[k] = convertors[k] ? fieldOf(access[k], object) : nullptr;
    Ranked rank{0, 0, row->id, entries.size()};
    OrderKey key;
    if (keyed && convertors[0]->orderKey(entry.fields[0], &key)) {
      rank.high = ascending[0] ? key.high : ~key.high;
      rank.low = ascending[0] ? key.low : ~key.low;
      if (key.whole)
        rank.slot |= wholeBit;
    } else {
      keyed = false;
    }
    if (noteKeys) {
      row->placeKeyKnown = keyed && key.whole;
      row->placeKeyHigh = key.high;
      row->placeKeyLow = key.low;
    }
    entries.push_back(entry);
    ranked.push_back(rank);
  }
  if (!keyed) {
    // A kind that offers keys for some values only: every key is left out.
    for (Ranked& rank : ranked)
      rank = Ranked{0, 0, rank.id, rank.slot & ~wholeBit};
  }
  bool lastAscending = sortKeys_.back().ascending;
  auto idOrder = [lastAscending](Ranked const& a, Ranked const& b) {
    return lastAscending ? a.id < b.id : b.id < a.id;
  };
  // The keys alone: below 0 when a comes first. With `lastOnce` the last key is asked one way
  // only, and a tie on it counts as "not before".
  auto keyOrder = [&](Ranked const& x, Ranked const& y, bool lastOnce) {
    uint32_t from = 0;
    if (x.high != y.high)
      return x.high < y.high ? -1 : 1;
    if (x.low != y.low)
      return x.low < y.low ? -1 : 1;
    if (x.slot & y.slot & wholeBit) {
      // Equal whole keys: the first key ties.
      if (keys == 1)
        return 0;
      from = 1;
    }
    Entry const& a = entries[x.slot & ~wholeBit];
    Entry const& b = entries[y.slot & ~wholeBit];
    for (uint32_t k = from; k < keys; ++k) {
      Entry const& first = ascending[k] ? a : b;
      Entry const& second = ascending[k] ? b : a;
      bool once = lastOnce && k + 1 == keys;
      if (IConvertor* convertor = convertors[k]) {
        if (convertor->compare(first.fields[k], second.fields[k]))
          return -1;
        if (once || convertor->compare(second.fields[k], first.fields[k]))
          return 1;
      } else {
        if (values[k]->less(first.object, second.object))
          return -1;
        if (once || values[k]->less(second.object, first.object))
          return 1;
      }
    }
    return 0;
  };
  auto before = [&](Ranked const& a, Ranked const& b) {
    int order = keyOrder(a, b, false);
    return order < 0 || (order == 0 && idOrder(a, b));
  };
  // The shown order often is the answer already, or its reverse (a flipped direction reverses
  // the whole order, ties included); each check stops at the first pair out of order.
  if (std::is_sorted(ranked.begin(), ranked.end(), before)) {
  } else if (std::is_sorted(std::reverse_iterator(ranked.end()), std::reverse_iterator(ranked.begin()),
                            before)) {
    std::reverse(ranked.begin(), ranked.end());
  } else {
    // Ties go by id: the entries are put in id order first (reversed with a descending last key)
    // and sorted stably by the keys alone, which asks the last key once per comparison instead
    // of twice (once each way, to tell a tie).
    if (!std::is_sorted(ranked.begin(), ranked.end(), idOrder))
      std::sort(ranked.begin(), ranked.end(), idOrder);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](Ranked const& a, Ranked const& b) { return keyOrder(a, b, true) < 0; });
  }
  for (uint32_t i = 0; i < rows.size(); ++i)
    rows[i] = entries[ranked[i].slot & ~wholeBit].row;
}

void Table::collectSubtree(TableRow* row, vector<TableRow*>& out) const {
  out.push_back(row);
  if (!row->expanded || row->children.empty())
    return;
  // The children are kept in the order they were last shown: the next rebuild (every reload of a
  // tree does one) then finds them sorted in one pass instead of ranking every row again.
  sortSiblings(row->children);
  for (TableRow* child : row->children)
    collectSubtree(child, out);
}

void Table::renumber(int from, int to) {
  uint32_t last = to < 0 ? display_.size() : std::min(uint32_t(to), display_.size());
  for (uint32_t i = uint32_t(std::max(0, from)); i < last; ++i)
    display_[i]->displayIndex = int(i);
}

void Table::forgetCursors(TableRow* row, int nextIndex) {
  if (focus_ == row)
    focus_ = nullptr;
  if (pressed_ == row)
    pressed_ = nullptr;
  if (dropTarget_ == row)
    dropTarget_ = nullptr;
  if (insertMark_ == row)
    insertMark_ = nullptr;
  if (anchor_ == row)
    anchor_ = displayedAt(nextIndex);
}

void Table::insertDisplayed(TableRow* row) {
  if (strict_ && strictPositionsStale_)
    refreshStrictPositions();
  vector<TableRow*> block;
  collectSubtree(row, block);
  TableRow** at = std::lower_bound(display_.begin(), display_.end(), row,
                                   [this](TableRow* shown, TableRow* added) { return less(shown, added); });
  int index = int(at - display_.begin());
  display_.insert(at, block.begin(), block.end());
  renumber(index);
  notePlaceKey(row);
}

int Table::takeOutDisplayed(TableRow* row) {
  int from = row->displayIndex;
  int to = from + 1;
  while (to < int(display_.size()) && display_[uint32_t(to)]->isWithin(row))
    ++to;
  bool selectionChanged = false;
  for (int i = from; i < to; ++i) {
    TableRow* gone = display_[uint32_t(i)];
    gone->displayIndex = -1;
    // The anchor moves to the row after the block, which is at `from` once the block is out.
    forgetCursors(gone, to);
    if (gone->selected) {
      gone->selected = false;
      selected_.erase(std::find(selected_.begin(), selected_.end(), gone));
      selectionChanged = true;
    }
  }
  if (anchor_ && !anchor_->displayed())
    anchor_ = nullptr;
  display_.erase(display_.begin() + from, display_.begin() + to);
  renumber(from);
  if (selectionChanged)
    selection_->fire(nullptr);
  return to - from;
}

void Table::rebuildDisplay() {
  if (strict_ && strictPositionsStale_)
    refreshStrictPositions();
  // The sort starts from the order shown, when every root is shown: a new direction or a new
  // key leaves that order reversed or partly sorted, which the sort passes through quickly.
  vector<TableRow*> roots;
  roots.reserve(topLevel_.size() + orphans_.size());
  for (TableRow* row : display_)
    if (!row->parent)
      roots.push_back(row);
  if (roots.size() != topLevel_.size() + orphans_.size()) {
    roots = topLevel_;
    roots.insert(roots.end(), orphans_.begin(), orphans_.end());
  }
  sortSiblings(roots);
  vector<TableRow*> rebuilt;
  if (treeMode_) {
    rebuilt.reserve(display_.size());
    for (TableRow* root : roots)
      collectSubtree(root, rebuilt);
  } else {
    // No row has ever had a parent: the roots are all the rows, each shown.
    rebuilt.swap(roots);
  }
  display_.swap(rebuilt);
  renumber(0);
  // Rows that left the display (a collapse among the settings) still hold their old index, at
  // which the new display has another row; they lose index, cursors and selection.
  bool selectionChanged = false;
  for (TableRow* row : rebuilt) {
    int index = row->displayIndex;
    if (index >= 0 && index < int(display_.size()) && display_[uint32_t(index)] == row)
      continue;
    row->displayIndex = -1;
    forgetCursors(row, -1);
    if (row->selected) {
      row->selected = false;
      selected_.erase(std::find(selected_.begin(), selected_.end(), row));
      selectionChanged = true;
    }
  }
  if (selectionChanged)
    selection_->fire(nullptr);
}

void Table::resort() {
  if (reloadNeeded_)
    return;
  rebuildDisplay();
  if (top_ >= int(display_.size()))
    top_ = 0;
  if (window_)
    window_->invalidate(false);
}

void Table::detachFromList(TableRow* row) {
  vector<TableRow*>* list = row->parent                           ? &row->parent->children
                            : row->list == TableRow::List::orphan ? &orphans_
                                                                  : &topLevel_;
  auto found = std::find(list->begin(), list->end(), row);
  if (found != list->end())
    list->erase(found);
  row->parent = nullptr;
}

TableRow* Table::makeRow(BaseObject* object, uint32_t id) {
  TableRow* place;
  if (!freeRows_.empty()) {
    place = freeRows_.back();
    freeRows_.pop_back();
  } else {
    if (rowBlocks_.empty() || blockUsed_ == blockSize_) {
      blockSize_ = rowBlocks_.empty() ? 16 : std::min<uint32_t>(blockSize_ * 2, 1024);
      rowBlocks_.push_back(static_cast<TableRow*>(
          ::operator new(sizeof(TableRow) * blockSize_, std::align_val_t(alignof(TableRow)))));
      // Under the address sanitizer, places without a row stay unreadable, as freed rows were.
      ASAN_POISON_MEMORY_REGION(rowBlocks_.back(), sizeof(TableRow) * blockSize_);
      blockUsed_ = 0;
    }
    place = rowBlocks_.back() + blockUsed_++;
  }
  ASAN_UNPOISON_MEMORY_REGION(place, sizeof(TableRow));
  return new (place) TableRow(object, id);
}

void Table::freeRow(TableRow* row) {
  row->~TableRow();
  ASAN_POISON_MEMORY_REGION(row, sizeof(TableRow));
  freeRows_.push_back(row);
}

bool Table::addObject(BaseObject* object, TableRow** placed) {
  if (placed)
    *placed = nullptr;
  uint32_t id = object->getId();
  if (id == BaseObject::noId) {
    // Entries without an id are legitimate elsewhere in the client; one of them in a shown
    // enumeration used to stop the program.
    if (!loggedEntryWithoutId_) {
      cout << "Table::addObject: an entry without an id is not shown" << endl;
      loggedEntryWithoutId_ = true;
    }
    return false;
  }
  if (TableRow* existing = rows_.find(id)) {
    // Told again of a row it holds: the object may be new, its place is checked as for a change.
    existing->object = object;
    bool changed = changePlacedRow(existing);
    // A row moved to another parent was made anew; otherwise it is still the one found.
    if (placed)
      *placed = changed ? findRow(id) : existing;
    return changed;
  }
  TableRow* row = makeRow(object, id);
  rows_.insert(id, row);
  if (placed)
    *placed = row;
  uint32_t parentId = objects_ ? objects_->getParentId(object) : BaseObject::noId;
  TableRow* parent = parentId != BaseObject::noId ? findRow(parentId) : nullptr;
  return hangNewRow(row, parentId, parent);
}

BaseObject* Table::placeAscendingRun(BaseObject* entry, uint32_t& position) {
  vector<TableRow*> run;
  for (; entry; entry = objects_->next(entry)) {
    uint32_t id = entry->getId();
    if (id == BaseObject::noId || (!run.empty() && !(run.back()->id < id)))
      break;
    TableRow* row = makeRow(entry, id);
    row->strictPosition = position++;
    run.push_back(row);
  }
  rows_.reserve(rows_.size() + run.size());
  for (TableRow* row : run)
    rows_.insert(row->id, row);
  for (TableRow* row : run) {
    uint32_t parentId = objects_->getParentId(row->object);
    TableRow* parent = parentId != BaseObject::noId ? findRow(parentId) : nullptr;
    // A parent later in the run had no row yet when the row would have been added alone.
    if (parent && row->id < parent->id)
      parent = nullptr;
    hangNewRow(row, parentId, parent);
  }
  return entry;
}

bool Table::hangNewRow(TableRow* row, uint32_t parentId, TableRow* parent) {
  uint32_t id = row->id;
  bool changed = false;
  // The new row has no children yet, so the only cycle its parent can close is the row naming
  // itself; a walk up the parent's ancestors (hundreds deep in a MIB tree) would find nothing else.
  if (parent && parent != row) {
    row->parent = parent;
    row->list = TableRow::List::child;
    parent->children.push_back(row);
    if (!treeMode_)
      treeMode_ = changed = true;
  } else {
    row->list = parentId == BaseObject::noId ? TableRow::List::topLevel : TableRow::List::orphan;
    (row->list == TableRow::List::orphan ? orphans_ : topLevel_).push_back(row);
  }
  // Orphans waiting for this row move under it, unless that would close a cycle.
  for (uint32_t i = 0; i < orphans_.size();) {
    TableRow* orphan = orphans_[i];
    if (orphan == row || objects_->getParentId(orphan->object) != id || row->isWithin(orphan)) {
      ++i;
      continue;
    }
    orphans_.erase(orphans_.begin() + i);
    if (orphan->displayed())
      takeOutDisplayed(orphan);
    orphan->parent = row;
    orphan->list = TableRow::List::child;
    row->children.push_back(orphan);
    treeMode_ = changed = true;
  }
  bool shown = !row->parent || (row->parent->displayed() && row->parent->expanded);
  if (shown && !bulkLoading_) {
    insertDisplayed(row);
    changed = true;
  }
  return changed;
}

bool Table::removeRow(uint32_t id) {
  TableRow* row = findRow(id);
  if (!row)
    return false;
  bool changed = row->displayed() || !row->children.empty();
  if (row->displayed())
    takeOutDisplayed(row);
  vector<TableRow*> children;
  children.swap(row->children);
  for (TableRow* child : children) {
    child->parent = nullptr;
    child->list = TableRow::List::orphan;
    orphans_.push_back(child);
    insertDisplayed(child);
  }
  detachFromList(row);
  rows_.erase(id);
  freeRow(row);
  return changed;
}

bool Table::changeRow(uint32_t id) {
  TableRow* row = findRow(id);
  return row && changePlacedRow(row);
}

bool Table::changePlacedRow(TableRow* row) {
  uint32_t id = row->id;
  uint32_t parentId = objects_ ? objects_->getParentId(row->object) : BaseObject::noId;
  // Where the row would hang now; a parent that would close a cycle counts as absent. The parent
  // it hangs under already is that row (ids are unique) and closes no cycle (the rows' tree has
  // none), which spares a lookup per row when a reload meets every row again.
  TableRow* parent;
  if (row->parent && row->parent->id == parentId) {
    parent = row->parent;
  } else {
    parent = parentId != BaseObject::noId ? findRow(parentId) : nullptr;
    if (parent && parent->isWithin(row))
      parent = nullptr;
  }
  TableRow::List list = parent                         ? TableRow::List::child
                        : parentId == BaseObject::noId ? TableRow::List::topLevel
                                                       : TableRow::List::orphan;
  if (parent != row->parent || list != row->list) {
    ref_ptr<BaseObject> object = row->object;
    removeRow(id);
    addObject(object);
    return true;
  }
  // A reload rebuilds the whole display once its rows are placed: moving the row now would be
  // undone by that, at a search and a rotation of the display per row.
  if (!row->displayed() || bulkLoading_) {
    // A reload notes the key while the object is at hand (the enumeration's order walks memory
    // in order): the rebuild that follows then sorts the siblings by the noted keys alone.
    if (bulkLoading_)
      notePlaceKey(row);
    else
      row->placeKeyKnown = false;
    return false;
  }
  if (samePlaceKey(row)) {
    invalidateRowCells(row);
    return false;
  }
  if (strict_ && strictPositionsStale_)
    refreshStrictPositions();
  repositionRow(row);
  notePlaceKey(row);
  return false;
}

// Orders shown rows against one row whose place is sought: before(shown) is less(shown, row).
// When neither is in a tree and every key is a field column, the keys are looked up and the
// row's fields taken once, and each step compares the fields through the convertors alone.
class Table::PlaceOrder {
 public:
  PlaceOrder(Table const* table, TableRow* row) : table_(table), row_(row) {
    keys_ = uint32_t(table->sortKeys_.size());
    fast_ = !table->strict_ && !row->parent && keys_ > 0 && keys_ <= 2;
    for (uint32_t k = 0; fast_ && k < keys_; ++k) {
      auto* field = dynamic_cast<FieldColumnValue*>(table->columns_->at(table->sortKeys_[k].column)->value());
      if (!field) {
        fast_ = false;
        break;
      }
      convertors_[k] = field->convertor();
      access_[k] = field->fieldAccess();
      ascending_[k] = table->sortKeys_[k].ascending;
      fields_[k] = fieldOf(access_[k], row->object);
    }
    lastAscending_ = keys_ > 0 && table->sortKeys_.back().ascending;
  }
  bool before(TableRow* shown) const {
    if (!fast_ || shown->parent)
      return table_->less(shown, row_);
    for (uint32_t k = 0; k < keys_; ++k) {
      void const* theirs = fieldOf(access_[k], shown->object);
      void const* first = ascending_[k] ? theirs : fields_[k];
      void const* second = ascending_[k] ? fields_[k] : theirs;
      if (convertors_[k]->compare(first, second))
        return true;
      if (convertors_[k]->compare(second, first))
        return false;
    }
    return lastAscending_ ? shown->id < row_->id : row_->id < shown->id;
  }

 private:
  Table const* table_;
  TableRow* row_;
  uint32_t keys_ = 0;
  bool fast_ = false;
  bool lastAscending_ = true;
  IConvertor* convertors_[2] = {};
  MemberAccess access_[2] = {};
  bool ascending_[2] = {};
  void const* fields_[2] = {};
};

void Table::repositionRow(TableRow* row) {
  int from = row->displayIndex;
  int to = from + 1;
  while (to < int(display_.size()) && display_[uint32_t(to)]->isWithin(row))
    ++to;
  TableRow* before = displayedAt(from - 1);
  TableRow* after = displayedAt(to);
  bool afterBefore = !before || less(before, row);
  if (afterBefore && (!after || less(row, after))) {
    invalidateRowCells(row);
    return;
  }
  int count = to - from;
  // The new place is searched only on the side the row moves to; the block is rotated there, and
  // only the rows between its old and its new place are renumbered.
  PlaceOrder place(this, row);
  auto orders = [&place](TableRow* shown, TableRow*) { return place.before(shown); };
  TableRow** begin = display_.begin();
  int index;
  // The rows from `first` up to `last` are the only ones whose index changed.
  int first, last;
  if (!afterBefore) {
    index = int(std::lower_bound(begin, begin + from, row, orders) - begin);
    std::rotate(begin + index, begin + from, begin + to);
    first = index;
    last = to;
  } else {
    TableRow** at = std::lower_bound(begin + to, display_.end(), row, orders);
    std::rotate(begin + from, begin + to, at);
    index = int(at - begin) - count;
    first = from;
    last = int(at - begin);
  }
  renumber(first, last);
  // Every other row keeps its screen line: the first shown index follows the rows above it.
  int top = from < top_ ? std::max(from, top_ - count) : top_;
  if (index < top)
    top += count;
  if (top != top_) {
    // The rows after the moved one keep their index but not their line.
    top_ = top;
    if (window_) {
      window_->setVScrollPos(top_, true);
      window_->invalidate(false);
    }
    notifyLayout();
    return;
  }
  // Only rows whose index changed can show something new.
  invalidateRows(first, last);
}

void Table::invalidateRows(int first, int last) {
  if (!window_)
    return;
  // An insertion mark may stand on any of them: everything is drawn again.
  if (insertMarkShown_) {
    window_->invalidate(false);
    return;
  }
  // The focus frame reaches a pixel above its row. A focus row among these rows may have come
  // from a line in view or be going to one, though it stands outside the view now.
  bool focusAmong = focus_ && focus_->displayIndex >= first && focus_->displayIndex < last;
  first = std::max(first, top_);
  last = std::min(last, top_ + visibleRows() + 1);
  if (first >= last)
    return;
  Rect client = clientRect();
  int header = headerHeight();
  window_->invalidateRect(Rect(client.left, header + rowHeight * (first - top_) - (focusAmong ? 1 : 0),
                               client.right, header + rowHeight * (last - top_)),
                          false);
}

void Table::clearRows() {
  bool hadSelection = !selected_.empty();
  rows_.forEach([](TableRow* row) { row->~TableRow(); });
  rows_.clear();
  for (uint32_t i = 0; i < rowBlocks_.size(); ++i) {
    // The sizes the blocks were made with: 16 rows doubling up to 1024.
    ASAN_UNPOISON_MEMORY_REGION(rowBlocks_[i], sizeof(TableRow) * (i < 6 ? 16u << i : 1024u));
    ::operator delete(rowBlocks_[i], std::align_val_t(alignof(TableRow)));
  }
  rowBlocks_.clear();
  freeRows_.clear();
  blockUsed_ = blockSize_ = 0;
  display_.clear();
  topLevel_.clear();
  orphans_.clear();
  selected_.clear();
  focus_ = pressed_ = dropTarget_ = insertMark_ = anchor_ = nullptr;
  if (hadSelection)
    selection_->fire(nullptr);
}

void Table::markForReload() {
  reloadNeeded_ = true;
  if (window_)
    window_->invalidate(false);
  clearRows();
  subscription_ = nullptr;
}

void Table::reload() {
  reloadNeeded_ = false;
  // Rows met again are not repainted one by one (see changeRow): the window is, once.
  bool hadRows = !rows_.empty();
  if (objects_) {
    // Rows are placed first and displayed in one pass: a row at a time cost a display insertion
    // each, which made a large reload quadratic.
    bulkLoading_ = true;
    uint32_t position = 0;
    BaseObject* e = objects_->next(nullptr);
    if (rows_.empty())
      e = placeAscendingRun(e, position);
    for (; e; e = objects_->next(e)) {
      TableRow* row;
      addObject(e, &row);
      if (row)
        row->strictPosition = position++;
    }
    bulkLoading_ = false;
    strictPositionsStale_ = false;
    rebuildDisplay();
    if (hadRows && window_)
      window_->invalidate(false);
    subscription_ =
        objects_->subscribe([this](unsigned kind, BaseObject* entry) { onEnumChange(kind, entry); });
  }
  if (hasPendingSettings_) {
    OldMessage settings = pendingSettings_;
    hasPendingSettings_ = false;
    pendingSettings_ = OldMessage();
    load(settings);
  } else {
    updateScrollBars();
  }
}

void Table::onEnumChange(unsigned kind, BaseObject* entry) {
  bool changed = false;
  switch (kind) {
    case enum_change::added:
      strictPositionsStale_ = true;
      changed = entry && addObject(entry);
      break;
    case enum_change::changed:
      // An ordered list may have moved the entry.
      strictPositionsStale_ = true;
      changed = entry && changeRow(entry->getId());
      break;
    case enum_change::removed:
      changed = entry && removeRow(entry->getId());
      break;
    case enum_change::reset:
      markForReload();
      return;
    default:
      return;
  }
  if (changed) {
    updateScrollBars();
    if (window_)
      window_->invalidate(false);
  }
}

void Table::expand(TableRow* row) {
  if (row->expanded)
    return;
  row->expanded = true;
  notifyLayout();
  if (!row->displayed() || row->children.empty())
    return;
  vector<TableRow*> block;
  collectSubtree(row, block);
  int at = row->displayIndex + 1;
  display_.insert(display_.begin() + at, block.begin() + 1, block.end());
  renumber(at);
  updateScrollBars();
  if (window_)
    window_->invalidate(false);
}

void Table::collapse(TableRow* row) {
  if (!row->expanded)
    return;
  row->expanded = false;
  notifyLayout();
  if (!row->displayed() || row->children.empty())
    return;
  // The descendants leave; the row stays.
  vector<TableRow*> children = row->children;
  for (TableRow* child : children) {
    if (child->displayed())
      takeOutDisplayed(child);
  }
  updateScrollBars();
  if (window_)
    window_->invalidate(false);
}
