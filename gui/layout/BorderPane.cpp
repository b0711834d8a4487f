// BorderPane: the five places' layout, the preferred size and the label column.
#include "gui/layout/BorderPane.h"

#include "gui/layout/LayoutPass.h"
#include "gui/window/DeferredPositions.h"

namespace {

// v held between low and high; low wins when they cross.
int clampBetween(int v, int low, int high) {
  // The lower bound is tested last so that it wins: 100 between 80 and 60 first becomes 60, then
  // 80.
  if (v > high)
    v = high;
  return v < low ? low : v;
}

}  // namespace

void* BorderPane::getInterface(uint32_t id) {
  // The caller gets an untyped pointer, so the cast has to select the ILabelAlign base, whose
  // address differs from that of the Pane base.
  if (id == ILabelAlign::id)
    return static_cast<ILabelAlign*>(this);
  return Pane::getInterface(id);
}

// Only stored; children move at the next layout.
void BorderPane::setMargins(int left, int top, int right, int bottom) {
  margins_ = Rect(left, top, right, bottom);
}

void BorderPane::setSpacing(int horizontal, int vertical) {
  hSpacing_ = horizontal;
  vSpacing_ = vertical;
}

void BorderPane::setCenter(IBase* child) {
  center_ = windowOf(child);
}

void BorderPane::setTop(IBase* child) {
  top_ = windowOf(child);
}

void BorderPane::setBottom(IBase* child) {
  bottom_ = windowOf(child);
}

void BorderPane::setLeft(IBase* child) {
  left_ = windowOf(child);
}

void BorderPane::setRight(IBase* child) {
  right_ = windowOf(child);
}

// Each placed child cuts its strip and the spacing off r, so the order decides who gets the
// corners: top and bottom come first and the sides share the height left. In a 200 by 100 client
// with spacing 4 and no margins, a top 20 high and a left side 30 wide leave the centre at most
// 166 by 76.
void BorderPane::layout() {
  if (!window_)
    return;
  LayoutPass pass;
  Rect r = window_->getClientRect();
  r.shrink(margins_);
  ref_ptr<DeferredPositions> batch = createDeferredPositions();
  // Fills the width as far as the child's limits allow and takes its smaller height: a child that
  // can be 50 to 120 wide gets 120 in a pane of 200.
  auto across = [&](IWindow* child) {
    Point most = preferredSizeOf(child, unboundedSize, unboundedSize);
    Point least = preferredSizeOf(child, 0, 0);
    return Point{clampBetween(r.width(), least.x, most.x), least.y < most.y ? least.y : most.y};
  };
  auto along = [&](IWindow* child) {
    Point most = preferredSizeOf(child, unboundedSize, unboundedSize);
    Point least = preferredSizeOf(child, 0, 0);
    return Point{least.x < most.x ? least.x : most.x, clampBetween(r.height(), least.y, most.y)};
  };
  if (top_) {
    Point s = across(top_);
    top_->setRect(batch, Rect(r.topLeft(), s), 0);
    r.top += s.y + vSpacing_;
  }
  if (bottom_) {
    Point s = across(bottom_);
    // The edge moves first, so the child starts one spacing below the new edge. With bottom 100,
    // height 20 and spacing 4, the edge becomes 76 and the child covers 80 to 100.
    r.bottom -= s.y + vSpacing_;
    bottom_->setRect(batch, Rect(Point{r.left, r.bottom + vSpacing_}, s), 0);
  }
  if (left_) {
    Point s = along(left_);
    left_->setRect(batch, Rect(r.topLeft(), s), 0);
    r.left += s.x + hSpacing_;
  }
  if (right_) {
    Point s = along(right_);
    r.right -= s.x + hSpacing_;
    right_->setRect(batch, Rect(Point{r.right + hSpacing_, r.top}, s), 0);
  }
  if (center_) {
    // Sides larger than the pane leave the centre no room rather than a negative size.
    Point s = r.size().min(preferredSizeOf(center_, unboundedSize, unboundedSize)).max(0, 0);
    center_->setRect(batch, Rect(r.topLeft(), s), 0);
  }
}

Point BorderPane::getPreferredSize(int widthHint, int heightHint) {
  LayoutPass pass;
  Point lr, tb;
  // Sides add up in width but share their height; top and bottom below do the reverse. Spacing
  // counts only for a place that is filled, as in layout.
  for (IWindow* side : {left_.get(), right_.get()})
    if (side) {
      Point least = preferredSizeOf(side, 0, 0);
      lr.x += least.x + hSpacing_;
      lr.y = lr.y > least.y ? lr.y : least.y;
    }
  for (IWindow* side : {top_.get(), bottom_.get()})
    if (side) {
      Point least = preferredSizeOf(side, 0, 0);
      tb.x = tb.x > least.x ? tb.x : least.x;
      tb.y += least.y + vSpacing_;
    }
  // The window size around an empty client is the frame alone; it is taken off because the hints
  // are outer sizes.
  Point frame = window_ ? window_->clientToWindowSize(Point{}) : Point{};
  int w = widthHint, h = heightHint;
  if (isConcreteHint(widthHint)) {
    // The centre is asked about what the sides leave: hint 300, frame 4, sides with spacing 56 and
    // margins 5 and 5 give 230. A hint that is not concrete reaches it unchanged.
    w = widthHint - frame.x - lr.x - margins_.left - margins_.right;
    w = w < 0 ? 0 : w;
  }
  if (isConcreteHint(heightHint)) {
    h = heightHint - frame.y - tb.y - margins_.top - margins_.bottom;
    h = h < 0 ? 0 : h;
  }
  Point c = center_ ? preferredSizeOf(center_, w, h) : Point{};
  int cx = c.x + lr.x;
  Point client{(cx > tb.x ? cx : tb.x) + margins_.left + margins_.right,
               (c.y > lr.y ? c.y : lr.y) + tb.y + margins_.top + margins_.bottom};
  if (!window_)
    return client.max(0, 0).min(Point{unboundedSize, unboundedSize});
  return window_->clientToWindowSize(client);
}

int BorderPane::getLabelWidth() {
  ILabelAlign* align = labelAlignOf(center_);
  // A centre that answers through this pane (a panel whose window is the pane's own) would ask
  // this pane again without end.
  return align && align != static_cast<ILabelAlign*>(this) ? align->getLabelWidth() + margins_.left : 0;
}

void BorderPane::setLabelWidth(int width) {
  ILabelAlign* align = labelAlignOf(center_);
  if (align && align != static_cast<ILabelAlign*>(this)) {
    // Reverses getLabelWidth: with a left margin of 6, a width of 100 gives the centre 94, and a
    // width of 4 gives it 0.
    int inner = width - margins_.left;
    align->setLabelWidth(inner > 0 ? inner : 0);
  }
}

BorderPane* createBorderPane(IBase* parent, int horizontalSpacing, int verticalSpacing) {
  auto* pane = new BorderPane(horizontalSpacing, verticalSpacing);
  return madeOrNull(pane, pane->createIn(parent));
}
