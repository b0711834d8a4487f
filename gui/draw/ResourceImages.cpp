// ResourceImages: load on first request, null results included.
#include "gui/draw/ResourceImages.h"

#include "gui/draw/BitmapResource.h"

Icon* ResourceImages::getIcon(uint32_t id) {
  auto it = icons_.find(id);
  // Tests for the entry, not its value, so an id cached as null counts as found and is not loaded
  // again.
  if (it != icons_.end())
    return it->value;
  Icon* icon = loadIconFromBitmap(instance_, id);
  // The map's reference keeps the icon alive once the raw pointer is handed out.
  icons_[id] = icon;
  return icon;
}

Bitmap* ResourceImages::getMenuBitmap(uint32_t id) {
  auto it = menuBitmaps_.find(id);
  if (it != menuBitmaps_.end())
    return it->value;
  Bitmap* bitmap = loadMenuBitmap(instance_, id);
  menuBitmaps_[id] = bitmap;
  return bitmap;
}

ResourceImages* createResourceImages(HINSTANCE instance) {
  return new ResourceImages(instance);
}
