// Table: construction and destruction, the owner's operations (columns, sort order, expansion,
// selection by id, keys, drop handler) and the saved layout.
#include "gui/table/Table.h"

#include <algorithm>

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/table/ColumnFactories.h"
#include "gui/transfer/DataTransfer.h"
#include "gui/window/WindowClasses.h"
#include "runtime/Ostream.h"

namespace {

// Tells the table which column's value changed: the column's own event carries no source.
class ColumnWatch final : public RefCountedAs<EventListener> {
 public:
  ColumnWatch(function<void(int)> const& changed, int column) : changed_(changed), column_(column) {}
  void onEvent(IEvent*) override { changed_(column_); }

 private:
  function<void(int)> changed_;
  int column_;
};

}  // namespace

// The table as the drop handler of its own window: hands the drag to the table's operations.
class Table::DropHandler final : public RefCountedAs<IDropHandler> {
 public:
  explicit DropHandler(Table* table) : table_(table) {}
  DWORD query(IBase*, IDataObject* data, Point* p) override {
    return table_ ? table_->dragOver(data, *p) : 0;
  }
  bool drop(IBase*, IDataObject* data, Point* p) override { return table_ && table_->drop(data, *p); }
  void leave(IBase*, IDataObject* data) override {
    if (table_)
      table_->dragLeave(data);
  }
  void forget() { table_ = nullptr; }

 private:
  Table* table_;
};

Table::Table(IWindow* parent) {
  window_ = createCanvasWindow(parent, this,
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | WS_VSCROLL | WS_TABSTOP,
                               0, true, true);
  if (!window_)
    return;
  window_->setFont(getDefaultFont());
  int xWidth = 8;
  if (ref_ptr<DC> dc = createWindowDC(window_)) {
    dc->selectFont(getDefaultFont());
    xWidth = dc->getTextExtent("X").x;
  }
  ref_ptr<IColumnValue> button = createSortModeButton(&strict_);
  addColumn(button, "#", 4 * xWidth, false);
  layoutNotifier_ = createDelayedNotifier(layoutChanged_, layoutDelayMs);
  ownDropHandler_ = new DropHandler(this);
  persistence_ = createPersistentDependence(this, this);
  loadImages();
  window_->setVScrollRange(0, 0, true);
  window_->setHScrollRange(0, 0, true);
}

Table::~Table() {
  if (ownDropHandler_)
    ownDropHandler_->forget();
  subscription_ = nullptr;
  clearRows();
}

Table* createTable(IWindow* parent) {
  auto* table = new Table(parent);
  // The window holds the table from here on; without one nothing is left of it.
  if (!table->getWindow()) {
    ref_ptr<Table> drop = table;
    return nullptr;
  }
  return table;
}

void* Table::getInterface(uint32_t id) {
  if (id == iid::table)
    return static_cast<Table*>(this);
  if (id == iid::window)
    return static_cast<IWindow*>(window_.get());
  return nullptr;
}

void Table::onDestroy() {
  layoutNotifier_ = nullptr;
  columnWatches_.clear();
  columns_->clear();
  placeKeyValue_ = nullptr;
  subscription_ = nullptr;
  objects_ = nullptr;
  pendingPopup_ = nullptr;
  if (dropRegistered_)
    (void)revokeDropTarget(this);
  dropRegistered_ = false;
  if (ownDropHandler_)
    ownDropHandler_->forget();
  persistence_ = nullptr;
  clearRows();
}

void Table::setObjects(IEnum* objects) {
  if (objects == objects_.get())
    return;
  if (objects_ && !reloadNeeded_)
    subscription_ = nullptr;
  objects_ = objects;
  if (objects && objects != emptyEnum()) {
    top_ = 0;
    if (window_)
      window_->setVScrollPos(0, true);
    markForReload();
  } else {
    clearRows();
    updateScrollBars();
    if (window_)
      window_->invalidate(false);
  }
}

void Table::setStrictOrder(bool on) {
  if (on == strict_ && columns_->at(0)->visible() == on)
    return;
  strict_ = on;
  columns_->at(0)->setVisible(on);
  // Drops onto the table reorder its rows in strict ordering.
  if (on && !dropRegistered_ && window_)
    dropRegistered_ = registerDropTarget(this, ownDropHandler_);
  resort();
  updateScrollBars();
}

int Table::addColumn(IColumnValue* value, string const& title, int width, bool visible) {
  ref_ptr<IColumnValue> hold(value);
  // A column starts wide enough for its title beside a sort arrow (the header's margins and the
  // arrow take titleRoom): widths chosen for a narrower font cut "Reply Size" to "Reply Si...".
  if (window_ && !title.empty()) {
    if (ref_ptr<DC> dc = createWindowDC(window_)) {
      dc->selectFont(getDefaultFont());
      width = std::max(width, dc->getTextExtent(title).x + titleRoom);
    }
  }
  ref_ptr<TableColumn> column = new TableColumn(value, title, width);
  column->setVisible(visible);
  int index = columns_->size();
  columns_->add(column);
  ref_ptr<EventListener> watch = new ColumnWatch([this](int c) { onColumnChanged(c); }, index);
  columnWatches_.push_back(subscribe(column->changed(), watch));
  if (visible && !title.empty() && sortKeys_.empty() && index >= ColumnList::internalCount) {
    sortKeys_.push_back(SortKey{index, true});
    resort();
  }
  // A view adds its columns before it is first laid out, and its first layout sets the bars from
  // the whole set: setting them for each column of a window with no area yet only repeated work.
  if (window_ && !window_->getClientRect().isEmpty())
    updateScrollBars();
  if (window_)
    window_->invalidate(false);
  return index - ColumnList::internalCount;
}

void Table::setColumnVisible(int userIndex, bool on) {
  if (userIndex < 0 || userIndex >= columns_->userCount())
    return;
  int index = userIndex + ColumnList::internalCount;
  if (!on && (resizeColumn_ == index || borderUnderMouse_ == index)) {
    resizeColumn_ = -1;
    resizeX_ = -1;
    borderUnderMouse_ = -1;
  }
  columns_->at(index)->setVisible(on);
  updateScrollBars();
  if (window_)
    window_->invalidate(false);
}

void Table::setColumnWidths(vector<uint32_t> const& widths) {
  widthsFitted_ = true;
  (void)columns_->setWidths(widths);
  widthsSnapshot_ = widths;
  updateScrollBars();
  if (window_)
    window_->invalidate(false);
}

void Table::getColumnWidths(vector<uint32_t>& widths) const {
  columns_->getWidths(widths);
}

void Table::setSortOrder(vector<uint32_t> const& pairs) {
  int users = columns_->userCount();
  if (users == 0 || pairs == sortSnapshot_)
    return;
  sortKeys_.clear();
  for (uint32_t i = 0; i + 1 < pairs.size() && sortKeys_.size() < 2; i += 2) {
    // A pair naming no user column is skipped.
    if (pairs[i] >= uint32_t(users))
      continue;
    sortKeys_.push_back(SortKey{int(pairs[i]) + ColumnList::internalCount, pairs[i + 1] != 0});
  }
  if (sortKeys_.empty())
    sortKeys_.push_back(SortKey{ColumnList::internalCount, false});
  sortSnapshot_ = pairs;
  resort();
}

void Table::getSortOrder(vector<uint32_t>& pairs) const {
  pairs.clear();
  for (SortKey const& key : sortKeys_) {
    pairs.push_back(uint32_t(key.column - ColumnList::internalCount));
    pairs.push_back(key.ascending ? 1 : 0);
  }
}

void Table::setCollapsedItems(vector<uint32_t> const& ids) {
  vector<uint32_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  bool changed = false;
  rows_.forEach([&](TableRow* row) {
    bool expanded = !std::binary_search(sorted.begin(), sorted.end(), row->id);
    if (row->expanded != expanded) {
      row->expanded = expanded;
      changed = true;
    }
  });
  if (!changed)
    return;
  // One rebuild instead of a display change per row.
  rebuildDisplay();
  updateScrollBars();
  if (window_)
    window_->invalidate(false);
}

void Table::getCollapsedItems(vector<uint32_t>& ids) const {
  ids.clear();
  rows_.forEach([&ids](TableRow* row) {
    if (!row->expanded)
      ids.push_back(row->id);
  });
  // In id order, as the layout is saved.
  std::sort(ids.begin(), ids.end());
}

void Table::getSelectedIds(vector<uint32_t>& ids) const {
  ids.clear();
  for (TableRow* row : selected_)
    ids.push_back(row->id);
}

uint32_t Table::idAt(Point p, bool betweenRows) {
  TableRow* row = rowAtY(betweenRows ? p.y - 8 : p.y);
  return row ? row->id : BaseObject::noId;
}

int Table::columnAt(Point p) {
  return columns_->userColumnAt(Point{p.x + hscroll_, p.y});
}

uint32_t Table::neighbourId(uint32_t id, bool backwards) {
  if (display_.empty())
    return BaseObject::noId;
  TableRow* row = findRow(id);
  if (!row || !row->displayed())
    return backwards ? display_.back()->id : display_.front()->id;
  int index = row->displayIndex + (backwards ? -1 : 1);
  if (index < 0 || index >= int(display_.size()))
    return BaseObject::noId;
  return display_[uint32_t(index)]->id;
}

void Table::selectId(uint32_t id) {
  // The selection listeners hear of a change made here as of a click: a find that matched
  // nothing emptied the selection while the owner's Remove, Copy and Notes stayed enabled.
  vector<uint32_t> before;
  getSelectedIds(before);
  clearSelection();
  TableRow* row = findRow(id);
  if (row && row->displayed()) {
    selectRow(row);
    anchor_ = row;
    setFocusRow(row, true);
  }
  vector<uint32_t> after;
  getSelectedIds(after);
  if (after != before)
    selection_->fire(nullptr);
}

void Table::showItem(uint32_t id) {
  TableRow* row = findRow(id);
  if (!row)
    return;
  for (TableRow* p = row->parent; p; p = p->parent)
    expand(p);
  if (!row->displayed()) {
    cout << "BUG in Table::showItem expanded, but still not visible" << endl;
    return;
  }
  ensureVisible(row);
}

Dependee* Table::keyEvent(int virtualKey, uint32_t tag) {
  auto found = keys_.find(virtualKey);
  if (found != keys_.end())
    return found->value.event.get();
  KeyBinding binding{tag, new Dependee};
  Dependee* event = binding.event.get();
  keys_[virtualKey] = binding;
  return event;
}

void Table::setDropHandler(IDropHandler* handler) {
  dropHandler_ = handler;
  // Registered whatever the ordering: in strict ordering the table takes its own rows' drops too.
  if (handler && !dropRegistered_ && window_)
    dropRegistered_ = registerDropTarget(this, ownDropHandler_);
}

void Table::load(OldMessage const& message) {
  if (reloadNeeded_) {
    // Applied to the real rows once they are loaded.
    pendingSettings_ = message;
    hasPendingSettings_ = true;
    return;
  }
  vector<uint32_t> widths = message.getU32Vector("table-column-widths");
  if (!widths.empty())
    setColumnWidths(widths);
  vector<uint32_t> order = message.getU32Vector("table-sort-order");
  if (!order.empty())
    setSortOrder(order);
  setStrictOrder(message.getBool("table-order", strict_));
  vector<uint32_t> collapsed = message.getU32Vector("table-collapsed-items");
  if (!collapsed.empty())
    setCollapsedItems(collapsed);
  updateScrollBars();
  uint32_t vertical = message.getU32("table-vscroll-pos");
  if (vertical != 0)
    scrollRows(int(std::min<uint32_t>(vertical, 0x7FFFFFFF)) - top_);
  uint32_t horizontal = message.getU32("table-hscroll-pos");
  if (horizontal != 0) {
    hscroll_ = int(std::min<uint32_t>(horizontal, 0x7FFFFFFF));
    updateScrollBars();
    if (window_)
      window_->invalidate(false);
  }
}

void Table::save(OldMessage& message) {
  if (hasPendingSettings_) {
    // Nothing was loaded yet: what came in goes out unchanged instead of the empty table's layout.
    for (char const* key : {"table-column-widths", "table-sort-order", "table-order", "table-collapsed-items",
                            "table-vscroll-pos", "table-hscroll-pos"}) {
      if (string const* value = pendingSettings_.find(key))
        message.set(key, *value);
    }
    return;
  }
  vector<uint32_t> values;
  getColumnWidths(values);
  message.setU32Vector("table-column-widths", values);
  getSortOrder(values);
  message.setU32Vector("table-sort-order", values);
  message.setBool("table-order", strict_);
  getCollapsedItems(values);
  message.setU32Vector("table-collapsed-items", values);
  message.setU32("table-vscroll-pos", uint32_t(top_));
  message.setU32("table-hscroll-pos", uint32_t(hscroll_));
}

void Table::notifyLayout() {
  if (layoutNotifier_)
    layoutNotifier_->onEvent(nullptr);
}

void Table::onColumnChanged(int column) {
  if (column < 0 || column >= columns_->size())
    return;
  bool isKey = std::any_of(sortKeys_.begin(), sortKeys_.end(),
                           [column](SortKey const& k) { return k.column == column; });
  if (!strict_ && isKey)
    resort();
  else if (columns_->at(column)->visible() && window_)
    window_->invalidate(false);
}
