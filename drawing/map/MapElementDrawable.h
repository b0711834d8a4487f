// MapElementDrawable: the base of the three kinds of things drawn on a network map (nodes, links
// and device dependencies). It holds the element, the cached outline and bounds at the current
// zoom, the label (font, text, measured size) and the picture fetched from the server's files,
// and answers the looks through virtual operations that each kind resolves. GUI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/Point.h"
#include "base/Rect.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/object/gen/TypeClasses.h"
#include "drawing/CachedImage.h"
#include "drawing/FontFace.h"
#include "drawing/map/MapOwner.h"
#include "runtime/List.h"
#include "runtime/String.h"

class FontManager;
class MapElementDrawable;
using DrawableList = list<ref_ptr<MapElementDrawable>>;

namespace map_kind {
inline constexpr int node = 0;
inline constexpr int link = 1;
inline constexpr int dependency = 2;
}  // namespace map_kind

class MapElementDrawable : public RefCounted {
 public:
  static constexpr uint32_t none = 0xFFFFFFFFu;

  MapElementDrawable(MapOwner* owner, NetworkMapElement* element);

  // The label: the element's label without its trailing CR and LF.
  virtual string getText();
  virtual uint32_t getShape() { return 0; }
  // Null for none.
  virtual ref_ptr<ScaledFont> getFont() { return nullptr; }
  virtual uint32_t getFillColor() { return 0; }
  virtual uint32_t getImageId() { return none; }
  // The picture's scale in percent at the current zoom.
  virtual uint32_t getScale();
  // Builds the outline (and the kind's other paths) at the current zoom; nothing by default.
  virtual void layout() {}
  // Makes whatever is missing of the label and the paths.
  virtual void prepare();
  virtual void drawShadow(cairo_t* cr, Point origin) {}
  virtual void draw(cairo_t* cr, Point origin, bool selected) {}
  // The point in screen coordinates at the current zoom (origin added).
  virtual bool hitTest(Point p) { return false; }
  virtual int kind() const = 0;

  // After any change of the element or of the server objects that decide the looks: the font,
  // text, label size and paths are dropped and the picture fetched again.
  void reset();
  // Takes the text of getText when it differs, measuring it again; a new size repaints the old
  // and the new bounds.
  void updateLabel();
  void dropPaths();

  NetworkMapElement* element() const { return element_; }
  uint32_t elementId() const { return element_->getId(); }
  void setElement(NetworkMapElement* element) { element_ = element; }
  Rect const& bounds() const { return bounds_; }
  cairo_path_t const* outline() const { return outline_; }
  string const& labelText() const { return text_; }
  Point labelSize() const { return labelSize_; }
  Point imageSize() const { return imageSize_; }
  CachedImage* image() const { return image_; }
  uint32_t imageId() const { return imageId_; }
  ScaledFont* labelFont() const { return font_; }
  MapOwner* owner() const { return owner_; }

  // The drawable's place in the owner's list of its kind (set and read by the owner).
  DrawableList::iterator listPos;
  bool listed = false;
  // Whether the owner's selection holds the drawable (kept by the owner).
  bool selected = false;

 protected:
  ~MapElementDrawable() override;

  // The box of the label over the picture; at least `least` both ways.
  Point boxSize(int64_t least) const;
  // Fills the outline (placed at `at`) in the fill colour toward white (the selection tint when
  // selected), with the label and the picture in the box centred on `at`.
  void drawBox(cairo_t* cr, Point at, cairo_path_t const* outline, int32_t height, uint32_t color,
               bool selected, int64_t least);
  // The label steps shared by the kinds: font, text, measure, then layout when there is no
  // outline.
  void prepareLabel();
  Point measureLabel();
  void reloadImage();
  void onImageFile(string const& path);
  // The picture's size became known (or it went missing), or a rendering arrived.
  void onImageChanged();
  void setPath(cairo_path_t*& slot, cairo_path_t* path);

  cairo_path_t* outline_ = nullptr;
  cairo_path_t* second_ = nullptr;
  Rect bounds_;
  Rect secondBounds_;
  MapOwner* owner_;
  ref_ptr<NetworkMapElement> element_;
  ref_ptr<IBase> imageRequest_;
  uint32_t imageId_ = none;
  uint32_t imageScale_ = 100;
  ref_ptr<CachedImage> image_;
  ref_ptr<CachedImage::View> imageWatch_;
  Point imageSize_;
  ref_ptr<ScaledFont> font_;
  bool fontFetched_ = false;
  string text_;
  Point labelSize_;
};

// The scaled font of a font record at the owner's zoom: the face through the owner's font
// manager at the record's absolute height scaled; null without a manager, for a height of 0, or
// above the manager's largest height (before and after the zoom).
ref_ptr<ScaledFont> fontAtZoom(MapOwner* owner, vector<uint8_t> const& record);
