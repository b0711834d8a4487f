// Cached pictures (CachedImage.h).
#include "drawing/CachedImage.h"

#include <unistd.h>

CachedImage::CachedImage(string const& path) : path_(path), image_(loadImage(path)) {}

void CachedImage::draw(cairo_t* cr, RECT const& rect) {
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0)
    return;
  cairo_save(cr);
  cairo_translate(cr, rect.left, rect.top);
  cairo_surface_type_t target = cairo_surface_get_type(cairo_get_target(cr));
  if (target == CAIRO_SURFACE_TYPE_PDF || target == CAIRO_SURFACE_TYPE_PS ||
      target == CAIRO_SURFACE_TYPE_SVG) {
    image_->draw(cr, Point{width, height});
    cairo_restore(cr);
    return;
  }
  SizeKey key{width, height};
  Point own = image_->getSize();
  if (image_->isRaster() && own.x > 0 && own.y > 0 && own.x < width && own.y < height) {
    cairo_scale(cr, double(width) / own.x, double(height) / own.y);
    key = SizeKey{own.x, own.y};
  }
  ref_ptr<ISurface>* found = surfaces_.get(key);
  if (!found) {
    if (surfaces_.size() >= maxSizes)
      surfaces_.erase(--surfaces_.end());
    ref_ptr<ImageSurface> rendered = new ImageSurface(image_.get(), key.width, key.height);
    found = &(surfaces_[key] = new Win32Surface(rendered.get()));
  }
  if (cairo_surface_t* surface = (*found)->getCairoSurface()) {
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

ref_ptr<CachedImage> ImageCache::get(string const& path) {
  if (ref_ptr<CachedImage>* found = images_.get(path))
    return *found;
  for (auto it = images_.begin(); it != images_.end();) {
    if (access(it->key.c_str(), F_OK) != 0)
      it = images_.erase(it);
    else
      ++it;
  }
  ref_ptr<CachedImage> entry = new CachedImage(path);
  images_[path] = entry;
  return entry;
}
