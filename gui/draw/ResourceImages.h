// ResourceImages: the program-wide cache of the images of the program's bitmap resources by id.
// Each id is converted once (icons by loadIconFromBitmap, menu bitmaps by loadMenuBitmap) and
// then shared; a failed load is cached as null, so a missing id is reported once. The images
// are not rethemed when the system colours change: a retheme needs a new cache.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "gui/draw/Bitmap.h"
#include "gui/draw/Icon.h"
#include "platform/Win32.h"
#include "runtime/Map.h"

class ResourceImages : public RefCounted {
 public:
  explicit ResourceImages(HINSTANCE instance) : instance_(instance) {}
  // Not counted for the caller: keep a reference while showing the image.
  virtual Icon* getIcon(uint32_t id);
  virtual Bitmap* getMenuBitmap(uint32_t id);

 private:
  HINSTANCE instance_;
  map<uint32_t, ref_ptr<Icon>> icons_;
  map<uint32_t, ref_ptr<Bitmap>> menuBitmaps_;
};

// A new cache (count 0) over the program's module instance.
[[nodiscard]] ResourceImages* createResourceImages(HINSTANCE instance);
