// The table's painting: header, the rows in the clip through one back buffer, tree boxes and
// icons, the focus frame and the insertion mark drawn in XOR.
#include <algorithm>

#include "gui/draw/BitmapDC.h"
#include "gui/draw/BitmapResource.h"
#include "gui/draw/GdiObjects.h"
#include "gui/table/Table.h"
#include "platform/Program.h"

void Table::loadImages() {
  HINSTANCE program = platform::programInstance();
  sizingCursor_ = loadSystemCursor(IDC_SIZEWE);
  arrowCursor_ = loadSystemCursor(IDC_ARROW);
  // Most tables never show a tree: the boxes are made when a row first draws one.
  expandedIcon_ = nullptr;
  collapsedIcon_ = nullptr;
  treeBoxesLoaded_ = false;
  focusBrush_ = createPatternBrush(program, 305);
  selectionBrush_ = createSolidBrush(selectionColor);
  dropTargetBrush_ = createSolidBrush(selectionColor.scaled(80));
  windowBrush_ = createSolidBrush(Color(COLOR_WINDOW));
  gridPen_ = createSolidPen(Color(COLOR_3DLIGHT));
}

Icon* Table::treeBox(bool expanded) {
  if (!treeBoxesLoaded_) {
    HINSTANCE program = platform::programInstance();
    expandedIcon_ = loadIconFromBitmap(program, 312);
    collapsedIcon_ = loadIconFromBitmap(program, 311);
    treeBoxesLoaded_ = true;
  }
  return expanded ? expandedIcon_.get() : collapsedIcon_.get();
}

void Table::onSysColorChange() {
  loadImages();
}

int Table::treeColumn() const {
  // The tree boxes and the expand-box hit test use one column: the first titled user column.
  // Column 0 would take them while shown in strict ordering, and clicks on the boxes it showed
  // then missed.
  for (int i = ColumnList::internalCount; i < columns_->size(); ++i) {
    TableColumn* c = columns_->at(i);
    if (c->visible() && !c->title().empty())
      return i;
  }
  return -1;
}

Rect Table::rowRect(TableRow* row) const {
  if (!row || !row->displayed() || !window_)
    return Rect();
  int y = headerHeight() + rowHeight * (row->displayIndex - top_);
  Rect client = clientRect();
  return Rect(client.left, y, client.right, y + rowHeight);
}

void Table::invalidateRow(TableRow* row) {
  invalidateRowPart(row, false);
}

void Table::invalidateRowCells(TableRow* row) {
  invalidateRowPart(row, true);
}

void Table::invalidateRowPart(TableRow* row, bool cellsOnly) {
  if (!row || !row->displayed() || !window_)
    return;
  Rect client = clientRect();
  int y = headerHeight() + rowHeight * (row->displayIndex - top_);
  // The focus frame reaches a pixel above the row. A row scrolled out of the client area asks
  // for nothing: a refresh that changes every row of a long list went to the window once a row.
  if (client.left == client.right || y + rowHeight + 1 <= client.top || y - 1 >= client.bottom)
    return;
  // Only the focus frame reaches into the header (over the top row): another row's change
  // leaves the header as it is.
  int top = row == focus_ ? y - 1 : std::max(y - 1, client.top + headerHeight());
  if (top >= y + rowHeight + 1)
    return;
  // New values change only the cells that now look different, nothing right of the last column,
  // where a window wider than its columns has much of each line; the row's ground (selection,
  // drop target) spans the whole line.
  int left = client.left;
  int right = client.right;
  if (cellsOnly) {
    auto [first, last] = changedCells(row, client);
    left = std::max(left, first);
    right = std::min(right, last);
  }
  if (right <= left)
    return;
  window_->invalidateRect(Rect(left, top, right, y + rowHeight + 1), false);
}

Color Table::textColor(BaseObject* object) const {
  return objects_ ? objects_->getTextColor(object) : Color(COLOR_WINDOWTEXT);
}

bool Table::cellKey(TableRow* row, int column, int tree, string& key) {
  if (!columns_->at(column)->value()->lookKey(row->object, row->displayIndex, key))
    return false;
  if (column == tree)
    addTreeLook(row, key);
  return true;
}

void Table::addTreeLook(TableRow* row, string& key) const {
  // The tree column draws the row's box and icon left of the value.
  uintptr_t icon = objects_ ? objects_->getIcon(row->object) : 0;
  int32_t shape[3] = {row->depth(), treeMode_ ? 1 : 0, row->children.empty() ? 0 : row->expanded ? 1 : 2};
  key.append(reinterpret_cast<char const*>(&icon), unsigned(sizeof icon));
  key.append(reinterpret_cast<char const*>(shape), unsigned(sizeof shape));
}

std::pair<int, int> Table::changedCells(TableRow* row, Rect const& client) {
  int line = row->displayIndex - top_;
  int x = client.left - hscroll_;
  int end = x + columns_->totalWidth();
  Color color = textColor(row->object);
  // A line painted in another colour, or never, looks different throughout.
  if (!looks_.sameLine(line, color, columns_->size()))
    return {x, end};
  int tree = treeColumn();
  int first = end;
  int last = x;
  string key;
  for (int i = 0; i < columns_->size(); ++i) {
    TableColumn* column = columns_->at(i);
    if (!column->visible())
      continue;
    int w = column->width();
    // Cells outside the client area show nothing to compare.
    if (w > 0 && x + w > client.left && x < client.right &&
        !(cellKey(row, i, tree, key) && looks_.sameKey(line, i, key))) {
      first = std::min(first, x);
      last = x + w;
    }
    x += w;
  }
  return {first, last};
}

void Table::onPaint() {
  if (reloadNeeded_)
    reload();
  ref_ptr<DC> paint = createPaintDC(window_);
  if (!paint)
    return;
  if (!widthsFitted_ && !display_.empty())
    fitWidthsToValues(paint);
  Rect client = clientRect();
  ref_ptr<DC> dc = createBitmapDC(paint, client);
  if (!dc)
    return;
  int total = columns_->totalWidth();
  int width = std::max(client.width(), total);
  int left = client.left - hscroll_;
  int header = headerHeight();
  Rect headerRect(left, client.top, left + width, client.top + header);
  if (dc->isRectVisible(headerRect))
    columns_->paintHeader(dc, headerRect, sortKeys_, strict_, pressedHeader_);
  dc->selectFont(getDefaultFont());
  dc->setBkMode(TRANSPARENT);
  int y = client.top + header;
  for (int index = top_; index < int(display_.size()) && y < client.bottom; ++index, y += rowHeight) {
    Rect r(left, y, left + width, y + rowHeight);
    if (dc->isRectVisible(r))
      paintRow(dc, r, display_[uint32_t(index)], index - top_);
  }
  // The columns' grid lines go down all the rows at once: drawn row by row, they were a tenth
  // of a repaint.
  int rowsTop = client.top + header;
  if (y > rowsTop) {
    dc->selectPen(gridPen_);
    int x = left - 1;
    for (int i = 0; i < columns_->size(); ++i) {
      TableColumn* column = columns_->at(i);
      if (!column->visible())
        continue;
      x += column->width();
      dc->line(x, rowsTop, x, y - 1);
    }
  }
  if (y < client.bottom) {
    dc->fillRect(Rect(client.left, y, client.right, client.bottom + 1), windowBrush_);
  }
  if (focus_ && focus_->displayed() && window_->hasFocus()) {
    Rect frame(-hscroll_, header + rowHeight * (focus_->displayIndex - top_) - 1, -hscroll_ + total,
               header + rowHeight * (focus_->displayIndex - top_) + 15);
    SetBrushOrgEx(dc->getHandle(), frame.left, 0, nullptr);
    if (focusBrush_)
      dc->frameRect(frame, focusBrush_);
  }
  paintInsertionMark(dc);
}

// A column starts wide enough for the values it first shows, as for its title (addColumn): widths
// chosen for a narrower font cut an outage's "resolved" to "resol..." and its time short. Only
// widened, only once, and never over widths the user or a saved layout gave.
void Table::fitWidthsToValues(DC* dc) {
  widthsFitted_ = true;
  dc->selectFont(getDefaultFont());
  bool first = true, changed = false;
  for (int i = ColumnList::internalCount; i < columns_->size(); ++i) {
    TableColumn* column = columns_->at(i);
    if (!column->visible())
      continue;
    // A cell's text stands 2 pixels in and ends 5 before the next column; the first column also
    // holds the tree's indent and the row's icon.
    int room = first ? indent + 2 + 7 : 7;
    first = false;
    int widest = 0;
    for (uint32_t r = 0; r < display_.size() && r < fitRows; ++r)
      widest = std::max(widest, dc->getTextExtent(column->value()->text(display_[r]->object)).x);
    int wanted = std::min(widest + room, fitLimit);
    if (widest > 0 && wanted > column->width()) {
      column->setWidth(wanted);
      changed = true;
    }
  }
  if (changed) {
    updateScrollBars();
    window_->invalidate(false);
  }
}

void Table::paintRow(DC* dc, Rect const& r, TableRow* row, int line) {
  Brush* fill = row == dropTarget_                  ? dropTargetBrush_.get()
                : (row->selected && showSelection_) ? selectionBrush_.get()
                                                    : windowBrush_.get();
  dc->fillRect(r, fill);
  BaseObject* object = row->object;
  Color text = textColor(object);
  looks_.startLine(line, text, columns_->size());
  int tree = treeColumn();
  int x = r.left;
  string key;
  for (int i = 0; i < columns_->size(); ++i) {
    TableColumn* column = columns_->at(i);
    if (!column->visible())
      continue;
    int w = column->width();
    // A cell outside the clip keeps what it shows, and its key.
    if (!dc->isRectVisible(Rect(x, r.top, x + w, r.bottom))) {
      x += w;
      continue;
    }
    IColumnValue* value = column->value();
    bool keyed = value->lookKey(object, row->displayIndex, key);
    int indentWidth = 0;
    if (i == tree) {
      int depth = row->depth();
      int level = treeMode_ ? depth + 1 : depth;
      if (treeMode_ && !row->children.empty() && level * indent < w) {
        Icon* box = treeBox(row->expanded);
        if (box)
          dc->drawIcon(x + indent * depth, r.top, box, 0);
      }
      uintptr_t icon = objects_ ? objects_->getIcon(object) : 0;
      if (icon) {
        indentWidth = indent * (level + 1) + 2;
        if (indentWidth < w)
          DrawIconEx(dc->getHandle(), x + indent * level, r.top, HICON(icon), 16, 16, 0, nullptr, DI_NORMAL);
      } else {
        indentWidth = indent * level;
      }
    }
    Rect cell(x + indentWidth + 2, r.top, x + w - 5, r.top + rowHeight);
    if (cell.right > cell.left) {
      dc->setTextColor(text);
      if (keyed)
        value->paintLook(dc, key, object, row->displayIndex, cell);
      else
        value->paint(dc, object, row->displayIndex, cell);
    }
    if (keyed) {
      if (i == tree)
        addTreeLook(row, key);
      looks_.note(line, i, std::move(key));
    } else {
      looks_.forget(line, i);
    }
    x += w;
  }
  // The row's line under it; the columns' lines are drawn over all the rows by onPaint.
  dc->selectPen(gridPen_);
  dc->line(r.left, r.bottom - 1, r.right, r.bottom - 1);
}

Rect Table::insertionMarkArea() const {
  if (!insertMarkShown_ || display_.empty() || !window_)
    return Rect();
  int index = insertMark_ && insertMark_->displayed() ? insertMark_->displayIndex : int(display_.size());
  int y = headerHeight() + rowHeight * (index - top_);
  int left = -hscroll_;
  int right = left + std::max(window_->getClientRect().width(), columns_->totalWidth());
  return Rect(left, y, right, y);
}

void Table::paintInsertionMark(DC* dc) {
  Rect mark = insertionMarkArea();
  if (mark.left == mark.right)
    return;
  int y = mark.top;
  if (!dc->isRectVisible(Rect(mark.left, y - 1, mark.right - 2, y + 1)))
    return;
  ref_ptr<Pen> pen = createSolidPen(Color(COLOR_BTNSHADOW));
  dc->selectPen(pen);
  int oldMode = dc->setROP2(R2_XORPEN);
  for (int line = y - 2; line <= y; ++line)
    dc->line(mark.left, line, mark.right - 1, line);
  dc->line(mark.left, y - 3, mark.left, y + 2);
  dc->line(mark.right - 2, y - 3, mark.right - 2, y + 2);
  dc->setROP2(oldMode ? oldMode : R2_COPYPEN);
}
