// Drag and drop over the table: the owner's handler first, then, in strict ordering, the table's
// own rows dropped back onto it; the drop feedback (target row, insertion mark) and the
// scrolling while the pointer rests near the top or bottom edge.
#include <algorithm>

#include "gui/table/Table.h"
#include "gui/transfer/DataTransfer.h"

TableRow* Table::insertionRowAt(Point p) const {
  // The mark lies on the row boundary nearest the point: after the row 8 pixels above it, before
  // the first shown row above the rows, at the end below them.
  int y = p.y - 8;
  if (y < headerHeight())
    return displayedAt(top_);
  TableRow* above = rowAtY(y);
  return above ? displayedAt(above->displayIndex + 1) : nullptr;
}

void Table::setDropFeedback(TableRow* target, bool mark, TableRow* markRow) {
  if (!mark)
    markRow = nullptr;
  if (target == dropTarget_ && mark == insertMarkShown_ && markRow == insertMark_)
    return;
  if (window_) {
    invalidateRow(dropTarget_);
    Rect old = insertionMarkArea();
    if (old.left != old.right)
      window_->invalidateRect(Rect(old.left + 1, old.top - 3, old.right - 1, old.top + 4), false);
  }
  dropTarget_ = target;
  insertMarkShown_ = mark;
  insertMark_ = markRow;
  if (!window_)
    return;
  invalidateRow(dropTarget_);
  Rect now = insertionMarkArea();
  if (now.left != now.right)
    window_->invalidateRect(Rect(now.left + 1, now.top - 3, now.right - 1, now.top + 4), false);
  window_->update();
}

void Table::autoscroll(Point p) {
  if (p != lastDragOver_) {
    // A moved pointer starts over.
    lastDragOver_ = p;
    autoscrollTiming_ = false;
    autoscrollSteps_ = 0;
    return;
  }
  int height = window_ ? window_->getClientRect().height() : 0;
  int header = headerHeight();
  int limit = std::max(0, int(display_.size()) - visibleRows());
  int direction = 0;
  if (p.y >= header && p.y <= header + 29) {
    if (top_ > 0)
      direction = -1;
  } else if (p.y >= height - 30) {
    if (top_ < limit)
      direction = 1;
  }
  if (direction == 0) {
    autoscrollTiming_ = false;
    autoscrollSteps_ = 0;
    return;
  }
  uint32_t now = GetTickCount();
  if (!autoscrollTiming_) {
    autoscrollTiming_ = true;
    autoscrollStart_ = now;
    return;
  }
  if (now - autoscrollStart_ < autoscrollStepMs)
    return;
  int step = autoscrollSteps_ < 2 ? 1 : autoscrollSteps_ < 4 ? 2 : autoscrollSteps_ < 8 ? 4 : 8;
  setDropFeedback(nullptr, false, nullptr);
  scrollRows(direction * step);
  ++autoscrollSteps_;
  autoscrollStart_ = now;
}

DWORD Table::dragOver(IDataObject* data, Point p) {
  autoscroll(p);
  DWORD feedback = 0;
  if (p.y >= headerHeight()) {
    if (dropHandler_) {
      Point q = p;
      feedback = dropHandler_->query(this, data, &q);
    }
    if (feedback == 0 && strict_ && isDropOnSourceWindow(data)) {
      // A row dropped right after a selected row would stay where it is.
      TableRow* above = rowAtY(p.y - 8);
      feedback = above && above->selected ? 0 : (DROPEFFECT_MOVE | dropInsertionMark);
    }
  }
  TableRow* target = (feedback & dropHighlightRow) ? rowAtY(p.y) : nullptr;
  bool mark = (feedback & dropInsertionMark) != 0;
  setDropFeedback(target, mark, mark ? insertionRowAt(p) : nullptr);
  return feedback & 7;
}

bool Table::drop(IDataObject* data, Point p) {
  setDropFeedback(nullptr, false, nullptr);
  lastDragOver_ = Point{INT_MIN, INT_MIN};
  autoscrollTiming_ = false;
  autoscrollSteps_ = 0;
  setFocusRow(rowAtY(p.y), false);
  if (dropHandler_) {
    Point q = p;
    if (dropHandler_->query(this, data, &q) != 0) {
      q = p;
      return dropHandler_->drop(this, data, &q);
    }
  }
  if (strict_ && isDropOnSourceWindow(data)) {
    TableRow* above = rowAtY(p.y - 8);
    TableEvent event(anchor_ ? static_cast<BaseObject*>(anchor_->object) : nullptr, columnAt(p),
                     above ? int(above->id) : -1);
    rowDrop_->fire(&event);
    return true;
  }
  return false;
}

void Table::dragLeave(IDataObject* data) {
  lastDragOver_ = Point{INT_MIN, INT_MIN};
  autoscrollTiming_ = false;
  autoscrollSteps_ = 0;
  setDropFeedback(nullptr, false, nullptr);
  if (dropHandler_)
    dropHandler_->leave(this, data);
  notifyLayout();
}
