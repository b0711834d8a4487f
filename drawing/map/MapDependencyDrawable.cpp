// Device dependencies on a map: the path search of curved arrows, geometry, drawing and hit
// tests (MapDependencyDrawable.h).
#include "drawing/map/MapDependencyDrawable.h"

#include <cmath>

#include "drawing/Cairo.h"
#include "drawing/map/MapLinkDrawable.h"
#include "drawing/map/MapStyle.h"

namespace {

ref_ptr<NetworkMapElement> dependencyElement(MapOwner* owner) {
  ref_ptr<NetworkMapElement> e = new NetworkMapElement;
  e->type = MapDependencyDrawable::elementType;
  if (NetworkMap const* m = owner->mapObject())
    e->mapID = m->getId();
  return e;
}

// The point `distance` from a toward b (a itself when they coincide).
void pointToward(double ax, double ay, double bx, double by, double distance, double& x, double& y) {
  double dx = bx - ax, dy = by - ay;
  double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) {
    x = ax;
    y = ay;
    return;
  }
  x = ax + dx / length * distance;
  y = ay + dy / length * distance;
}

// The unit normal of the direction from a to b ((0, 0) when they coincide).
void normalOf(double ax, double ay, double bx, double by, double& nx, double& ny) {
  double dx = bx - ax, dy = by - ay;
  double length = std::sqrt(dx * dx + dy * dy);
  nx = length == 0 ? 0 : -dy / length;
  ny = length == 0 ? 0 : dx / length;
}

}  // namespace

MapNodeDrawable* neighbourToward(MapNodeDrawable* from, MapNodeDrawable* to) {
  // Depth first with a stack of its own (a long chain of links cannot exhaust the call stack);
  // `from` is marked first so that no path runs back through it.
  vector<MapNodeDrawable*> marked;
  vector<MapNodeDrawable*> stack;
  auto mark = [&marked](MapNodeDrawable* n) {
    n->visited = true;
    marked.push_back(n);
  };
  mark(from);
  MapNodeDrawable* found = nullptr;
  for (MapLinkDrawable* first : from->links()) {
    MapNodeDrawable* start = first->otherEnd(from);
    if (!start || start->visited)
      continue;
    if (start == to) {
      found = start;
      break;
    }
    mark(start);
    stack.clear();
    stack.push_back(start);
    while (!stack.empty() && !found) {
      MapNodeDrawable* n = stack.back();
      stack.pop_back();
      for (MapLinkDrawable* l : n->links()) {
        MapNodeDrawable* next = l->otherEnd(n);
        if (!next || next->visited)
          continue;
        if (next == to) {
          found = start;
          break;
        }
        mark(next);
        stack.push_back(next);
      }
    }
    if (found)
      break;
  }
  // The marks are cleared on every way out: a mark left behind hid its node from every later
  // search.
  for (MapNodeDrawable* n : marked)
    n->visited = false;
  return found;
}

void appendArrowHead(cairo_t* cr, double fromX, double fromY, double atX, double atY, double size) {
  double dx = atX - fromX, dy = atY - fromY;
  double length = std::sqrt(dx * dx + dy * dy);
  double ux = length == 0 ? 0 : dx / length, uy = length == 0 ? -1 : dy / length;
  double half = double(int64_t(size) / 2);
  double bx = atX - ux * size, by = atY - uy * size;
  cairo_move_to(cr, atX + ux * size, atY + uy * size);
  cairo_line_to(cr, bx - uy * half, by + ux * half);
  cairo_line_to(cr, bx + uy * half, by - ux * half);
  cairo_close_path(cr);
}

MapDependencyDrawable::MapDependencyDrawable(MapOwner* owner, MapNodeDrawable* parent, MapNodeDrawable* child)
    : MapElementDrawable(owner, dependencyElement(owner)), parent_(parent), child_(child) {
  parent_->dependencies().push_back(this);
  if (child_ != parent_)
    child_->dependencies().push_back(this);
}

MapDependencyDrawable::~MapDependencyDrawable() {
  detach();
  setPath(line_, nullptr);
  setPath(arrow_, nullptr);
}

void MapDependencyDrawable::detach() {
  for (MapNodeDrawable* node : {parent_.get(), child_.get()}) {
    vector<MapDependencyDrawable*>& deps = node->dependencies();
    for (unsigned i = 0; i < deps.size(); ++i) {
      if (deps[i] == this) {
        deps.erase(deps.begin() + i);
        break;
      }
    }
  }
}

uint32_t MapDependencyDrawable::getFillColor() {
  return owner_->mapConfig()->mapDepColor;
}

double MapDependencyDrawable::thickness() {
  return map_style::visibleWidth(double(owner_->mapConfig()->mapDepThickness) * owner_->zoom() / 100);
}

void MapDependencyDrawable::prepare() {
  Point a = parent_->position(), b = child_->position();
  if (!ends_ || a.x != parentAt_.x || a.y != parentAt_.y || b.x != childAt_.x || b.y != childAt_.y) {
    parentAt_ = a;
    childAt_ = b;
    ends_ = true;
    dropPaths();
    setPath(line_, nullptr);
    setPath(arrow_, nullptr);
  }
  if (!outline_)
    layout();
}

void MapDependencyDrawable::layout() {
  dropPaths();
  setPath(line_, nullptr);
  setPath(arrow_, nullptr);
  double width = thickness();
  double gap = double(owner_->scale(60));
  double ax = parentAt_.x, ay = parentAt_.y, bx = childAt_.x, by = childAt_.y;
  cairo_t* cr = getScratchCairo();
  cairo_new_path(cr);
  double px, py;  // the first control point, from which the arrow points
  if (owner_->mapConfig()->mapDepStyle == 1) {
    MapNodeDrawable* p = neighbourToward(child_, parent_);
    MapNodeDrawable* q = neighbourToward(parent_, child_);
    Point P = p ? p->position() : parentAt_;
    Point Q = q ? q->position() : childAt_;
    double b2x, b2y, a2x, a2y;
    pointToward(bx, by, P.x, P.y, gap, b2x, b2y);
    pointToward(ax, ay, Q.x, Q.y, gap, a2x, a2y);
    cairo_move_to(cr, b2x, b2y);
    cairo_curve_to(cr, P.x, P.y, Q.x, Q.y, a2x, a2y);
    line_ = map_style::takePath(cr);
    // The band: the curve moved out along the normals at its ends, and back moved in.
    double d = width + 2, n1x, n1y, n2x, n2y;
    normalOf(b2x, b2y, P.x, P.y, n1x, n1y);
    normalOf(Q.x, Q.y, a2x, a2y, n2x, n2y);
    cairo_move_to(cr, b2x + n1x * d, b2y + n1y * d);
    cairo_curve_to(cr, P.x + n1x * d, P.y + n1y * d, Q.x + n2x * d, Q.y + n2y * d, a2x + n2x * d,
                   a2y + n2y * d);
    cairo_line_to(cr, a2x - n2x * d, a2y - n2y * d);
    cairo_curve_to(cr, Q.x - n2x * d, Q.y - n2y * d, P.x - n1x * d, P.y - n1y * d, b2x - n1x * d,
                   b2y - n1y * d);
    cairo_close_path(cr);
    outline_ = map_style::takePath(cr);
    px = P.x;
    py = P.y;
    appendArrowHead(cr, px, py, b2x, b2y, width * 4);
  } else {
    double a2x, a2y, b2x, b2y;
    pointToward(ax, ay, bx, by, gap, a2x, a2y);
    pointToward(bx, by, ax, ay, gap, b2x, b2y);
    cairo_move_to(cr, b2x, b2y);
    cairo_line_to(cr, a2x, a2y);
    line_ = map_style::takePath(cr);
    appendBand(cr, a2x, a2y, b2x, b2y, width + 2);
    outline_ = map_style::takePath(cr);
    px = ax;
    py = ay;
    appendArrowHead(cr, px, py, b2x, b2y, width * 4);
  }
  arrow_ = map_style::takePath(cr);
  // The bounds hold all that hitTest accepts, the band too: a curved arrow's band of
  // +-(width + 2) reaches past its stroke, and the drawer tests the bounds first, so a click beside a
  // nearly level curve missed it.
  bounds_ =
      Rect::unionOf(Rect::unionOf(map_style::strokeExtents(line_, width), map_style::fillExtents(outline_)),
                    map_style::fillExtents(arrow_));
}

void MapDependencyDrawable::paint(cairo_t* cr, double dx, double dy, uint32_t color) {
  cairo_save(cr);
  cairo_translate(cr, dx, dy);
  map_style::setSourceColor(cr, color);
  cairo_set_line_width(cr, thickness());
  if (line_) {
    cairo_new_path(cr);
    cairo_append_path(cr, line_);
    cairo_stroke(cr);
  }
  if (arrow_) {
    cairo_new_path(cr);
    cairo_append_path(cr, arrow_);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void MapDependencyDrawable::drawShadow(cairo_t* cr, Point origin) {
  double half = owner_->scale(map_style::shadowOffset) / 2.0;
  paint(cr, half - origin.x, half - origin.y, map_style::shadowColor);
}

void MapDependencyDrawable::draw(cairo_t* cr, Point origin, bool selected) {
  uint32_t color = getFillColor();
  paint(cr, -origin.x, -origin.y, selected ? map_style::lighten(color) : color);
}

bool MapDependencyDrawable::hitTest(Point p) {
  if (!outline_)
    return false;
  return map_style::pathsHold(p.x, p.y, outline_, arrow_);
}
