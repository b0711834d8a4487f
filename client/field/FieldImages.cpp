// The field images' cache.
#include "client/field/FieldImages.h"

#include "base/RefPtr.h"
#include "gui/draw/ResourceImages.h"

namespace {

// Both lookups go through one function-local static built from the running executable's own
// module, so icons and menu bitmaps share a single cache.
ResourceImages* fieldImages() {
  static ref_ptr<ResourceImages> images = createResourceImages(GetModuleHandleW(nullptr));
  return images;
}

}  // namespace

Icon* fieldIcon(uint32_t id) {
  return fieldImages()->getIcon(id);
}

Bitmap* fieldMenuBitmap(uint32_t id) {
  return fieldImages()->getMenuBitmap(id);
}
