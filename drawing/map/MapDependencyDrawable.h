// MapDependencyDrawable: the arrow from a parent device's node to a dependent device's node,
// straight or curved along the links between them. Dependencies are no map elements: the
// drawable makes its own element of type 2 that exists only on the client. GUI thread only.
#pragma once

#include "drawing/map/MapElementDrawable.h"
#include "drawing/map/MapNodeDrawable.h"

class MapDependencyDrawable final : public MapElementDrawable {
 public:
  static constexpr uint32_t elementType = 2;

  // Joins both nodes' dependency lists.
  MapDependencyDrawable(MapOwner* owner, MapNodeDrawable* parent, MapNodeDrawable* child);

  uint32_t getFillColor() override;
  uint32_t getScale() override { return 100; }
  void layout() override;
  void prepare() override;
  void drawShadow(cairo_t* cr, Point origin) override;
  void draw(cairo_t* cr, Point origin, bool selected) override;
  bool hitTest(Point p) override;
  int kind() const override { return map_kind::dependency; }

  double thickness();
  // Leaves both nodes' dependency lists (the owner then drops it).
  void detach();

  MapNodeDrawable* parent() const { return parent_; }
  MapNodeDrawable* child() const { return child_; }
  cairo_path_t const* line() const { return line_; }
  cairo_path_t const* arrow() const { return arrow_; }

 private:
  ~MapDependencyDrawable() override;

  void paint(cairo_t* cr, double dx, double dy, uint32_t color);

  ref_ptr<MapNodeDrawable> parent_;
  ref_ptr<MapNodeDrawable> child_;
  Point parentAt_;
  Point childAt_;
  bool ends_ = false;
  cairo_path_t* line_ = nullptr;
  cairo_path_t* arrow_ = nullptr;
};

// The node among `from`'s link neighbours from which `to` can be reached over links, or null.
// Marks visited nodes while it searches and clears every mark before it returns.
MapNodeDrawable* neighbourToward(MapNodeDrawable* from, MapNodeDrawable* to);
// A filled arrow head whose tip lies `size` past `at` on the line from `from`, its base
// (size / 2, halved in integers) on each side of the line `size` before `at`.
void appendArrowHead(cairo_t* cr, double fromX, double fromY, double atX, double atY, double size);
