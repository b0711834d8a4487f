// MapNodeDrawable: an item of a network map (device, network, submap or static item) drawn as a
// box of its label over its picture inside one of eight outlines, in the colour of its state.
// It knows the links and dependencies attached to it, and for a device the device, its type and
// its parent ids. GUI thread only.
#pragma once

#include "common/types/Device.h"
#include "drawing/map/MapElementDrawable.h"
#include "runtime/Vector.h"

class MapLinkDrawable;
class MapDependencyDrawable;

namespace item_type {
inline constexpr uint32_t device = 0;
inline constexpr uint32_t network = 1;
inline constexpr uint32_t submap = 2;
inline constexpr uint32_t staticItem = 3;
}  // namespace item_type

class MapNodeDrawable final : public MapElementDrawable {
 public:
  // Map coordinates beyond this are drawn at it: the server's 32-bit values would otherwise
  // leave cairo's coordinate range at the larger zooms.
  static constexpr int64_t maxCoordinate = 1 << 20;

  MapNodeDrawable(MapOwner* owner, NetworkMapElement* element);

  uint32_t getShape() override;
  ref_ptr<ScaledFont> getFont() override;
  uint32_t getFillColor() override;
  uint32_t getImageId() override;
  uint32_t getScale() override;
  void layout() override;
  void prepare() override;
  void drawShadow(cairo_t* cr, Point origin) override;
  void draw(cairo_t* cr, Point origin, bool selected) override;
  bool hitTest(Point p) override;
  int kind() const override { return map_kind::node; }

  // The element's position at the current zoom.
  Point elementPosition() const;
  // The position from the element again (after a reset or a zoom).
  void placeFromElement() { position_ = elementPosition(); }
  Point position() const { return position_; }
  // The window moves nodes while it drags them.
  void setPosition(Point p) { position_ = p; }
  uint32_t itemType() const { return element_->itemType; }

  vector<MapLinkDrawable*>& links() { return links_; }
  vector<MapDependencyDrawable*>& dependencies() { return dependencies_; }
  bool visited = false;
  uint32_t deviceTypeId = none;
  vector<uint32_t> parentIds;
  uint32_t missingParents = 0;
  ref_ptr<Device> device;
  ref_ptr<DeviceType> deviceType;
  ref_ptr<NetworkMap> submap;

 private:
  ~MapNodeDrawable() override;

  Point position_;
  // Both hold plain pointers: a link or dependency takes itself out when it goes.
  vector<MapLinkDrawable*> links_;
  vector<MapDependencyDrawable*> dependencies_;
};

// The outline of a node shape (0 to 7) around (0, 0) for a box of w by h at the owner's zoom,
// in the context's current path; false, nothing added, for another shape number.
[[nodiscard]] bool appendNodeShape(cairo_t* cr, MapOwner* owner, uint32_t shape, int32_t w, int32_t h);
// A rounded rectangle of these half sizes and corner radius around (cx, cy), from the top-left
// corner (also the label box of links).
void appendRoundedBox(cairo_t* cr, double cx, double cy, double halfWidth, double halfHeight, double radius);
