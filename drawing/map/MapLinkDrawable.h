// MapLinkDrawable: a link between two nodes of a network map, a line (solid, dashed, dotted or a
// zigzag) in the colour of its usage, with its label in a box at its middle. It takes its end
// nodes from the owner's node index and rebuilds its paths when either moves. GUI thread only.
#pragma once

#include "drawing/map/MapElementDrawable.h"
#include "drawing/map/MapNodeDrawable.h"

namespace link_style {
inline constexpr uint32_t solid = 0;
inline constexpr uint32_t dashed = 1;
inline constexpr uint32_t dotted = 2;
inline constexpr uint32_t zigzag = 3;
}  // namespace link_style

class MapLinkDrawable final : public MapElementDrawable {
 public:
  MapLinkDrawable(MapOwner* owner, NetworkMapElement* element);

  ref_ptr<ScaledFont> getFont() override;
  // The label box's colour.
  uint32_t getFillColor() override;
  uint32_t getImageId() override;
  uint32_t getScale() override;
  void layout() override;
  void prepare() override;
  void drawShadow(cairo_t* cr, Point origin) override;
  void draw(cairo_t* cr, Point origin, bool selected) override;
  bool hitTest(Point p) override;
  int kind() const override { return map_kind::link; }

  // The base colour mixed toward the full colour by the usage.
  uint32_t lineColor();
  // The width at the current zoom and the style (0 without a link type).
  double thickness();
  uint32_t style();

  // Looks the end nodes up in the owner's index when not held yet, and joins their link lists.
  void findNodes();
  // The node goes from the map: the link lets go of it (and has no geometry until it is back).
  void dropNode(MapNodeDrawable* node);
  MapNodeDrawable* fromNode() const { return from_; }
  MapNodeDrawable* toNode() const { return to_; }
  // The other end of the link, or null.
  MapNodeDrawable* otherEnd(MapNodeDrawable* node) const {
    return node == from_ ? to_ : node == to_ ? from_ : nullptr;
  }
  Point start() const { return start_; }
  Point end() const { return end_; }
  Point middle() const {
    return Point{int32_t((int64_t(start_.x) + end_.x) / 2), int32_t((int64_t(start_.y) + end_.y) / 2)};
  }

  ref_ptr<Link> link;
  uint32_t linkTypeId = none;
  ref_ptr<LinkType> linkType;

 private:
  ~MapLinkDrawable() override;

  void detach(MapNodeDrawable* node);
  // The line (stroked, or the zigzag filled) from start to end moved by (dx, dy).
  void drawLine(cairo_t* cr, double dx, double dy, uint32_t color);

  ref_ptr<MapNodeDrawable> from_;
  ref_ptr<MapNodeDrawable> to_;
  Point start_;
  Point end_;
  bool ends_ = false;
};

// The zigzag polygon of a link from (0, 0) to (dx, dy) drawn at this width, in the context's
// current path moved by (x0, y0).
void appendZigzag(cairo_t* cr, double x0, double y0, double dx, double dy, double width);
// The dash pattern of a link style at a line width: its count (0 for a plain line) and lengths.
unsigned linkDashes(uint32_t style, double width, double dashes[2]);
// The quadrilateral of this width around the segment, in the context's current path.
void appendBand(cairo_t* cr, double x1, double y1, double x2, double y2, double width);
