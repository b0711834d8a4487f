// TriplePane: places by order of creation, layout and preferred size.
#include "gui/layout/TriplePane.h"

#include "gui/layout/LayoutPass.h"
#include "gui/window/DeferredPositions.h"

// Keeps up to three children in fixed places and centres them vertically. onChildAdded and
// onChildRemoved maintain the places that layout and getPreferredSize read. Removal does not lower
// created_, so a later child never fills a freed place.
void TriplePane::onChildAdded(IWindow* child) {
  ref_ptr<IWindow>* places[] = {&left_, &middle_, &right_};
  if (created_ < 3)
    *places[created_++] = child;
}

void TriplePane::onChildRemoved(IWindow* child) {
  for (ref_ptr<IWindow>* place : {&left_, &middle_, &right_})
    if (place->get() == child)
      *place = nullptr;
}

void TriplePane::layout() {
  if (!window_ || (!left_ && !right_))
    return;
  LayoutPass pass;
  Point size = window_->getRect().size();
  Point ms = middle_ ? preferredSizeOf(middle_, 0, 0) : Point{};
  // Width 101, middle 20 and gap 5 leave 71: the left is offered 36, the middle starts at 41 and
  // the right at 66.
  int avail = size.x - ms.x - 2 * gap_;
  ref_ptr<DeferredPositions> batch = createDeferredPositions();
  if (left_) {
    Point s = preferredSizeOf(left_, (avail + 1) / 2, size.y);
    left_->setRect(batch, Rect(Point{0, (size.y - s.y) / 2}, s), 0);
  }
  if (right_) {
    int bw = avail / 2;
    Point s = preferredSizeOf(right_, bw, size.y);
    // Placed at the start of the right share, not flush with the pane's edge, if the child is
    // narrower than bw.
    right_->setRect(batch, Rect(Point{size.x - bw, (size.y - s.y) / 2}, s), 0);
  }
  if (middle_)
    middle_->setRect(batch, Rect(Point{(avail + 1) / 2 + gap_, (size.y - ms.y) / 2}, ms), 0);
}

Point TriplePane::getPreferredSize(int widthHint, int heightHint) {
  LayoutPass pass;
  Point ms = middle_ ? preferredSizeOf(middle_, 0, 0) : Point{};
  int mid = middle_ ? ms.x + 2 * gap_ : gap_;
  int side = widthHint;
  if (isConcreteHint(widthHint)) {
    side = (widthHint - mid) / 2;
    // A hint narrower than the middle and its gaps would give a negative side width.
    side = side < 0 ? 0 : side;
  }
  Point s;
  for (IWindow* child : {left_.get(), right_.get()})
    if (child)
      s = s.max(preferredSizeOf(child, side, heightHint));
  // Both sides count with the wider one's width, as layout splits the space evenly.
  int width = 2 * s.x + mid;
  return Point{width > unboundedSize ? unboundedSize : width, ms.y > s.y ? ms.y : s.y};
}

TriplePane* createTriplePane(IBase* parent, int gap) {
  auto* pane = new TriplePane(gap);
  return madeOrNull(pane, pane->createIn(parent));
}
