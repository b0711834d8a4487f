// GridPane: cells, insertion and the grid's preferred size.
#include "gui/layout/GridPane.h"

#include "gui/layout/LayoutPass.h"
#include "gui/window/DeferredPositions.h"

// Divides the pane's window evenly into cells and gives child number i the cell at column i %
// columns_ and row i / columns_. The order of children_ is therefore the order on screen, and
// inserting or removing a child moves those after it at the next layout. The column count is kept
// at 1 or more because the row count and the cell sizes divide by it. Measuring runs the same gap
// arithmetic in reverse, from cell size back to grid size.
void GridPane::setColumns(int columns) {
  columns_ = columns < 1 ? 1 : columns;
}

void GridPane::insert(IBase* child, unsigned index) {
  IWindow* window = windowOf(child);
  if (!window)
    return;
  // Holds the window while remove() drops the list's reference to it.
  ref_ptr<IWindow> keep = window;
  remove(window);
  // The position counts the children without this one, since it has just been taken out.
  std::size_t at = index < children_.size() ? index : children_.size();
  children_.insert(children_.begin() + at, keep);
}

void GridPane::add(IWindow* child) {
  if (child)
    children_.push_back(ref_ptr<IWindow>(child));
}

void GridPane::remove(IWindow* child) {
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == child) {
      children_.erase(children_.begin() + i);
      return;
    }
}

int GridPane::rows() const {
  // Rounds up: 7 children in 3 columns need 3 rows.
  return (int(children_.size()) + columns_ - 1) / columns_;
}

void GridPane::layout() {
  if (!window_ || children_.empty())
    return;
  LayoutPass pass;
  Point size = window_->getRect().size();
  int rowCount = rows();
  // A width of 320 with 3 columns and gaps of 10 gives cells of 100. The row count is not 0 here
  // because an empty grid has already returned.
  Point cell{(size.x - (columns_ - 1) * hGap_) / columns_, (size.y - (rowCount - 1) * vGap_) / rowCount};
  ref_ptr<DeferredPositions> batch = createDeferredPositions();
  for (std::size_t i = 0; i < children_.size(); ++i) {
    int column = int(i) % columns_, row = int(i) / columns_;
    Point s = cell.min(preferredSizeOf(children_[i], unboundedSize, unboundedSize)).max(0, 0);
    children_[i]->setRect(batch, Rect(Point{column * (cell.x + hGap_), row * (cell.y + vGap_)}, s), 0);
  }
}

Point GridPane::getPreferredSize(int widthHint, int heightHint) {
  if (children_.empty())
    return Point{};
  LayoutPass pass;
  int rowCount = rows();
  int cellWidth = widthHint, cellHeight = heightHint;
  if (isConcreteHint(widthHint)) {
    // The same division with one gap added first: (320 + 10) / 3 - 10 is 100 again.
    cellWidth = (widthHint + hGap_) / columns_ - hGap_;
    if (cellWidth < 0)
      cellWidth = 0;
  }
  if (isConcreteHint(heightHint)) {
    cellHeight = (heightHint + vGap_) / rowCount - vGap_;
    if (cellHeight < 0)
      cellHeight = 0;
  }
  // One size serves all cells, so the widest and the tallest child count even when they are
  // different children.
  Point m;
  for (auto const& child : children_)
    m = m.max(preferredSizeOf(child, cellWidth, cellHeight));
  int width = (m.x + hGap_) * columns_ - hGap_;
  int height = (m.y + vGap_) * rowCount - vGap_;
  // A maximum query answers at least 0x4000 wide: a grid can always be stretched sideways.
  return Point{width > cellWidth ? width : cellWidth, height > 0 ? height : 0};
}

GridPane* createGridPane(IBase* parent, int horizontalGap, int verticalGap) {
  auto* pane = new GridPane(horizontalGap, verticalGap);
  return madeOrNull(pane, pane->createIn(parent));
}
