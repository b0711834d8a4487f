// PanelSplit: the children's rectangles, the divider's painting and its drag.
#include "client/panel/PanelSplit.h"

#include <algorithm>

#include "gui/draw/Brush.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/IWindow.h"

using namespace paneltree;

// Worked out afresh from the element on each call, so a new splitShare takes effect at the next
// layout, paint or mouse event with nothing to reset.
paneltree::SplitRects PanelSplit::splitRect(Rect const& r) const {
  return splitRects(r, element_->splitType, element_->splitShare);
}

PanelNode* PanelSplit::otherChild(PanelNode* child) const {
  if (child == first_.get())
    return second_;
  if (child == second_.get())
    return first_;
  return nullptr;
}

// The child slot and the element's id change together, and a null replacement writes noId. The
// slot's reference to the old child is dropped here, so a caller that still needs that node must
// hold its own.
void PanelSplit::replaceChild(PanelNode* old, PanelNode* replacement) {
  uint32_t id = replacement ? replacement->element()->getId() : BaseObject::noId;
  if (old == first_.get()) {
    first_ = replacement;
    element_->firstID = id;
  } else if (old == second_.get()) {
    second_ = replacement;
    element_->secondID = id;
  }
}

PanelNode* PanelSplit::findElement(uint32_t elementId) {
  if (element_->getId() == elementId)
    return this;
  PanelNode* found = first_ ? first_->findElement(elementId) : nullptr;
  if (!found && second_)
    found = second_->findElement(elementId);
  return found;
}

PanelSplit* PanelSplit::parentOf(PanelNode* node) {
  // Without the null test, a null node would match an empty child slot and name this split as its
  // parent.
  if (node && (node == first_.get() || node == second_.get()))
    return this;
  PanelSplit* found = first_ ? first_->parentOf(node) : nullptr;
  if (!found && second_)
    found = second_->parentOf(node);
  return found;
}

PanelLeaf* PanelSplit::findPanel(IPanel* panel) {
  PanelLeaf* found = first_ ? first_->findPanel(panel) : nullptr;
  if (!found && second_)
    found = second_->findPanel(panel);
  return found;
}

// The first child's leaves come before the second's, so the list runs in tree order; the split
// adds nothing of its own.
void PanelSplit::collectLeaves(uint32_t objectId, vector<PanelLeaf*>& leaves) {
  if (first_)
    first_->collectLeaves(objectId, leaves);
  if (second_)
    second_->collectLeaves(objectId, leaves);
}

bool PanelSplit::setRect(DeferredPositions* batch, Rect const& r) {
  SplitRects rects = splitRect(r);
  if (first_)
    first_->setRect(batch, rects.first);
  if (second_)
    second_->setRect(batch, rects.second);
  return true;
}

Point PanelSplit::getPreferredSize(int widthHint, int heightHint) {
  Point a = first_ ? first_->getPreferredSize(widthHint, heightHint) : Point{0, 0};
  Point b = second_ ? second_->getPreferredSize(widthHint, heightHint) : Point{0, 0};
  // Type 1 stacks the children, so heights add up and the wider child sets the width: 100 by 50
  // above 80 by 70 gives 100 by 123 with the 3-pixel divider.
  if (element_->splitType == 1)
    return Point{std::max(a.x, b.x), a.y + b.y + dividerSize};
  return Point{a.x + b.x + dividerSize, std::max(a.y, b.y)};
}

PanelNode* PanelSplit::nodeAt(Rect const& r, Point p) {
  SplitRects rects = splitRect(r);
  if (first_ && rects.first.contains(p))
    return first_->nodeAt(rects.first, p);
  if (second_ && rects.second.contains(p))
    return second_->nodeAt(rects.second, p);
  // Reached on the divider, outside the split, or where the child is null.
  return nullptr;
}

IWindow* PanelSplit::getTooltip(Rect const& r, Point p) {
  SplitRects rects = splitRect(r);
  if (first_ && rects.first.contains(p))
    return first_->getTooltip(rects.first, p);
  if (second_ && rects.second.contains(p))
    return second_->getTooltip(rects.second, p);
  return nullptr;
}

void PanelSplit::paint(DC* dc, Rect const& r) {
  SplitRects rects = splitRect(r);
  if (first_)
    first_->paint(dc, rects.first);
  if (second_)
    second_->paint(dc, rects.second);
  Rect d = rects.divider;
  if (d.isEmpty())
    return;
  Color face(COLOR_BTNFACE);
  Color lines[dividerSize] = {face.scaled(110), face, face.scaled(90)};
  bool across = element_->splitType == 1;
  // One line of pixels per colour, the lighter at the left or top: a divider whose left is 100
  // fills columns 100, 101 and 102.
  for (int i = 0; i < dividerSize; ++i) {
    ref_ptr<Brush> brush = createSolidBrush(lines[i]);
    Rect line = across ? Rect(d.left, d.top + i, d.right, d.top + i + 1)
                       : Rect(d.left + i, d.top, d.left + i + 1, d.bottom);
    if (brush)
      dc->fillRect(line, brush);
  }
}

void PanelSplit::setSizeCursor() {
  PanelTreeResources& shared = panelTreeResources();
  Icon* cursor = element_->splitType == 1 ? shared.sizeNS.get() : shared.sizeWE.get();
  if (IWindow* canvas = owner_->canvas(); canvas && cursor)
    canvas->setCursor(cursor);
}

bool PanelSplit::onMouseDown(Rect const& r, Point p) {
  if (owner_->isLocked())
    return false;
  SplitRects rects = splitRect(r);
  // A press in the place of a null child answers false here and does not fall through to start a
  // divider drag.
  if (rects.first.contains(p))
    return first_ && first_->onMouseDown(rects.first, p);
  if (rects.second.contains(p))
    return second_ && second_->onMouseDown(rects.second, p);
  // Both children's rectangles are ruled out by now, so a point still inside the split is on the
  // divider.
  if (!r.contains(p))
    return false;
  dragging_ = true;
  dragPos_ = splitPosition(r, element_->splitType, p.x, p.y);
  setSizeCursor();
  // With the capture, moves and the release reach the canvas even when the pointer has left it.
  if (IWindow* canvas = owner_->canvas())
    canvas->setCapture();
  return true;
}

void PanelSplit::onMouseDrag(Rect const& r, Point p) {
  if (owner_->isLocked())
    return;
  // Both children hear the move wherever the pointer is, so a leaf it has just left can drop its
  // title's highlight.
  if (!dragging_) {
    SplitRects rects = splitRect(r);
    if (first_)
      first_->onMouseDrag(rects.first, p);
    if (second_)
      second_->onMouseDrag(rects.second, p);
    return;
  }
  int pos = splitPosition(r, element_->splitType, p.x, p.y);
  if (pos != dragPos_) {
    // A split of no size along its direction has no share to drag to: the move is ignored.
    int64_t share = dragShare(pos, splitLength(r, element_->splitType));
    // An unchanged share costs no new layout. dragPos_ also stays as it was, so the next move to
    // another position is measured again.
    if (share >= 0 && uint32_t(share) != element_->splitShare) {
      dragPos_ = pos;
      // The share goes into the element before the redraw because the layout reads it from there;
      // the element is sent only when the button is released.
      element_->splitShare = uint32_t(share);
      owner_->redraw();
    }
  }
  setSizeCursor();
}

bool PanelSplit::onMouseUp(Rect const& r, Point p) {
  if (owner_->isLocked())
    return false;
  if (!dragging_) {
    SplitRects rects = splitRect(r);
    // The point is not tested against the rectangles: a leaf with a pressed button must hear the
    // release even when the pointer is elsewhere. The second child is asked only if the first did
    // not handle it.
    bool handled = first_ && first_->onMouseUp(rects.first, p);
    if (!handled && second_)
      handled = second_->onMouseUp(rects.second, p);
    return handled;
  }
  dragging_ = false;
  dragPos_ = -1;
  if (IWindow* canvas = owner_->canvas())
    canvas->releaseCapture();
  owner_->redraw();
  // An element without an id is not sent. The null panel means that only the split's element is
  // saved, with no panel state.
  if (element_->getId() != BaseObject::noId)
    owner_->saveElement(nullptr, element_);
  return true;
}

void PanelSplit::onMouseHover(Rect const& r, Point p) {
  if (owner_->isLocked())
    return;
  SplitRects rects = splitRect(r);
  if (r.contains(p) && !rects.first.contains(p) && !rects.second.contains(p))
    setSizeCursor();
  // Both children are told, as in a drag, so the leaf the pointer left can clear its highlight.
  if (first_)
    first_->onMouseHover(rects.first, p);
  if (second_)
    second_->onMouseHover(rects.second, p);
}
