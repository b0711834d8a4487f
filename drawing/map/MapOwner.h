// MapOwner: what a map drawable asks of the map that holds it (the NetMapDrawer, or a stand-in
// in tests): the zoom, the map and configuration objects its looks are resolved from, fonts,
// pictures, the node index and repaints. GUI thread only.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/IBase.h"
#include "base/Rect.h"
#include "base/RefPtr.h"
#include "common/object/gen/TypeClasses.h"
#include "runtime/String.h"

class FontManager;
class ImageCache;
class MapNodeDrawable;

class MapOwner {
 public:
  // The zoom in percent, never below 1.
  virtual uint32_t zoom() const = 0;
  // v x zoom / 100 in integers, but never 0 for a non-zero v.
  int64_t scale(int64_t v) const {
    int64_t r = v * int64_t(zoom()) / 100;
    return r == 0 && v != 0 ? (v < 0 ? -1 : 1) : r;
  }
  // The server configuration's fields (the type's defaults when the session has none) and the
  // map object (null before it is found).
  virtual ConfigFields const* mapConfig() = 0;
  virtual NetworkMap const* mapObject() = 0;
  // Null when none are at hand: labels then stay unmeasured and unshown.
  virtual FontManager* mapFonts() = 0;
  virtual ImageCache* mapImages() = 0;
  // The local path of a stored file through the callback (an empty path when it cannot be had);
  // releasing the handle withdraws the callback. Null when the answer came at once.
  virtual ref_ptr<IBase> requestFile(uint32_t fileId, function<void(string const&)> const& done) = 0;
  // The node drawable of an element id, or null.
  virtual MapNodeDrawable* nodeOfElement(uint32_t elementId) = 0;
  // Repaints the area of bounds (screen coordinates at the current zoom, origin not taken off).
  virtual void redrawBounds(Rect const& bounds) = 0;
  // The view origin: the screen point drawn at the window's top-left corner.
  virtual Point viewOrigin() const = 0;

 protected:
  ~MapOwner() = default;
};
