// Map nodes: resolution of their looks, the eight outlines, drawing and hit tests
// (MapNodeDrawable.h).
#include "drawing/map/MapNodeDrawable.h"

#include <cmath>

#include "drawing/Cairo.h"
#include "drawing/FontManager.h"
#include "drawing/map/MapStyle.h"

using map_style::pick;

namespace {

// The map's settings, or the type's defaults (every "use" flag off) before the map is found.
NetworkMap const& mapOrDefaults(MapOwner* owner) {
  static NetworkMap const defaults;
  NetworkMap const* m = owner->mapObject();
  return m ? *m : defaults;
}

}  // namespace

MapNodeDrawable::MapNodeDrawable(MapOwner* owner, NetworkMapElement* element)
    : MapElementDrawable(owner, element) {
  position_ = elementPosition();
}

MapNodeDrawable::~MapNodeDrawable() = default;

// Coordinates are read as unsigned and capped before scaling: 0xFFFFFFFF becomes maxCoordinate,
// then takes the zoom like any other value.
Point MapNodeDrawable::elementPosition() const {
  auto at = [this](uint32_t v) {
    int64_t c = v > maxCoordinate ? maxCoordinate : v;
    return int32_t(owner_->scale(c));
  };
  return Point{at(element_->itemX), at(element_->itemY)};
}

// The element's own shape wins, then the map's for this item type, then the configuration's. An
// unknown type gets 0, the rounded box.
uint32_t MapNodeDrawable::getShape() {
  NetworkMapElement const& e = *element_;
  if (e.itemUseShape)
    return e.itemShape;
  NetworkMap const& m = mapOrDefaults(owner_);
  ConfigFields const& c = *owner_->mapConfig();
  switch (e.itemType) {
    case item_type::device:
      return m.useDeviceShape ? m.deviceShape : c.mapDeviceShape;
    case item_type::network:
      return m.useNetworkShape ? m.networkShape : c.mapNetworkShape;
    case item_type::submap:
      return m.useSubmapShape ? m.submapShape : c.mapSubmapShape;
    case item_type::staticItem:
      return m.useStaticShape ? m.staticShape : c.mapStaticShape;
    default:
      return 0;
  }
}

// Same order as for the shape, but an unknown type without a font of its own yields null, so
// callers must allow for that.
ref_ptr<ScaledFont> MapNodeDrawable::getFont() {
  NetworkMapElement const& e = *element_;
  NetworkMap const& m = mapOrDefaults(owner_);
  ConfigFields const& c = *owner_->mapConfig();
  vector<uint8_t> record;
  if (e.itemUseFont) {
    record = e.itemFont;
  } else {
    switch (e.itemType) {
      case item_type::device:
        record = m.useDeviceFont ? m.deviceFont : c.mapDeviceFont;
        break;
      case item_type::network:
        record = m.useNetworkFont ? m.networkFont : c.mapNetworkFont;
        break;
      case item_type::submap:
        record = m.useSubmapFont ? m.submapFont : c.mapSubmapFont;
        break;
      case item_type::staticItem:
        record = m.useStaticFont ? m.staticFont : c.mapStaticFont;
        break;
      default:
        return nullptr;
    }
  }
  return fontAtZoom(owner_, record);
}

// Each pick is given the element's override, the map's colour and the configuration's, in that
// order. The result is none for an unknown type or status, and for a device or submap item whose
// object is not set.
uint32_t MapNodeDrawable::getFillColor() {
  NetworkMapElement const& e = *element_;
  NetworkMap const& m = mapOrDefaults(owner_);
  ConfigFields const& c = *owner_->mapConfig();
  switch (e.itemType) {
    case item_type::device: {
      if (!device)
        return none;
      switch (device->status) {
        case 0:
          return pick(e.itemUseUnknownColor, e.itemUnknownColor, m.useUnknownColor, m.unknownColor,
                      c.mapUnknownColor);
        case 1:
          return pick(e.itemUseUpColor, e.itemUpColor, m.useUpColor, m.upColor, c.mapUpColor);
        case 2:
          return pick(e.itemUseDownPartialColor, e.itemDownPartialColor, m.useDownPartialColor,
                      m.downPartialColor, c.mapDownPartialColor);
        case 3:
          return pick(e.itemUseDownCompleteColor, e.itemDownCompleteColor, m.useDownCompleteColor,
                      m.downCompleteColor, c.mapDownCompleteColor);
        case 4:
          return pick(e.itemUseAckedColor, e.itemAckedColor, m.useAckedColor, m.ackedColor, c.mapAckedColor);
        default:
          return none;
      }
    }
    case item_type::network:
      return pick(e.itemUseUpColor, e.itemUpColor, m.useNetworkColor, m.networkColor, c.mapNetworkColor);
    case item_type::submap: {
      if (!submap)
        return none;
      // Submaps share the element's override fields with devices, but have their own map and
      // configuration colours. Status 0 falls back to the general submap colour, not to an unknown
      // colour.
      switch (submap->status) {
        case 0:
          return pick(e.itemUseUnknownColor, e.itemUnknownColor, m.useSubmapColor, m.submapColor,
                      c.mapSubmapColor);
        case 1:
          return pick(e.itemUseUpColor, e.itemUpColor, m.useSubmapUpColor, m.submapUpColor,
                      c.mapSubmapUpColor);
        case 2:
          return pick(e.itemUseDownPartialColor, e.itemDownPartialColor, m.useSubmapDownPartialColor,
                      m.submapDownPartialColor, c.mapSubmapDownPartialColor);
        case 3:
          return pick(e.itemUseDownCompleteColor, e.itemDownCompleteColor, m.useSubmapDownCompleteColor,
                      m.submapDownCompleteColor, c.mapSubmapDownCompleteColor);
        case 4:
          return pick(e.itemUseAckedColor, e.itemAckedColor, m.useSubmapAckedColor, m.submapAckedColor,
                      c.mapSubmapAckedColor);
        default:
          return none;
      }
    }
    // Static items have no status; as with networks, the element's up colour is their override.
    case item_type::staticItem:
      return pick(e.itemUseUpColor, e.itemUpColor, m.useStaticColor, m.staticColor, c.mapStaticColor);
    default:
      return none;
  }
}

// An image chosen on the element hides the device type's, even when the chosen value is none. Only
// devices have a type to fall back on.
uint32_t MapNodeDrawable::getImageId() {
  if (element_->itemUseImage)
    return element_->itemImage;
  if (element_->itemType == item_type::device)
    return deviceType ? deviceType->imageID : none;
  return none;
}

uint32_t MapNodeDrawable::getScale() {
  uint64_t percent = 100;
  if (element_->itemUseImageScale)
    percent = element_->itemImageScale;
  else if (element_->itemType == item_type::device && deviceType)
    percent = deviceType->imageScale;
  // Multiplied in 64 bits and capped at the largest 32-bit value rather than wrapping: 400 percent
  // at zoom 50 gives 200.
  uint64_t scaled = percent * owner_->zoom() / 100;
  return uint32_t(scaled > 0xFFFFFFFFu ? 0xFFFFFFFFu : scaled);
}

// Draws four quarter arcs from the top left corner on; cairo_arc joins each to the last with a
// line, which makes the straight sides. The half sizes include the radius: hw 20, hh 10, r 5 puts
// the first arc's centre at (-15, -5) from the middle.
void appendRoundedBox(cairo_t* cr, double cx, double cy, double hw, double hh, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx - hw + r, cy - hh + r, r, M_PI, 1.5 * M_PI);
  cairo_arc(cr, cx + hw - r, cy - hh + r, r, 1.5 * M_PI, 2 * M_PI);
  cairo_arc(cr, cx + hw - r, cy + hh - r, r, 0, 0.5 * M_PI);
  cairo_arc(cr, cx - hw + r, cy + hh - r, r, 0.5 * M_PI, M_PI);
  cairo_close_path(cr);
}

namespace {

// Takes x and y alternately and needs at least one pair, since the first is read unchecked.
void polygon(cairo_t* cr, std::initializer_list<double> xy) {
  auto it = xy.begin();
  cairo_move_to(cr, it[0], it[1]);
  for (unsigned i = 2; i + 1 < xy.size(); i += 2)
    cairo_line_to(cr, it[i], it[i + 1]);
  cairo_close_path(cr);
}

}  // namespace

// Appends the outline around (0, 0) for a content box of w by h. An unknown shape returns false
// and leaves the path as it was.
bool appendNodeShape(cairo_t* cr, MapOwner* owner, uint32_t shape, int32_t w, int32_t h) {
  auto s = [owner](int64_t v) { return owner->scale(v); };
  // Integer arithmetic as the outlines were defined: halves truncate toward zero.
  int64_t W = w, H = h;
  switch (shape) {
    case 0:
      appendRoundedBox(cr, 0, 0, double(W / 2 + s(7)), double(H / 2 + s(5)), double(s(5)));
      return true;
    case 1: {
      // A diamond whose half diagonals are the full box sides plus a margin. The box corner (W/2,
      // H/2) would lie just on the edge without the margin, so the content fits.
      double dx = double(W + s(8)), dy = double(H + s(8));
      polygon(cr, {-dx, 0, 0, -dy, dx, 0, 0, dy});
      return true;
    }
    case 2: {
      // Multiplying before dividing matters in integers: a longer side of 30 gives 150 / 8 = 18,
      // while 5 / 8 alone would be 0.
      int64_t r = (W > H ? W : H) * 5 / 8;
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0, 0, double(r), 0, 2 * M_PI);
      cairo_close_path(cr);
      return true;
    }
    case 3: {
      double a = double(W / 2), c = double(H / 2);
      // A flat box would otherwise divide by zero in the ratio.
      if (c == 0)
        c = 0.1;
      // Brings the half sizes to a ratio of 2.5 by enlarging the smaller one, never by shrinking.
      // A 40 by 40 box goes from a = 20 to 50; a 200 by 40 box goes from c = 20 to 40.
      if (a / c < 2.5)
        a = 2.5 * c;
      else if (a / c > 2.5)
        c = a / 2.5;
      double r = a / 1.45;
      cairo_new_sub_path(cr);
      // Six arcs run clockwise on screen: left end, two along the top, right end, two along the
      // bottom. Their order matters, because cairo_arc links each start to the previous end with a
      // line.
      cairo_arc(cr, -a - c / 2, 0, c, M_PI / 3, 5 * M_PI / 3);
      cairo_arc(cr, -a / 2, 0.3 * c, r, 5 * M_PI / 4, 7 * M_PI / 4);
      cairo_arc(cr, a / 2, 0.3 * c, r, 5 * M_PI / 4, 7 * M_PI / 4);
      cairo_arc(cr, a + c / 2, 0, c, 4 * M_PI / 3, 8 * M_PI / 3);
      cairo_arc(cr, a / 2, -0.3 * c, r, M_PI / 4, 3 * M_PI / 4);
      cairo_arc(cr, -a / 2, -0.3 * c, r, M_PI / 4, 3 * M_PI / 4);
      cairo_close_path(cr);
      return true;
    }
    case 4: {
      // A hexagon with its tips left and right, half of d beyond the corners. If scaling leaves
      // values unchanged, W 40 gives d = 24 and tips at -36 and 36.
      int64_t d = s(4) + W / 2, e = s(8);
      polygon(cr, {double(-d / 2 - d), 0, double(-d), double(-H / 2 - e), double(d), double(-H / 2 - e),
                   double(d + d / 2), 0, double(d), double(H / 2 + e), double(-d), double(H / 2 + e)});
      return true;
    }
    case 5: {
      // The same hexagon turned a quarter, with tips at top and bottom, so here d comes from the
      // height.
      int64_t d = s(4) + H / 2, e = s(8);
      polygon(cr, {double(-W / 2 - e), double(-d), 0, double(-d / 2 - d), double(W / 2 + e), double(-d),
                   double(W / 2 + e), double(d), 0, double(d + d / 2), double(-W / 2 - e), double(d)});
      return true;
    }
    case 6:
    case 7: {
      // Shape 6 is a triangle pointing up and shape 7 its mirror image. Unscaled, W 40 and H 20
      // give g = 30 and k of about 21.4: shape 6 has its base at y 20 from -41.4 to 41.4 and its
      // tip at y -50.
      int64_t g = H + s(10);
      double k = double(g) / 1.4;
      if (shape == 6) {
        int64_t m = g / 2 + s(5);
        polygon(cr,
                {double(-W / 2) - k, double(m), 0, double(s(5) - g / 2 - W), double(W / 2) + k, double(m)});
      } else {
        int64_t m = -s(5) - g / 2;
        polygon(cr,
                {double(-W / 2) - k, double(m), 0, double(W + g / 2 - s(5)), double(W / 2) + k, double(m)});
      }
      return true;
    }
    default:
      return false;
  }
}

void MapNodeDrawable::layout() {
  dropPaths();
  // The same scaled 10 goes to drawBox in draw; change both together so that the outline and its
  // content agree.
  Point box = boxSize(owner_->scale(10));
  cairo_t* cr = getScratchCairo();
  cairo_new_path(cr);
  if (!appendNodeShape(cr, owner_, getShape(), box.x, box.y)) {
    bounds_ = secondBounds_ = Rect();
    return;
  }
  outline_ = map_style::takePath(cr);
  // These extents stay relative to the node's centre, so prepare can derive bounds_ again without
  // a new outline.
  secondBounds_ = map_style::fillExtents(outline_);
  bounds_ = secondBounds_;
  bounds_.offset(position_.x, position_.y);
}

void MapNodeDrawable::prepare() {
  prepareLabel();
  // The outline does not depend on the position, so a moved node needs only its bounds shifted.
  // Starting from secondBounds_ each time keeps the shifts from adding up.
  if (outline_) {
    bounds_ = secondBounds_;
    bounds_.offset(position_.x, position_.y);
  }
}

void MapNodeDrawable::drawShadow(cairo_t* cr, Point origin) {
  if (!outline_)
    return;
  // The offset is scaled, so the shadow keeps its proportion to the node at other zooms.
  int64_t shift = owner_->scale(map_style::shadowOffset);
  cairo_save(cr);
  cairo_translate(cr, double(position_.x - origin.x + shift), double(position_.y - origin.y + shift));
  map_style::setSourceColor(cr, map_style::shadowColor);
  cairo_new_path(cr);
  cairo_append_path(cr, outline_);
  cairo_fill(cr);
  cairo_restore(cr);
}

void MapNodeDrawable::draw(cairo_t* cr, Point origin, bool selected) {
  // The height may come from bounds_, since moving a rectangle does not change its size.
  drawBox(cr, Point{position_.x - origin.x, position_.y - origin.y}, outline_, bounds_.height(),
          getFillColor(), selected, owner_->scale(10));
}

bool MapNodeDrawable::hitTest(Point p) {
  if (!outline_)
    return false;
  // The point is taken relative to the node's centre, where the outline was built.
  return map_style::pathsHold(double(p.x) - position_.x, double(p.y) - position_.y, outline_);
}
