// NetMapWindow's pointer gestures (NetMapWindow.h): selecting and dragging with auto-scroll, the
// rubber band, panning, drawing links and dependencies, placing items, aligning on a line or an
// arc, and the commit that turns a finished gesture into one server edit.
#include <cmath>
#include <cstdlib>

#include "client/map/MapWizards.h"
#include "client/map/NetMapWindow.h"
#include "common/confirm/Confirmer.h"
#include "common/types/Device.h"
#include "message/Ids.h"

namespace {

// Turns mouse events on the canvas into changes of the map. A press takes the mouse capture and
// stores the gesture's starting points, moves rework the selection, the dragged nodes, the link
// line or the alignment, and the release commits and goes back to the select tool. Gesture points
// are kept in view coordinates, the client point plus origin(), so they stay put on the map while
// it scrolls; press_ and lastPointer_ stay in client coordinates. Dragging and aligning write
// straight into the map elements, and the server hears of it in commitSelection(). While the
// pointer is near or past the edge, a re-armed timer scrolls and repeats the last move.
constexpr uint32_t autoScrollMs = 20;
constexpr double pi = 3.14159265358979323846;

Point plus(Point a, Point b) {
  return Point{a.x + b.x, a.y + b.y};
}

Point minus(Point a, Point b) {
  return Point{a.x - b.x, a.y - b.y};
}

// A float far outside the 32-bit range (collinear alignment points put the centre there) becomes
// the nearest end of the range instead of an undefined conversion; NaN becomes 0.
int32_t saturate(float v) {
  // NaN has to be caught first: it compares false with both bounds below and would reach lround.
  if (std::isnan(v))
    return 0;
  // As a float the bound is 2^31 exactly, one more than INT32_MAX, so >= catches the first value
  // that does not fit. The next float below it, 2147483520, converts normally.
  if (v >= 2147483647.0f)
    return INT32_MAX;
  if (v <= -2147483648.0f)
    return INT32_MIN;
  return int32_t(std::lround(v));
}

// Takes 64-bit values so that callers can add or multiply 32-bit coordinates first and clamp
// afterwards without overflow.
int64_t clamp64(int64_t v, int64_t low, int64_t high) {
  return v < low ? low : v > high ? high : v;
}

// Relies on the tool constants running without a gap from device to dependency; onLeftUp also
// subtracts map_tool::device to get an item type.
bool isAddTool(int tool) {
  return tool >= map_tool::device && tool <= map_tool::dependency;
}

}  // namespace

// Joins two limits on one axis: the shorter move when both go the same way, 0 when they disagree
// or one is 0. So (5, 3) gives 3, (-5, -3) gives -3 and (5, -3) gives 0. The 64-bit abs keeps
// INT32_MIN from overflowing.
int32_t NetMapWindow::combineMove(int32_t a, int32_t b) {
  if ((a < 0 && b > 0) || (a > 0 && b < 0))
    return 0;
  return std::abs(int64_t(a)) < std::abs(int64_t(b)) ? a : b;
}

// Cuts a move in view pixels down to what every selected node can make inside the map, so the
// group keeps its shape at the edge. With a limit of 1000, nodes at x 100 and 950 and a move of
// 80, the nodes allow 80 and 50, and the group moves 50.
Point NetMapWindow::clampGroupMove(Point d) {
  int64_t limit = scale(maxExtent);
  bool first = true;
  Point result;
  for (ref_ptr<MapElementDrawable> const& item : selection()) {
    if (item->kind() != map_kind::node)
      continue;
    Point at = static_cast<MapNodeDrawable*>(item.get())->elementPosition();
    Point own{int32_t(clamp64(int64_t(at.x) + d.x, 0, limit) - at.x),
              int32_t(clamp64(int64_t(at.y) + d.y, 0, limit) - at.y)};
    // The first node's move is taken as it is: combining it with a starting value of 0 would give
    // 0 for any group.
    if (first) {
      result = own;
      first = false;
    } else {
      result = Point{combineMove(result.x, own.x), combineMove(result.y, own.y)};
    }
  }
  return result;
}

// Puts one node at an absolute view position; links and dependencies are ignored. The alignment
// tools use it, while moveSelection() shifts by a distance. It is repainted before and after the
// change so that both the old and the new place are redrawn.
void NetMapWindow::placeItem(MapElementDrawable* item, Point view) {
  if (!item || item->kind() != map_kind::node)
    return;
  MapNodeDrawable* node = static_cast<MapNodeDrawable*>(item);
  NetworkMapElement* e = node->element();
  invalidateItem(node, true);
  // zoom() is a percentage: at 200, view x 300 is stored as 300 * 100 / 200 = 150. The product is
  // made in 64 bits and the result is held to 0..maxExtent before the unsigned cast, which would
  // turn a negative value into a huge one.
  e->itemX = uint32_t(clamp64(int64_t(view.x) * 100 / zoom(), 0, maxExtent));
  e->itemY = uint32_t(clamp64(int64_t(view.y) * 100 / zoom(), 0, maxExtent));
  node->placeFromElement();
  node->reset();
  node->prepare();
  // Links are drawn between nodes, so they are prepared again once the node has its new position.
  for (MapLinkDrawable* link : node->links())
    link->prepare();
  invalidateItem(node, true);
}

void NetMapWindow::moveSelection(Point d) {
  // The distance is converted to map units once, so every node gets the same shift and rounding
  // cannot spread the group.
  Point m = fromScreen(d);
  for (ref_ptr<MapElementDrawable> const& item : selection()) {
    if (item->kind() != map_kind::node)
      continue;
    MapNodeDrawable* node = static_cast<MapNodeDrawable*>(item.get());
    NetworkMapElement* e = node->element();
    invalidateItem(node, true);
    // Kept within the map even where the zoom's rounding would take an element past its edge.
    e->itemX = uint32_t(clamp64(int64_t(e->itemX) + m.x, 0, maxExtent));
    e->itemY = uint32_t(clamp64(int64_t(e->itemY) + m.y, 0, maxExtent));
    node->placeFromElement();
    node->reset();
    node->prepare();
    for (MapLinkDrawable* link : node->links())
      link->prepare();
    invalidateItem(node, true);
  }
}

// Buttons

void NetMapWindow::onLeftDown(Point client, WPARAM keys) {
  if (loading() || !canvas_)
    return;
  // Selecting and committing call out of this handler; the extra reference keeps the window alive
  // until it returns.
  ref_ptr<NetMapWindow> hold = this;
  canvas_->setFocus();
  Point p = plus(client, origin());
  bool ctrl = (keys & MK_CONTROL) != 0;
  switch (tool_) {
    case map_tool::grab:
      press_ = client;
      selectAt(p, ctrl, false);
      break;
    case map_tool::select: {
      selectAt(p, ctrl, false);
      // A lone link or dependency can be selected but not dragged, so the press ends here, before
      // the capture is taken and dragging_ is set.
      if (selection().size() == 1 && selection()[0]->kind() != map_kind::node)
        return;
      anchor_ = p;
      // For a drag, anchor_ becomes the offset from the first selected node to the pointer: a node
      // at (100, 40) pressed at (110, 45) gives (10, 5). onMouseMove subtracts it again, so the
      // node does not jump to the pointer.
      for (ref_ptr<MapElementDrawable> const& item : selection()) {
        if (item->kind() == map_kind::node) {
          anchor_ = minus(p, static_cast<MapNodeDrawable*>(item.get())->elementPosition());
          break;
        }
      }
      // Stored even when an item was pressed: onLeftUp compares the release point with it to tell
      // a click from a drag.
      bandPress_ = p;
      setRubberBand(p, p);
      setMovingFlag(false);
      break;
    }
    case map_tool::link:
    case map_tool::dependency: {
      MapElementDrawable* item = itemAt(p);
      linkTarget_ = nullptr;
      if (item && item->kind() == map_kind::node) {
        linkSource_ = static_cast<MapNodeDrawable*>(item);
        linkEnd_ = linkSource_->position();
      } else {
        // Without a source node the gesture goes on but draws no line, and the release creates
        // nothing.
        linkSource_ = nullptr;
        linkEnd_ = p;
      }
      setLinkSource(linkSource_, nullptr, linkEnd_);
      break;
    }
    case map_tool::alignLine:
      // With both ends on the same point, the selected nodes are first stacked at the press;
      // dragging then spreads them out.
      p1_ = p2_ = p;
      setMovingFlag(false);
      alignInLine((keys & MK_SHIFT) != 0);
      break;
    case map_tool::alignArc:
      // The press that follows the first release must leave the points alone: in phase 1 the ends
      // are fixed and only p3_ still moves.
      if (arcPhase_ == 0) {
        p1_ = p2_ = p3_ = p;
        setMovingFlag(false);
        alignInArc();
      }
      break;
    default:
      break;
  }
  dragging_ = true;
  // onMouseMove ignores moves without the capture, and with it moves outside the canvas still
  // arrive, which auto-scroll needs.
  canvas_->setCapture();
  updateCursor(keys | MK_LBUTTON);
}

void NetMapWindow::onMouseMove(Point client, WPARAM keys) {
  updateCursor(keys);
  if (loading() || !canvas_ || !canvas_->hasCapture())
    return;
  ref_ptr<NetMapWindow> hold = this;
  // Kept in client coordinates so that a timer tick can add the new origin after scrolling.
  lastPointer_ = client;
  Point p = plus(client, origin());
  if (dragging_)
    autoScrollTest(client);
  // Panning takes precedence: while the middle button is down, the current tool does not see the
  // move.
  if ((keys & MK_MBUTTON) || tool_ == map_tool::grab) {
    pan(client);
    return;
  }
  switch (tool_) {
    case map_tool::alignLine:
      p2_ = p;
      alignInLine((keys & MK_SHIFT) != 0);
      break;
    case map_tool::alignArc:
      // Phase 0 drags the far end of the line with the button down; phase 1 bends it into an arc
      // through p3_. Until then p3_ equals p1_, which makes alignInArc() draw a straight line.
      if (arcPhase_ == 0)
        p2_ = p;
      else
        p3_ = p;
      alignInArc();
      break;
    case map_tool::link:
    case map_tool::dependency:
      if (dragging_ && linkSource_)
        updateLinkLine(p);
      break;
    case map_tool::select: {
      if (!itemPressed()) {
        updateRubberBand(p);
        break;
      }
      MapNodeDrawable* first = firstSelectedNode();
      if ((netMap() && netMap()->locked) || !first)
        break;
      setMovingFlag(true);
      Point at = first->elementPosition();
      // Measured from the node's present position, not from the last move, so lost rounding or
      // clamping does not add up. With the node at x 100, an anchor of 10 and the pointer at 135,
      // the move is 135 - 10 - 100 = 25.
      Point wanted = minus(minus(p, anchor_), at);
      Point d = clampGroupMove(wanted);
      if (d.x == 0 && d.y == 0)
        break;
      moveSelection(d);
      break;
    }
    default:
      break;
  }
}

void NetMapWindow::onLeftUp(Point client, WPARAM keys) {
  if (loading() || !canvas_)
    return;
  ref_ptr<NetMapWindow> hold = this;
  // keys holds the buttons still down, so the capture stays while the other button is in use.
  if (!(keys & (MK_LBUTTON | MK_MBUTTON)))
    canvas_->releaseCapture();
  Point p = plus(client, origin());
  autoScroll_ = nullptr;
  switch (tool_) {
    case map_tool::select:
      // Three endings: a click on an item selects again, a rubber band only needs erasing because
      // its selection was set during the moves, and a real drag on an unlocked map is committed.
      if (itemPressed() && p == bandPress_) {
        selectAt(p, (keys & MK_CONTROL) != 0, true);
      } else if (!itemPressed()) {
        Point a = bandPress_.min(bandCurrent_), b = bandPress_.max(bandCurrent_);
        // Converts the band from view to client coordinates; the 1 added takes in the last pixel
        // column and row, as the right and bottom edges are exclusive.
        Rect band(a.x - origin().x, a.y - origin().y, b.x - origin().x + 1, b.y - origin().y + 1);
        invalidate(band);
      } else if (!(netMap() && netMap()->locked) && dragging_ && p != bandPress_) {
        commitSelection();
      }
      bandPress_ = bandCurrent_ = Point{};
      setRubberBand(Point{}, Point{});
      setMovingFlag(false);
      break;
    case map_tool::device:
    case map_tool::network:
    case map_tool::submap:
    case map_tool::staticItem:
      // Gives the item type 0 to 3 for device, network, submap and static, the same number
      // runItemEntry() passes.
      addItem(p, tool_ - map_tool::device);
      break;
    case map_tool::link:
      // Must come before linkSource_ is cleared: without a source nothing is repainted and the
      // line would stay on the canvas.
      repaintLinkLine(linkEnd_);
      if (linkSource_ && linkTarget_) {
        ref_ptr<IBase> wizard = MapWizards::openLinkWizard(session(), canvas_, netMap(),
                                                           linkSource_->element(), linkTarget_->element());
        wizard_ = wizard;
      }
      linkSource_ = linkTarget_ = nullptr;
      setLinkSource(nullptr, nullptr, Point{});
      break;
    case map_tool::dependency:
      repaintLinkLine(linkEnd_);
      dependencyGesture();
      linkSource_ = linkTarget_ = nullptr;
      setLinkSource(nullptr, nullptr, Point{});
      break;
    case map_tool::alignLine:
      p1_ = p2_ = Point{};
      commitSelection();
      break;
    case map_tool::alignArc:
      // The first release only fixes p2_. The capture was given up above and is taken again,
      // because phase 1 follows the pointer with no button down; the early return keeps the arc
      // tool and dragging_ set. The second release commits.
      if (arcPhase_ == 0) {
        canvas_->setCapture();
        arcPhase_ = 1;
        p3_ = p;
        return;
      }
      arcPhase_ = 0;
      p1_ = p2_ = p3_ = Point{};
      commitSelection();
      break;
    default:
      break;
  }
  // The other tools work once and then give way to select.
  if (tool_ != map_tool::grab && tool_ != map_tool::select)
    setToolMode(map_tool::select);
  dragging_ = false;
  setMovingFlag(false);
  updateCursor(keys);
}

void NetMapWindow::onMiddleDown(Point client) {
  if (loading() || !canvas_)
    return;
  canvas_->setCapture();
  press_ = client;
}

void NetMapWindow::onMiddleUp(Point client, WPARAM keys) {
  if (canvas_ && !(keys & (MK_LBUTTON | MK_MBUTTON)))
    canvas_->releaseCapture();
  updateCursor(keys);
}

void NetMapWindow::onRightUp(Point client, WPARAM keys) {
  if (loading() || !canvas_ || canvas_->hasCapture())
    return;
  // With an add or align tool active, the right button cancels the tool instead of opening a menu.
  if (isAddTool(tool_) || tool_ == map_tool::alignLine || tool_ == map_tool::alignArc) {
    setToolMode(map_tool::select);
    updateCursor(0);
    return;
  }
  // Has to come first, since openItemMenu() composes its entries from the selection.
  selectAt(plus(client, origin()), false, false);
  openItemMenu(client);
}

// Pan, rubber band, link line

void NetMapWindow::pan(Point client) {
  Point d = minus(press_, client);
  Point before = origin();
  scrollBy(d.x, 0, false);
  scrollBy(d.y, 1, false);
  // Moves the grip by the distance actually scrolled. If the pointer went 10 right but the map
  // could scroll only 4, the other 6 stay pending, and the map holds still until the pointer has
  // come back over them.
  press_ = minus(press_, minus(origin(), before));
}

void NetMapWindow::updateRubberBand(Point p) {
  Point a = bandPress_.min(p), b = bandPress_.max(p);
  Rect band(a.x, a.y, b.x + 1, b.y + 1);
  // The selection is worked out afresh on each move from the snapshot: a node is chosen when it is
  // either inside the band or in the snapshot, but not both. So the band toggles nodes, and
  // shrinking it gives them back their earlier state.
  vector<ref_ptr<MapElementDrawable>> const& snapshot = selectionSnapshot();
  vector<ref_ptr<MapElementDrawable>> chosen;
  for (ref_ptr<MapElementDrawable> const& d : nodes()) {
    // On layer 1 only devices, item type 0, can be caught by the band.
    if (layer() == 1 && static_cast<MapNodeDrawable*>(d.get())->itemType() != 0)
      continue;
    bool inside = !Rect::intersection(d->bounds(), band).isEmpty();
    bool kept = false;
    for (ref_ptr<MapElementDrawable> const& s : snapshot)
      kept = kept || s == d;
    if (inside != kept)
      chosen.push_back(d);
    if (inside != d->selected)
      invalidateItem(d, false);
  }
  replaceSelection(chosen);
  onSelectionChanged();
  Point oa = bandPress_.min(bandCurrent_), ob = bandPress_.max(bandCurrent_);
  Point o = origin();
  // Both the old and the new band are repainted, one pixel wider for the outline; bandCurrent_
  // must keep the old corner until this is done.
  invalidate(Rect(oa.x - 1 - o.x, oa.y - 1 - o.y, ob.x + 2 - o.x, ob.y + 2 - o.y));
  invalidate(Rect(a.x - 1 - o.x, a.y - 1 - o.y, b.x + 2 - o.x, b.y + 2 - o.y));
  bandCurrent_ = p;
  setRubberBand(bandPress_, p);
}

void NetMapWindow::repaintLinkLine(Point oldEnd) {
  if (!linkSource_)
    return;
  Point s = linkSource_->position();
  // One rectangle covers the source, the previous end and the present end, so a single repaint
  // erases the old line and draws the new one; the margin leaves room for what is drawn around the
  // line.
  Point a = s.min(oldEnd).min(linkEnd_), b = s.max(oldEnd).max(linkEnd_);
  int32_t grow = 2 + int32_t(scale(8));
  Point o = origin();
  invalidate(Rect(a.x - grow - o.x, a.y - grow - o.y, b.x + grow - o.x, b.y + grow - o.y));
}

void NetMapWindow::updateLinkLine(Point p) {
  Point oldEnd = linkEnd_;
  // Over a node the line snaps to that node's position and the node becomes the target; elsewhere
  // it follows the pointer and there is no target.
  MapElementDrawable* item = itemAt(p);
  if (item && item->kind() == map_kind::node) {
    linkTarget_ = static_cast<MapNodeDrawable*>(item);
    linkEnd_ = linkTarget_->position();
  } else {
    linkTarget_ = nullptr;
    linkEnd_ = p;
  }
  setLinkSource(linkSource_, linkTarget_, linkEnd_);
  repaintLinkLine(oldEnd);
}

void NetMapWindow::dependencyGesture() {
  MapNodeDrawable* source = linkSource_;
  MapNodeDrawable* target = linkTarget_;
  // A device depending on itself, or a parent it already lists, would only make the server
  // store a repeated or circular entry: nothing is sent.
  if (!source || !target || source == target || source->itemType() != 0 || target->itemType() != 0)
    return;
  if (!source->device || !target->device)
    return;
  Session* s = session();
  AMirror* devices = s ? s->getMirror<Device>() : nullptr;
  Confirmer* confirmer = s ? s->confirmer() : nullptr;
  if (!devices || !confirmer)
    return;
  // The node where the drag began is the parent; the one where it ended is the dependent device,
  // whose parentIDs grows.
  uint32_t parent = source->device->getId();
  // Two nodes can show the same device, so comparing the nodes above is not enough.
  if (parent == target->device->getId())
    return;
  for (uint32_t id : target->device->parentIDs) {
    if (id == parent)
      return;
  }
  // The parent is added to a copy, so the device in the mirror is not changed by the request.
  ref_ptr<BaseObject> copy = devices->createObject();
  devices->copyObject(copy, target->device);
  Device* device = dynamic_cast<Device*>(copy.get());
  if (!device)
    return;
  device->parentIDs.push_back(parent);
  confirmer->begin(nullptr, Confirmer::Done());
  confirmer->add(devices, ob::CMD_SETOBJ, device, 0);
  confirmer->commitAsk(canvas_);
}

// Auto-scroll

void NetMapWindow::autoScrollTest(Point client) {
  // The scroll zone starts 5 pixels inside the visible edge. The speed is the signed distance
  // beyond that border: a pointer 7 pixels past the right edge gives 12, and inside the border it
  // is 0.
  Rect inner(5, 5, visible_.x - 5, visible_.y - 5);
  speed_.x = client.x < inner.left    ? client.x - inner.left
             : client.x > inner.right ? client.x - inner.right
                                      : 0;
  speed_.y = client.y < inner.top      ? client.y - inner.top
             : client.y > inner.bottom ? client.y - inner.bottom
                                       : 0;
  // A tick already queued reads the new speed_ when it fires, so no second timer is started.
  if ((speed_.x != 0 || speed_.y != 0) && !(autoScroll_ && autoScroll_->queued()))
    startAutoScroll();
}

void NetMapWindow::startAutoScroll() {
  autoScroll_ = new Timer(autoScrollMs, [this] { autoScrollTick(); });
}

void NetMapWindow::autoScrollTick() {
  ref_ptr<NetMapWindow> hold = this;
  autoScroll_ = nullptr;
  if (loading())
    return;
  // The scroll grows with the square of the speed, keeping its sign, and the remainder is carried
  // over. Speed 20 adds 400, which is 8 pixels a tick; speed 5 adds 25, which is 1 pixel every
  // second tick.
  accumulator_[0] += std::abs(int64_t(speed_.x)) * speed_.x;
  accumulator_[1] += std::abs(int64_t(speed_.y)) * speed_.y;
  Point step{int32_t(accumulator_[0] / 50), int32_t(accumulator_[1] / 50)};
  accumulator_[0] %= 50;
  accumulator_[1] %= 50;
  if (step.x != 0 || step.y != 0) {
    if (tool_ == map_tool::select && !itemPressed()) {
      scrollByVector(step, false);
      // The pointer may be at rest and send no moves, so its last position is applied to the
      // scrolled map.
      updateRubberBand(plus(lastPointer_, origin()));
    } else if (tool_ == map_tool::select) {
      Point c = (netMap() && netMap()->locked) ? Point{} : clampGroupMove(step);
      if (c.x != 0 || c.y != 0) {
        int64_t limit = scale(maxExtent);
        Point extent = viewExtent();
        Point grown = extent;
        for (ref_ptr<MapElementDrawable> const& item : selection()) {
          if (item->kind() != map_kind::node)
            continue;
          // Widens the view to hold the moved nodes, so there is room to scroll into. It does not
          // shrink and stops at the map's limit: an extent of 800, a right edge of 790 and a move
          // of 30 give 820.
          Rect const& b = item->bounds();
          grown.x = int32_t(clamp64(int64_t(b.right) + c.x, grown.x, limit > grown.x ? limit : grown.x));
          grown.y = int32_t(clamp64(int64_t(b.bottom) + c.y, grown.y, limit > grown.y ? limit : grown.y));
        }
        if (grown != extent) {
          setViewExtent(grown);
          updateScrollBars();
        }
        Point before = origin();
        scrollByVector(step, false);
        // The nodes move by no more than the view really scrolled, which keeps them under the
        // pointer: if the scroll made 5 of 8 pixels, they move 5.
        Point made = minus(origin(), before);
        moveSelection(Point{combineMove(made.x, c.x), combineMove(made.y, c.y)});
      }
    } else if (tool_ == map_tool::link || tool_ == map_tool::dependency) {
      scrollByVector(step, false);
      if (linkSource_)
        updateLinkLine(plus(lastPointer_, origin()));
    }
  }
  // Keeps ticking until the pointer is back inside the border, where autoScrollTest() sets the
  // speed to 0.
  if (speed_.x != 0 || speed_.y != 0)
    startAutoScroll();
}

// Alignment

void NetMapWindow::alignInLine(bool snap) {
  vector<ref_ptr<MapElementDrawable>> items = selection();
  int64_t n = items.size();
  if (n == 0)
    return;
  // n items have n - 1 gaps; a single item uses 1 to avoid dividing by zero.
  int64_t k = n == 1 ? 1 : n - 1;
  int64_t dx = int64_t(p2_.x) - p1_.x, dy = int64_t(p2_.y) - p1_.y;
  if (snap) {
    double ax = dx == 0 ? 1 : std::abs(dx), ay = dy == 0 ? 1 : std::abs(dy);
    // When one side is less than half the other, the line snaps to the longer axis, otherwise to
    // 45 degrees with the shorter length. So (100, 30) becomes (100, 0) and (100, 80) becomes (80,
    // 80).
    if (ax / ay < 0.5 || ay / ax < 0.5) {
      if (std::abs(dx) < std::abs(dy))
        dx = 0;
      else
        dy = 0;
    } else {
      int64_t m = std::abs(dx) < std::abs(dy) ? std::abs(dx) : std::abs(dy);
      dx = dx < 0 ? -m : m;
      dy = dy < 0 ? -m : m;
    }
  }
  for (int64_t i = 0; i < n; ++i) {
    // Multiplying before dividing keeps the last item exactly on the end: three items over 101
    // pixels land at 0, 50 and 101.
    Point at{int32_t(clamp64(p1_.x + i * dx / k, INT32_MIN, INT32_MAX)),
             int32_t(clamp64(p1_.y + i * dy / k, INT32_MIN, INT32_MAX))};
    placeItem(items[i], at);
  }
}

void NetMapWindow::alignInArc() {
  if (p3_ == p1_ || p3_ == p2_) {
    alignInLine(false);
    return;
  }
  vector<ref_ptr<MapElementDrawable>> items = selection();
  int64_t n = items.size();
  if (n == 0)
    return;
  // Different ends make an open arc with n - 1 gaps. Equal ends make a full circle with p1_ to p3_
  // as its diameter and n gaps, the last one leading back to the start.
  bool open = p1_ != p2_;
  int64_t k = open ? n - 1 : n;
  if (k == 0)
    k = 1;
  Point c;
  double w = 2 * pi;
  if (!open) {
    c = Point{(p1_.x + p3_.x) / 2, (p1_.y + p3_.y) / 2};
  } else {
    // The centre in single precision, as the arc has always been placed.
    float x1 = float(p1_.x), y1 = float(p1_.y), x2 = float(p2_.x), y2 = float(p2_.y);
    float x3 = float(p3_.x), y3 = float(p3_.y);
    // The centre is where the perpendicular bisectors of p1-p2 and p1-p3 meet. For (0,0), (10,10)
    // and (0,10) the slopes are -1 and 0 and the centre is (5, 5). The 1e-6 values stand in for a
    // zero divisor when a chord is horizontal or the bisectors are parallel.
    float mx1 = (x1 + x2) / 2, my1 = (y1 + y2) / 2, mx2 = (x1 + x3) / 2, my2 = (y1 + y3) / 2;
    float d1 = y2 - y1, d2 = y3 - y1;
    float s1 = -(x2 - x1) / (d1 == 0 ? 1e-6f : d1);
    float s2 = -(x3 - x1) / (d2 == 0 ? 1e-6f : d2);
    float ds = s1 - s2;
    if (ds == 0)
      ds = 1e-6f;
    float cx = (s1 * mx1 - s2 * mx2 + my2 - my1) / ds;
    float cy = s1 * (cx - mx1) + my1;
    c = Point{saturate(cx), saturate(cy)};
  }
  auto angle = [&c](Point p) {
    double dx = double(p.x) - c.x, dy = double(p.y) - c.y;
    // atan covers only the right half plane; adding pi on the left gives angles from -pi/2 to
    // 3*pi/2.
    double a = std::atan(dy / (dx == 0 ? 1e-6 : dx));
    return dx < 0 ? a + pi : a;
  };
  double a1 = angle(p1_), a2 = angle(p2_), a3 = angle(p3_);
  if (open) {
    // Of the two ways round from p1_ to p2_, takes the one that passes p3_. With a1 = 0, a2 = pi/2
    // and a3 = pi, the direct sweep misses p3_, so w becomes -3*pi/2.
    if (a2 > a1) {
      w = a2 - a1;
      if (!(a1 < a3 && a3 < a2))
        w -= 2 * pi;
    } else {
      w = (a2 < a3 && a3 < a1) ? a2 - a1 : 2 * pi - (a1 - a2);
    }
  }
  double rx = double(p1_.x) - c.x, ry = double(p1_.y) - c.y;
  double r = std::sqrt(rx * rx + ry * ry);
  double a = a1;
  for (int64_t i = 0; i < n; ++i) {
    Point at;
    // The ends are set to the given points, so rounding of the centre and radius cannot shift
    // them.
    if (i == 0) {
      at = p1_;
    } else if (i == n - 1 && open) {
      at = p2_;
    } else {
      double px = double(c.x) + std::llround(std::cos(a) * r);
      double py = double(c.y) + std::llround(std::sin(a) * r);
      at = Point{int32_t(px > INT32_MAX   ? INT32_MAX
                         : px < INT32_MIN ? INT32_MIN
                                          : px),
                 int32_t(py > INT32_MAX   ? INT32_MAX
                         : py < INT32_MIN ? INT32_MIN
                                          : py)};
    }
    placeItem(items[i], at);
    a += w / k;
  }
}

// Commit

void NetMapWindow::commitSelection() {
  Session* s = session();
  Confirmer* confirmer = s ? s->confirmer() : nullptr;
  AMirror* elements = s ? s->getMirror<NetworkMapElement>() : nullptr;
  if (!confirmer || !elements)
    return;
  // Checked before begin() so that a selection of dependencies alone does not open an empty edit.
  bool any = false;
  for (ref_ptr<MapElementDrawable> const& item : selection())
    any = any || item->kind() != map_kind::dependency;
  if (!any)
    return;
  confirmer->begin(nullptr, Confirmer::Done());
  for (ref_ptr<MapElementDrawable> const& item : selection()) {
    // The elements already hold their new positions from placeItem() or moveSelection(); they go
    // out together as one edit.
    if (item->kind() != map_kind::dependency)
      confirmer->add(elements, ob::CMD_SETOBJ, item->element(), 0);
  }
  confirmer->commitAsk(canvas_);
}

// Goes by selection order, as the anchor search in onLeftDown does; both must find the same node
// or the drag would start with a jump.
MapNodeDrawable* NetMapWindow::firstSelectedNode() const {
  for (ref_ptr<MapElementDrawable> const& item : selection()) {
    if (item->kind() == map_kind::node)
      return static_cast<MapNodeDrawable*>(item.get());
  }
  return nullptr;
}
