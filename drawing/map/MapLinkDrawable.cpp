// Map links: resolution, geometry (band, zigzag, label box), drawing and hit tests
// (MapLinkDrawable.h).
#include "drawing/map/MapLinkDrawable.h"

#include <cmath>

#include "drawing/Cairo.h"
#include "drawing/map/MapStyle.h"

using map_style::pick;

namespace {

// Without a map object the settings come from a default-constructed NetworkMap. It is static
// because callers keep the returned reference after the call.
NetworkMap const& linkMapOrDefaults(MapOwner* owner) {
  static NetworkMap const defaults;
  NetworkMap const* m = owner->mapObject();
  return m ? *m : defaults;
}

}  // namespace

// Steps half the width to either side of both ends along the segment's normal. From (0, 0) to (3,
// 4) at width 10 the length is 5 and the normal (-4, 3), so the first corner is (-4, 3) and the
// last (4, -3).
void appendBand(cairo_t* cr, double x1, double y1, double x2, double y2, double width) {
  double dx = x2 - x1, dy = y2 - y1;
  double half = width / 2;
  if (dx == 0 && dy == 0) {
    // A link whose ends coincide still has a band to click: a square of the band's width.
    cairo_rectangle(cr, x1 - half, y1 - half, width, width);
    return;
  }
  // Only the normal tilts for a horizontal segment; the corners still start from the given ends.
  // With dx 10 and width 10 the normal is about (-0.5, 4.98) instead of (0, 5).
  if (dy == 0)
    dy = 1;
  double length = std::sqrt(dx * dx + dy * dy);
  // Squares of tiny differences can underflow to zero, and the length is a divisor below.
  if (length == 0)
    length = 0.1;
  double nx = -dy / length * half, ny = dx / length * half;
  cairo_move_to(cr, x1 + nx, y1 + ny);
  cairo_line_to(cr, x2 + nx, y2 + ny);
  cairo_line_to(cr, x2 - nx, y2 - ny);
  cairo_line_to(cr, x1 - nx, y1 - ny);
  cairo_close_path(cr);
}

// Solid and zigzag links get 0 and leave the array untouched, so the lengths may be read only up
// to the returned count.
unsigned linkDashes(uint32_t style, double width, double dashes[2]) {
  if (style == link_style::dashed) {
    dashes[0] = 4 * width;
    // Cairo uses a single length for both dash and gap: width 2 gives 8 on, 8 off.
    return 1;
  }
  if (style == link_style::dotted) {
    // Dots through the round caps of the drawing contexts.
    dashes[0] = 0.01;
    dashes[1] = 2 * width;
    return 2;
  }
  return 0;
}

// The outline is laid out along the x axis for a link of this length, then each corner is turned
// by the link's angle and moved to (x0, y0).
void appendZigzag(cairo_t* cr, double x0, double y0, double dx, double dy, double width) {
  double length = std::sqrt(dx * dx + dy * dy);
  double f = 2 * width;
  double angle = std::atan(dy / (dx == 0 ? 1e-6 : dx));
  if (dx < 0)
    angle += M_PI;
  // Points 1 and 2 lead to the far end, points 4 and 5 lead back, and f sets them apart. Length
  // 100 and width 2 (f = 4) give (53, 6), (31, -14), (100, 0), (47, -6), (69, 14).
  double const points[6][2] = {
      {0, 0},      {0.65 * length - 3 * f, 0.1 * length - f},  {0.35 * length - f, -0.1 * length - f},
      {length, 0}, {0.35 * length + 3 * f, -0.1 * length + f}, {0.65 * length + f, 0.1 * length + f},
  };
  for (unsigned i = 0; i < 6; ++i) {
    double r = std::hypot(points[i][0], points[i][1]);
    double a = std::atan2(points[i][1], points[i][0]) + angle;
    double x = x0 + r * std::cos(a), y = y0 + r * std::sin(a);
    if (i == 0)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

MapLinkDrawable::MapLinkDrawable(MapOwner* owner, NetworkMapElement* element)
    : MapElementDrawable(owner, element) {}

// The nodes list their links by plain pointer, so the link must leave both lists before it goes.
// For a link from a node to itself the second call finds nothing.
MapLinkDrawable::~MapLinkDrawable() {
  detach(from_);
  detach(to_);
}

// Stops at the first match: findNodes lists a link at most once per node, and the erase shifts the
// entries the loop would go on to read.
void MapLinkDrawable::detach(MapNodeDrawable* node) {
  if (!node)
    return;
  vector<MapLinkDrawable*>& links = node->links();
  for (unsigned i = 0; i < links.size(); ++i) {
    if (links[i] == this) {
      links.erase(links.begin() + i);
      break;
    }
  }
}

// An end already held is skipped, so repeated calls do not list the link twice. An end that is not
// found stays null and is looked up again on the next call.
void MapLinkDrawable::findNodes() {
  if (!from_ && element_->linkFrom != none) {
    from_ = owner_->nodeOfElement(element_->linkFrom);
    if (from_)
      from_->links().push_back(this);
  }
  if (!to_ && element_->linkTo != none) {
    to_ = owner_->nodeOfElement(element_->linkTo);
    // A link from a node to itself is listed there once.
    if (to_ && to_ != from_)
      to_->links().push_back(this);
  }
}

void MapLinkDrawable::dropNode(MapNodeDrawable* node) {
  if (!node)
    return;
  // Keeps the link alive to the end of the function, whatever is released on the way.
  ref_ptr<MapLinkDrawable> hold = this;
  if (from_ == node || to_ == node)
    detach(node);
  if (from_ == node)
    from_ = nullptr;
  if (to_ == node)
    to_ = nullptr;
  // Forces the next prepare with both ends present to take the positions afresh, even if the node
  // comes back at its old place.
  ends_ = false;
  dropPaths();
  bounds_ = Rect();
}

// The element's own font wins, then the map's link font, then the configuration's.
ref_ptr<ScaledFont> MapLinkDrawable::getFont() {
  NetworkMapElement const& e = *element_;
  NetworkMap const& m = linkMapOrDefaults(owner_);
  return fontAtZoom(owner_, e.itemUseFont   ? e.itemFont
                            : m.useLinkFont ? m.linkFont
                                            : owner_->mapConfig()->mapLinkFont);
}

// A link has no label colour field of its own: the element's partial-down colour serves as its
// override.
uint32_t MapLinkDrawable::getFillColor() {
  NetworkMapElement const& e = *element_;
  NetworkMap const& m = linkMapOrDefaults(owner_);
  return pick(e.itemUseDownPartialColor, e.itemDownPartialColor, m.useLinkLabelColor, m.linkLabelColor,
              owner_->mapConfig()->mapLinkLabelColor);
}

// On a link element the up colour overrides the base end of the mix and the complete-down colour
// the full end.
uint32_t MapLinkDrawable::lineColor() {
  NetworkMapElement const& e = *element_;
  NetworkMap const& m = linkMapOrDefaults(owner_);
  ConfigFields const& c = *owner_->mapConfig();
  uint32_t base = pick(e.itemUseUpColor, e.itemUpColor, m.useLinkColor, m.linkColor, c.mapLinkColor);
  uint32_t full = pick(e.itemUseDownCompleteColor, e.itemDownCompleteColor, m.useLinkFullColor,
                       m.linkFullColor, c.mapLinkFullColor);
  return map_style::mix(base, full, e.linkUsage);
}

uint32_t MapLinkDrawable::getImageId() {
  return element_->itemUseImage ? element_->itemImage : none;
}

uint32_t MapLinkDrawable::getScale() {
  uint64_t percent = element_->itemUseImageScale ? element_->itemImageScale : 100;
  // The product is taken in 64 bits and capped, so a large percentage cannot wrap. An image at 150
  // with zoom 200 gives 300.
  uint64_t scaled = percent * owner_->zoom() / 100;
  return uint32_t(scaled > 0xFFFFFFFFu ? 0xFFFFFFFFu : scaled);
}

// The element's own width goes first, then the link type's, then 4; width 4 at zoom 150 is 6
// before visibleWidth.
double MapLinkDrawable::thickness() {
  uint32_t width = element_->linkUseWidth ? element_->linkWidth : linkType ? linkType->thickness : 4;
  return map_style::visibleWidth(double(width) * owner_->zoom() / 100);
}

uint32_t MapLinkDrawable::style() {
  return linkType ? linkType->style : link_style::solid;
}

void MapLinkDrawable::prepare() {
  findNodes();
  if (!from_ || !to_) {
    dropPaths();
    bounds_ = Rect();
    return;
  }
  Point a = from_->position(), b = to_->position();
  // Paths are dropped only when an end has moved or no ends were recorded; start_ and end_ must be
  // updated together with them, since layout reads both.
  if (!ends_ || a.x != start_.x || a.y != start_.y || b.x != end_.x || b.y != end_.y) {
    start_ = a;
    end_ = b;
    ends_ = true;
    dropPaths();
  }
  prepareLabel();
}

void MapLinkDrawable::layout() {
  dropPaths();
  if (!from_ || !to_ || !ends_) {
    bounds_ = secondBounds_ = Rect();
    return;
  }
  // All paths are built around the link's middle, which keeps the label box centred on (0, 0);
  // drawing and hit tests have to apply the same shift.
  Point m = middle();
  double x1 = double(start_.x) - m.x, y1 = double(start_.y) - m.y;
  double x2 = double(end_.x) - m.x, y2 = double(end_.y) - m.y;
  double width = thickness();
  cairo_t* cr = getScratchCairo();
  cairo_new_path(cr);
  if (!text_.empty()) {
    Point box = boxSize(0);
    appendRoundedBox(cr, 0, 0, box.x / 2 + 2, box.y / 2 + 2, 2);
    second_ = map_style::takePath(cr);
    secondBounds_ = map_style::fillExtents(second_);
  } else {
    secondBounds_ = Rect();
  }
  // The band is 6 wider than the line, 3 on either side, so a thin link is still easy to hit.
  // Dashes do not matter here: gaps belong to the band too.
  if (style() == link_style::zigzag)
    appendZigzag(cr, x1, y1, x2 - x1, y2 - y1, width);
  else
    appendBand(cr, x1, y1, x2, y2, width + 6);
  // The label box joins the outline, so bounds and hit tests cover it as well as the line.
  if (second_)
    cairo_append_path(cr, second_);
  outline_ = map_style::takePath(cr);
  bounds_ = map_style::fillExtents(outline_);
  // Only bounds_ is moved to map coordinates; the paths and secondBounds_ stay relative to the
  // middle.
  bounds_.offset(m.x, m.y);
}

void MapLinkDrawable::drawLine(cairo_t* cr, double dx, double dy, uint32_t color) {
  double width = thickness();
  map_style::setSourceColor(cr, color);
  cairo_set_line_width(cr, width);
  uint32_t s = style();
  double dashes[2];
  if (unsigned count = linkDashes(s, width, dashes))
    cairo_set_dash(cr, dashes, int(count), 0);
  cairo_new_path(cr);
  if (s == link_style::zigzag) {
    appendZigzag(cr, start_.x + dx, start_.y + dy, double(end_.x) - start_.x, double(end_.y) - start_.y,
                 width);
    cairo_fill(cr);
  } else {
    cairo_move_to(cr, start_.x + dx, start_.y + dy);
    cairo_line_to(cr, end_.x + dx, end_.y + dy);
    cairo_stroke(cr);
  }
  // Dashes would otherwise stay set for whatever the caller strokes next.
  cairo_set_dash(cr, nullptr, 0, 0);
}

void MapLinkDrawable::drawShadow(cairo_t* cr, Point origin) {
  if (!outline_)
    return;
  // The link's shadow is shifted by half the distance a node's shadow is; dividing by 2.0 keeps
  // the half unit of an odd offset.
  double half = owner_->scale(map_style::shadowOffset) / 2.0;
  cairo_save(cr);
  drawLine(cr, half - origin.x, half - origin.y, map_style::shadowColor);
  if (second_) {
    Point m = middle();
    // The box path is relative to the middle, hence the translation. The fill uses the shadow
    // colour that drawLine left as the source.
    cairo_translate(cr, m.x - origin.x + half, m.y - origin.y + half);
    cairo_new_path(cr);
    cairo_append_path(cr, second_);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void MapLinkDrawable::draw(cairo_t* cr, Point origin, bool selected) {
  if (!outline_)
    return;
  uint32_t color = lineColor();
  if (selected)
    color = map_style::lighten(color);
  cairo_save(cr);
  drawLine(cr, -origin.x, -origin.y, color);
  cairo_restore(cr);
  if (second_ && !text_.empty()) {
    Point m = middle();
    drawBox(cr, Point{m.x - origin.x, m.y - origin.y}, second_, secondBounds_.height(), getFillColor(),
            selected, 0);
  }
}

bool MapLinkDrawable::hitTest(Point p) {
  if (!outline_)
    return false;
  // With ends (0, 0) and (100, 40) the middle is (50, 20), so a click at (60, 20) is tested as
  // (10, 0).
  Point m = middle();
  return map_style::pathsHold(double(p.x) - m.x, double(p.y) - m.y, outline_);
}
