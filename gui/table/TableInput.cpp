// The table's input: window messages, mouse (header presses, column resizing, row selection,
// expand boxes, drags), keys, scrolling, selection and focus, and tooltips.
#include <algorithm>
#include <cstdlib>

#include "base/MemberListener.h"
#include "gui/control/Menu.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/table/Table.h"
#include "gui/transfer/DataTransfer.h"
#include "gui/window/DialogCodes.h"
#include "gui/window/ScreenFit.h"
#include "gui/window/Tooltip.h"

// The table's own drag source, used in strict ordering when the owner set none: it offers the
// mark of the window the drag comes from, which a drop back onto the table recognises.
class Table::OwnDragSource final : public RefCountedAs<IDragSource> {
 public:
  // The mark set here is what isDropOnSourceWindow looks for in dragOver and drop, and without it
  // the table's own rows dropped back on it would not be taken as a move.
  bool prepareData(IBase* window, IDataObject* data) override { return setDataSourceWindow(data, window); }
  bool confirmTransfer(IDataObject*) override { return true; }
  void dataReleased() override {}
};

// Counts whole rows only: a client height of 200 under a header of 20 gives 180 / 15 = 12, and a
// height of 210 still gives 12. A client area shorter than the header gives 0, so callers that
// need a page of at least one row take max(1, ...) themselves.
int Table::visibleRows() const {
  if (!window_)
    return 0;
  return std::max(0, (clientRect().height() - headerHeight()) / rowHeight);
}

Rect Table::clientRect() const {
  if (!clientRectKnown_) {
    clientRect_ = window_ ? window_->getClientRect() : Rect();
    // Without a window the empty rectangle is not marked as known, so the first call after the
    // window exists reads the real one.
    clientRectKnown_ = window_ != nullptr;
  }
  return clientRect_;
}

// Turns a client y into a display index: with a header of 20 and top_ at 5, y 52 gives 5 + 32 / 15
// = 7. A row cut off by the bottom edge is hit too, although visibleRows leaves it out.
TableRow* Table::rowAtY(int y) const {
  int header = headerHeight();
  if (y < header)
    return nullptr;
  return displayedAt(top_ + (y - header) / rowHeight);
}

// Tests the x position only; the caller must already know that the point is on this row. A row
// without children has no box.
bool Table::onExpandBox(TableRow* row, Point p) const {
  if (!row || row->children.empty())
    return false;
  int tree = treeColumn();
  if (tree < 0)
    return false;
  // The visible columns before the tree column: column 0 while shown, untitled user columns.
  int x = p.x + hscroll_ - columns_->widthBefore(tree);
  // Each level takes one indent of 16 pixels, so the box of a row at depth 2 answers to x 32 to
  // 47. The test for x > 0 is needed because integer division rounds toward zero: x = -5 would
  // give 0 and match a top-level row.
  return x > 0 && x / indent == row->depth();
}

// Keeps the row's flag and selected_ in step. The early return for a selected row keeps it from
// entering the vector twice, which unselectRow relies on when it erases a single entry. No event
// is fired here: the callers do that once their whole change is made.
void Table::selectRow(TableRow* row) {
  if (!row || row->selected)
    return;
  row->selected = true;
  selected_.push_back(row);
  invalidateRow(row);
}

void Table::unselectRow(TableRow* row) {
  if (!row || !row->selected)
    return;
  row->selected = false;
  // The flag was set, so the row is in the vector and find cannot return end(), which erase must
  // not be given.
  selected_.erase(std::find(selected_.begin(), selected_.end(), row));
  invalidateRow(row);
}

void Table::toggleRow(TableRow* row) {
  if (row && row->selected)
    unselectRow(row);
  else
    selectRow(row);
}

void Table::clearSelection() {
  // The flags are cleared directly rather than through unselectRow, which would erase from the
  // vector this loop walks.
  for (TableRow* row : selected_) {
    row->selected = false;
    invalidateRow(row);
  }
  selected_.clear();
}

// The range replaces the earlier selection, includes both ends and may run either way. When an end
// is null or not displayed, the selection is left empty.
void Table::selectRange(TableRow* from, TableRow* to) {
  clearSelection();
  if (!from || !to || !from->displayed() || !to->displayed())
    return;
  int first = std::min(from->displayIndex, to->displayIndex);
  int last = std::max(from->displayIndex, to->displayIndex);
  for (int i = first; i <= last; ++i)
    selectRow(display_[uint32_t(i)]);
}

// Both the row losing the focus and the one gaining it are repainted. A null row takes the focus
// away; the selection and the anchor are not touched.
void Table::setFocusRow(TableRow* row, bool scroll) {
  invalidateRow(focus_);
  focus_ = row;
  invalidateRow(row);
  if (scroll && row)
    ensureVisible(row);
}

// Scrolls by the least that brings the row into view: with top_ at 10 and 5 visible rows the last
// is 14, so row 17 scrolls by 3 and becomes the bottom row.
void Table::ensureVisible(TableRow* row) {
  if (!row || !row->displayed())
    return;
  int index = row->displayIndex;
  // With room for less than one whole row, max(1, ...) makes the top row the last one as well;
  // otherwise last would lie above top_.
  int last = top_ + std::max(1, visibleRows()) - 1;
  if (index < top_)
    scrollRows(index - top_);
  else if (index > last)
    scrollRows(index - last);
}

void Table::scrollRows(int delta) {
  int limit = std::max(0, int(display_.size()) - visibleRows());
  // With 100 rows and 20 visible the limit is 80, so from top_ 75 a delta of 20 becomes 5. When
  // top_ is already past the limit, the upper bound is negative and even a downward scroll pulls
  // the view back.
  delta = std::clamp(delta, -top_, std::max(-top_, limit - top_));
  if (delta == 0)
    return;
  top_ += delta;
  if (window_) {
    window_->setVScrollPos(top_, true);
    window_->invalidate(false);
  }
  notifyLayout();
}

void Table::scrollColumns(int delta) {
  if (!window_)
    return;
  int clientWidth = window_->getClientRect().width();
  int limit = std::max(0, columns_->totalWidth() - clientWidth);
  delta = std::clamp(delta, -hscroll_, std::max(-hscroll_, limit - hscroll_));
  if (delta == 0)
    return;
  // A move of less than half the width shifts the pixels already there and invalidates just the
  // strip uncovered; a larger one repaints everything. At a width of 400, 150 shifts and 200
  // repaints. hscroll_ may follow afterwards because both ways only mark areas for a later paint.
  if (2 * std::abs(delta) < clientWidth)
    ScrollWindowEx(window_->getHandle(), -delta, 0, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  else
    window_->invalidate(false);
  hscroll_ += delta;
  window_->setHScrollPos(hscroll_, true);
  notifyLayout();
}

// The horizontal bar is settled first: showing or hiding it changes the client height, from which
// visibleRows then counts the rows. Range and page are set before the position, since the system
// limits a position to the range in force.
void Table::updateScrollBars() {
  if (!window_)
    return;
  int clientWidth = window_->getClientRect().width();
  int total = columns_->totalWidth();
  if (total > clientWidth) {
    window_->setHScrollRange(0, total - 1, true);
    window_->setHScrollPage(unsigned(std::max(0, clientWidth)), false);
  } else {
    window_->setHScrollRange(0, 0, true);
  }
  // Columns that became narrower or a wider window can leave the offset too far right: with 500
  // pixels of columns in 400, an offset of 150 falls back to 100.
  hscroll_ = std::clamp(hscroll_, 0, std::max(0, total - clientWidth));
  window_->setHScrollPos(hscroll_, true);
  int rows = int(display_.size());
  int visible = visibleRows();
  if (rows <= visible) {
    window_->setVScrollRange(0, 0, true);
    top_ = 0;
    window_->setVScrollPos(0, true);
    return;
  }
  window_->setVScrollRange(0, rows - 1, true);
  window_->setVScrollPage(unsigned(visible), false);
  // Keeps the last page full after rows went or the window grew: 50 rows with 20 visible move a
  // top_ of 40 back to 30.
  if (top_ + visible > rows)
    top_ = rows - visible;
  window_->setVScrollPos(top_, true);
}

void Table::layout() {
  if (window_ && window_->getHandle())
    updateScrollBars();
}

// A width hint of -1 asks for the table's own width. Whatever the hints, the answer is not below
// preferredWidth_ or the room for the header and preferredRows_ rows: a header of 20 and 10 rows
// give 20 + 150 + 2 = 172.
Point Table::getPreferredSize(int widthHint, int heightHint) {
  int width = columns_->at(0)->visible() ? columns_->at(0)->width() : 0;
  if (widthHint > width)
    width = widthHint;
  if (widthHint == -1)
    width = std::max(std::min(columns_->totalWidth(), preferredWidth_), preferredWidth_);
  // Room for every visible column beside the border and the vertical scroll bar, within the
  // screen: sized by its preferred width alone, a tool window hid its last columns (the
  // traceroute's "Time").
  if (widthHint == -1 && fitsColumns_) {
    int columns = columns_->totalWidth() + 2 * GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXVSCROLL);
    int screen = workAreaAt(window_ ? window_->getRect().topLeft() : Point{}).width();
    // A work area width of 0 counts as unknown and sets no limit. The outer max lets a preferred
    // width beyond the screen stand.
    width = std::max(width, screen > 0 ? std::min(columns, screen) : columns);
  }
  width = std::max({width, preferredWidth_, widthHint});
  int height = std::max(headerHeight() + preferredRows_ * rowHeight + 2, heightHint);
  return Point{width, height};
}

// Each code becomes a relative move, and scrollRows limits it, so the cases need no checks at the
// ends of the list.
void Table::onVScroll(int code) {
  int visible = visibleRows();
  int rows = int(display_.size());
  switch (code) {
    case SB_LINEUP:
      scrollRows(-1);
      break;
    case SB_LINEDOWN:
      scrollRows(1);
      break;
    case SB_PAGEUP:
      scrollRows(-visible);
      break;
    case SB_PAGEDOWN:
      scrollRows(visible);
      break;
    // The position is asked of the window because the message itself has just 16 bits for it, too
    // few for very long lists. The view follows while the thumb is dragged, so letting it go needs
    // no case of its own.
    case SB_THUMBTRACK:
      scrollRows(window_->getVScrollTrackPos() - top_);
      break;
    case SB_TOP:
      scrollRows(-top_);
      break;
    case SB_BOTTOM:
      scrollRows(rows - visible - top_);
      break;
    default:
      break;
  }
}

// The horizontal codes have the same values as the vertical ones named here, SB_LINEUP standing
// for SB_LINELEFT. A line is 10 pixels, a page the client width, and scrollColumns applies the
// limits.
void Table::onHScroll(int code) {
  int clientWidth = window_->getClientRect().width();
  int total = columns_->totalWidth();
  switch (code) {
    case SB_LINEUP:
      scrollColumns(-10);
      break;
    case SB_LINEDOWN:
      scrollColumns(10);
      break;
    case SB_PAGEUP:
      scrollColumns(-clientWidth);
      break;
    case SB_PAGEDOWN:
      scrollColumns(clientWidth);
      break;
    case SB_THUMBTRACK:
      scrollColumns(window_->getHScrollTrackPos() - hscroll_);
      break;
    case SB_TOP:
      scrollColumns(-hscroll_);
      break;
    case SB_BOTTOM:
      scrollColumns(total - clientWidth - hscroll_);
      break;
    default:
      break;
  }
}

// Changes the sort state without reordering rows for a new key; onLButtonUp calls resort
// afterwards. Column 0 switches strict ordering, and a click on another column leaves it.
void Table::changeSortByHeader(int column) {
  if (column == 0) {
    setStrictOrder(!strict_);
    return;
  }
  if (strict_)
    setStrictOrder(false);
  if (!sortKeys_.empty() && sortKeys_[0].column == column) {
    sortKeys_[0].ascending = !sortKeys_[0].ascending;
    return;
  }
  vector<SortKey> keys;
  keys.push_back(SortKey{column, true});
  // The former first key becomes the second and an older second key drops out, which keeps two at
  // most. From keys 3, 5 a click on column 2 gives 2, 3; a click on 3 then gives 3, 2, with 3
  // ascending again.
  if (!sortKeys_.empty())
    keys.push_back(sortKeys_[0]);
  sortKeys_ = keys;
}

void Table::snapshotSortOrder() {
  vector<uint32_t> order;
  getSortOrder(order);
  // A header press released elsewhere also ends here, and an unchanged order must not report a
  // layout change.
  if (order == sortSnapshot_)
    return;
  sortSnapshot_ = order;
  notifyLayout();
}

// The press is tried as a column border, then as a header, then as a row. The first two capture
// the mouse so that the release reaches onLButtonUp even outside the window. The header is asked
// in content coordinates, hence the added hscroll_.
void Table::onLButtonDown(WPARAM keys, Point p) {
  window_->setFocus();
  mouseDown_ = p;
  if (p.y >= 0 && p.y < headerHeight()) {
    Point content{p.x + hscroll_, p.y};
    int border = columns_->headerBorderAt(content);
    if (border >= 0) {
      resizeColumn_ = border;
      resizeX_ = p.x;
      window_->setCapture();
      return;
    }
    pressedHeader_ = columns_->headerColumnAt(content);
    window_->setCapture();
    window_->invalidate(false);
    window_->update();
    return;
  }
  TableRow* row = rowAtY(p.y);
  setFocusRow(row, false);
  bool shift = keys & MK_SHIFT;
  bool ctrl = keys & MK_CONTROL;
  // A plain press on a row that is already selected keeps the whole selection, so that a drag can
  // start with all its rows. If no drag follows, onLButtonUp narrows it to the pressed row.
  if (!shift && !ctrl && (!row || !row->selected)) {
    clearSelection();
    anchor_ = nullptr;
  }
  if (row) {
    // The anchor stays where it is, so further Shift clicks extend from the same row. Shift
    // without an anchor falls through to the branches below, and a plain Shift press then adds the
    // row and makes it the anchor.
    if (shift && anchor_) {
      selectRange(anchor_, row);
      clickUsedShiftCtrl_ = true;
    } else if (ctrl) {
      toggleRow(row);
      anchor_ = row;
      clickUsedShiftCtrl_ = true;
    } else {
      selectRow(row);
      anchor_ = row;
      clickUsedShiftCtrl_ = false;
    }
    pressed_ = row;
    if (onExpandBox(row, p)) {
      if (row->expanded)
        collapse(row);
      else
        expand(row);
    }
  }
  selection_->fire(nullptr);
}

void Table::onMouseMove(WPARAM keys, Point p) {
  if (pressedHeader_ >= 0)
    return;
  if ((keys & MK_LBUTTON) && pressed_) {
    // Small movements still count as a click: with a system drag width of 4, up to 2 pixels are
    // tolerated, and a third on either axis starts the drag.
    if (std::abs(p.x - mouseDown_.x) <= GetSystemMetrics(SM_CXDRAG) / 2 &&
        std::abs(p.y - mouseDown_.y) <= GetSystemMetrics(SM_CYDRAG) / 2)
      return;
    TableRow* row = pressed_;
    // Cleared before the drag so that one press starts one drag, however many moves follow with
    // the button held.
    pressed_ = nullptr;
    if (strict_ || dragSource_) {
      // Code that runs during the drag may release the table; this reference keeps it alive until
      // startDrag has returned.
      ref_ptr<Table> hold(this);
      ref_ptr<IDragSource> source = dragSource_ ? dragSource_ : ref_ptr<IDragSource>(new OwnDragSource);
      Point hot = p;
      (void)startDrag(this, source.get(), &hot);
    } else {
      TableEvent event(row->object, columnAt(p), -1);
      drag_->fire(&event);
    }
    return;
  }
  if (resizeColumn_ >= 0 && (keys & MK_LBUTTON)) {
    TableColumn* column = columns_->at(resizeColumn_);
    int width = std::max(6, column->width() + p.x - resizeX_);
    if (width != column->width()) {
      column->setWidth(width);
      // The width already contains this movement, so the next one counts from here: a width of 80
      // with the pointer going from 200 to 212 becomes 92, and counting from 200 again would add
      // the 12 twice.
      resizeX_ = p.x;
      window_->invalidate(false);
      window_->update();
    }
    return;
  }
  borderUnderMouse_ = columns_->headerBorderAt(Point{p.x + hscroll_, p.y});
  window_->setCursor(borderUnderMouse_ >= 0 ? sizingCursor_.get() : arrowCursor_.get());
}

void Table::onLButtonUp(WPARAM, Point p) {
  pressed_ = nullptr;
  if (window_->hasCapture())
    window_->releaseCapture();
  vector<uint32_t> widths;
  getColumnWidths(widths);
  // The snapshot shows whether the widths differ from those last recorded. From then on
  // widthsFitted_ keeps the table from fitting the columns to their texts over the user's choice.
  if (widths != widthsSnapshot_) {
    widthsSnapshot_ = widths;
    widthsFitted_ = true;
    notifyLayout();
    updateScrollBars();
    window_->invalidate(false);
  }
  if (pressedHeader_ >= 0) {
    int pressed = pressedHeader_;
    pressedHeader_ = -1;
    // The sort changes only when the button comes up over the header it went down on, so moving
    // away cancels the click.
    if (columns_->headerColumnAt(Point{p.x + hscroll_, p.y}) == pressed)
      changeSortByHeader(pressed);
    resort();
    snapshotSortOrder();
    window_->invalidate(false);
    return;
  }
  if (resizeColumn_ >= 0) {
    resizeColumn_ = -1;
    resizeX_ = -1;
    borderUnderMouse_ = columns_->headerBorderAt(Point{p.x + hscroll_, p.y});
    window_->setCursor(borderUnderMouse_ >= 0 ? sizingCursor_.get() : arrowCursor_.get());
    return;
  }
  // Narrows a multiple selection kept by a plain press. After a Shift or Ctrl click the flag is
  // set, and the selection just built must survive the release.
  if (!clickUsedShiftCtrl_ && selected_.size() >= 2 && anchor_) {
    clearSelection();
    selectRow(anchor_);
    window_->invalidate(false);
    selection_->fire(nullptr);
  }
  TableRow* row = rowAtY(p.y);
  // The click belongs to the row under the release point. A release on an expand box is no click,
  // since the press has already expanded or collapsed the row.
  if (row && !onExpandBox(row, p) && !click_->empty()) {
    TableEvent event(row->object, columnAt(p), -1);
    click_->fire(&event);
  }
}

// Windows sends this message in place of the second button press, so onLButtonDown does not see
// that press. A quick second click on a header or an expand box must therefore take effect here,
// or it would be lost. For rows, focus_ is the row the first press focused.
void Table::onLButtonDblClk(Point p) {
  if (p.y >= 0 && p.y < headerHeight()) {
    int column = columns_->headerColumnAt(Point{p.x + hscroll_, p.y});
    if (column > 0 && !sortKeys_.empty() && sortKeys_[0].column == column) {
      sortKeys_[0].ascending = !sortKeys_[0].ascending;
      resort();
      snapshotSortOrder();
      window_->invalidate(false);
    }
    return;
  }
  if (!focus_)
    return;
  if (onExpandBox(focus_, p)) {
    if (focus_->expanded)
      collapse(focus_);
    else
      expand(focus_);
    return;
  }
  if (!activate_->empty()) {
    TableEvent event(focus_->object, columnAt(p), -1);
    activate_->fire(&event);
  }
}

// Brings the selection in line with a focus moved by key. Shift selects from the anchor to the
// focus, or adds the focus row when there is no anchor; Ctrl alone leaves the selection; with
// neither, the focus row becomes the sole selection and the new anchor.
void Table::followFocus(bool shift, bool ctrl) {
  if (shift && anchor_) {
    if (focus_)
      selectRange(anchor_, focus_);
  } else if (shift) {
    selectRow(focus_);
  } else if (ctrl) {
    return;
  } else {
    clearSelection();
    selectRow(focus_);
    anchor_ = focus_;
  }
  selection_->fire(nullptr);
}

// Keys that move the focus leave the switch by break and go through followFocus; those that return
// early leave the selection to their own case. False is returned for a key with neither a case nor
// a registration.
bool Table::onKeyDown(int key) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  int rows = int(display_.size());
  int visible = std::max(1, visibleRows());
  switch (key) {
    case VK_RETURN:
      if (focus_ && !activate_->empty()) {
        TableEvent event(focus_->object, -1, -1);
        activate_->fire(&event);
      }
      return true;
    case VK_SPACE:
      if (ctrl) {
        toggleRow(focus_);
      } else if (focus_ && !click_->empty()) {
        TableEvent event(focus_->object, -1, -1);
        click_->fire(&event);
      }
      break;
    case VK_HOME:
      setFocusRow(displayedAt(0), true);
      break;
    case VK_END:
      setFocusRow(displayedAt(rows - 1), true);
      break;
    case VK_UP:
    case VK_DOWN: {
      // Without a focus the step starts from the first shown row, so Down then goes to the row
      // after it.
      TableRow* from = focus_ ? focus_ : displayedAt(top_) ? displayedAt(top_) : displayedAt(0);
      if (from) {
        int index = std::clamp(from->displayIndex + (key == VK_UP ? -1 : 1), 0, rows - 1);
        setFocusRow(displayedAt(index), true);
      }
      break;
    }
    case VK_PRIOR:
      // The first press goes to the top of the view, the next a page further. With 20 visible rows
      // and top_ at 40, focus 50 goes to 40, then to 20. The view scrolls a full page before the
      // focus is set, which keeps the focus at the top edge.
      if (!focus_ || focus_->displayIndex > top_) {
        setFocusRow(displayedAt(top_), true);
      } else {
        int index = std::max(0, focus_->displayIndex - visible);
        scrollRows(-visible);
        setFocusRow(displayedAt(index), true);
      }
      break;
    case VK_NEXT: {
      // A list that ends inside the view has its last row here instead of the bottom line. With
      // top_ 40, 20 visible and 100 rows this is 59; pressed there, the key moves the focus to 79
      // and top_ to 60.
      int lastShown = std::min(top_ + visible, rows) - 1;
      if (!focus_ || focus_->displayIndex < lastShown) {
        setFocusRow(displayedAt(lastShown), true);
      } else {
        int index = std::min(rows - 1, focus_->displayIndex + visible);
        scrollRows(visible);
        setFocusRow(displayedAt(index), true);
      }
      break;
    }
    case VK_LEFT:
      if (focus_)
        collapse(focus_);
      return true;
    case VK_RIGHT:
      if (focus_)
        expand(focus_);
      return true;
    default:
      // Takes the displayed rows, so children of collapsed rows stay out. This and the cases above
      // come before the registered keys: an event registered for one of those keys is not fired.
      if (key == 'A' && ctrl) {
        for (TableRow* row : display_)
          selectRow(row);
        if (window_)
          window_->invalidate(false);
        selection_->fire(nullptr);
        return true;
      }
      {
        auto found = keys_.find(key);
        if (found == keys_.end())
          return false;
        // A reference of its own keeps the event alive while it fires, even if a listener changes
        // the registrations or lets the table go.
        ref_ptr<Dependee> event = found->value.event;
        TableKeyEvent keyEvent(found->value.tag, key);
        event->fire(&keyEvent);
      }
      return true;
  }
  followFocus(shift, ctrl);
  return true;
}

IWindow* Table::getTooltip(Point p) {
  Point content{p.x + hscroll_, p.y};
  ref_ptr<DC> dc = createWindowDC(window_);
  if (!dc)
    return nullptr;
  dc->selectFont(getDefaultFont());
  if (p.y >= 0 && p.y < headerHeight()) {
    int index = columns_->headerColumnAt(content);
    if (index < 0)
      return nullptr;
    if (index == 0)
      return createTooltipWindow(strict_ ? "press to active sorting mode"
                                         : "press to active strict ordering mode");
    TableColumn* column = columns_->at(index);
    int w = column->width();
    bool isKey = std::any_of(sortKeys_.begin(), sortKeys_.end(),
                             [index](SortKey const& k) { return k.column == index; });
    // The title gets a tooltip only when it is cut off. A sort column wider than 20 gives up 16
    // pixels, others 4: at a width of 80 the title has 64 or 76.
    int space = isKey && w > 20 ? w - 16 : w - 4;
    if (dc->getTextExtent(column->title()).x <= space)
      return nullptr;
    return createTooltipWindow(column->title());
  }
  int index = columns_->columnAtX(content);
  TableRow* row = rowAtY(p.y);
  if (index < 0 || !row)
    return nullptr;
  TableColumn* column = columns_->at(index);
  // The cell is given in client coordinates: a column starting at 100 with a width of 80, scrolled
  // by 30, runs from 72 to 145. The row's line is its display index less top_.
  int left = columns_->widthBefore(index) - hscroll_ + 2;
  int top = headerHeight() + rowHeight * (row->displayIndex - top_);
  Rect cell(left, top, left + column->width() - 7, top + rowHeight - 1);
  return column->tooltip(window_, dc, row->object, p, cell);
}

bool Table::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Done before the test for window_, so that the remembered rectangle is dropped even for
  // messages that go no further.
  if (msg == WM_NCCALCSIZE || msg == WM_WINDOWPOSCHANGED || msg == WM_SIZE || msg == WM_STYLECHANGED ||
      msg == WM_DESTROY)
    clientRectKnown_ = false;
  if (!window_)
    return false;
  *result = 0;
  Point p = Point::fromLParam(lParam);
  switch (msg) {
    case WM_SETFOCUS:
      // Gives the arrow keys a row to start from when the table is entered without a focus row;
      // the row is focused but not selected.
      if (!focus_ && !display_.empty())
        focus_ = display_[0];
      invalidateRow(focus_);
      return false;
    case WM_KILLFOCUS:
      invalidateRow(focus_);
      return false;
    case WM_PAINT:
      onPaint();
      return true;
    case WM_NCPAINT: {
      // The default handling draws the frame and scroll bars first, and the one-pixel shadow frame
      // then goes over its edge. A window DC has its origin at the window's corner, so the frame
      // starts at 0, 0.
      window_->processDefaultMsg(msg, wParam, lParam, result);
      if (HDC dc = GetWindowDC(window_->getHandle())) {
        Rect r = window_->getRect();
        RECT frame{0, 0, r.width(), r.height()};
        HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        FrameRect(dc, &frame, shadow);
        DeleteObject(shadow);
        ReleaseDC(window_->getHandle(), dc);
      }
      return true;
    }
    case WM_GETDLGCODE: {
      // The pointer is null when the question is not about a particular message. Only the arrow
      // keys are claimed, which leaves Tab, Enter and Escape to the dialog.
      auto* m = reinterpret_cast<MSG const*>(lParam);
      bool arrow =
          m && (m->message == WM_KEYDOWN || m->message == WM_KEYUP) &&
          (m->wParam == VK_LEFT || m->wParam == VK_UP || m->wParam == VK_RIGHT || m->wParam == VK_DOWN);
      *result = arrow ? DLGC_WANTARROWS : 0;
      return true;
    }
    case WM_KEYDOWN:
      return onKeyDown(int(wParam));
    case WM_VSCROLL:
      onVScroll(int(wParam & 0xFFFF));
      return true;
    case WM_HSCROLL:
      onHScroll(int(wParam & 0xFFFF));
      return true;
    case WM_MOUSEMOVE:
      onMouseMove(wParam, p);
      return true;
    case WM_LBUTTONDOWN:
      onLButtonDown(wParam, p);
      return true;
    case WM_LBUTTONUP:
      onLButtonUp(wParam, p);
      return true;
    case WM_LBUTTONDBLCLK:
      onLButtonDblClk(p);
      return true;
    case WM_RBUTTONUP:
      onRButtonUp(p);
      return true;
    case WM_CONTEXTMENU:
      // From the keyboard (Shift+F10, the Menu key) the position is -1, -1: the menu of the
      // focused row opens beside it. A click's own menu came with WM_RBUTTONUP.
      if (GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1)
        showRowMenu(focus_, -1, true);
      return true;
    case WM_MOUSEWHEEL:
      // One row per 40 units: a notch of 120 scrolls three.
      scrollRows(GET_WHEEL_DELTA_WPARAM(wParam) / -40);
      return true;
    default:
      return false;
  }
}

void Table::onRButtonUp(Point p) {
  showRowMenu(rowAtY(p.y), columnAt(p), false);
}

void Table::showRowMenu(TableRow* row, int column, bool fromKeyboard) {
  // A menu on an unselected row replaces the selection with that row; on a selected one it keeps
  // all selected rows, so that a command can apply to them. Without a row the selection stays and
  // the listeners get a null object.
  if (row && !row->selected) {
    clearSelection();
    selectRow(row);
    anchor_ = row;
    selection_->fire(nullptr);
  }
  // Scrolls the row into view before rowRect is read below, so a menu asked for by key opens
  // beside the row's final place.
  if (row)
    setFocusRow(row, true);
  if (!objects_)
    return;
  // A menu asked for from the keyboard opens below the row's start (the window's corner without
  // a row) instead of at the cursor, which may be anywhere.
  Point at;
  if (fromKeyboard && window_) {
    Rect r = row ? rowRect(row) : Rect();
    at = window_->clientToScreen(Point{r.left + 16, row ? r.bottom : 16});
  }
  // The listeners fill a new menu; it pops up at the cursor only when they added something, and
  // replaces a popup of an earlier click that has not shown yet.
  ref_ptr<Menu> menu = createPopupMenu();
  // Holds the object itself because a listener may remove the row while the menu is filled; after
  // the event fires, the row is not used again.
  ref_ptr<BaseObject> object = row ? row->object : nullptr;
  TableMenuEvent event(menu, object, column);
  contextMenu_->fire(&event);
  if (menu->getItemCount() == 0)
    return;
  int value = object ? int(object->getId()) : -1;
  pendingPopup_ = showPopupMenu(menu, makeListener(this, &Table::onPopupChoice), at, value);
}

void Table::onPopupChoice(IEvent* event) {
  // A dismissed menu tells item 0; a choice made after the enumeration went is dropped.
  auto* choice = static_cast<MenuEvent*>(event);
  if (choice->getItemId() == 0 || !objects_)
    return;
  // A command may close the owner and release the table, which must last until all listeners have
  // been called.
  ref_ptr<Table> hold = this;
  menuCommand_->fire(choice);
}
