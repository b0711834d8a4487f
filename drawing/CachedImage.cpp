// Cached pictures (CachedImage.h).
#include "drawing/CachedImage.h"

#include <unistd.h>

#include <cmath>

namespace {

bool vectorTarget(cairo_t* cr) {
  cairo_surface_type_t target = cairo_surface_get_type(cairo_get_target(cr));
  return target == CAIRO_SURFACE_TYPE_PDF || target == CAIRO_SURFACE_TYPE_PS ||
         target == CAIRO_SURFACE_TYPE_SVG;
}

// The size of what the context shows: its image target's, else a large screen's.
Point targetBound(cairo_t* cr) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
    int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    if (w > 0 && h > 0)
      return Point{w, h};
  }
  return Point{2048, 2048};
}

uint64_t surfaceBytes(ISurface* surface) {
  Point s = surface ? surface->getSize() : Point();
  return s.x > 0 && s.y > 0 ? uint64_t(s.x) * uint64_t(s.y) * 4 : 0;
}

}  // namespace

CachedImage::CachedImage(string const& path, ImageCache* cache)
    : path_(path), image_(loadImage(path)), cache_(cache) {
  imageWatch_ = image_->watch([this] {
    ref_ptr<CachedImage> keep = this;
    changed_.fire();
  });
}

CachedImage::View::View(CachedImage* image, function<void()> const& changed)
    : image_(image), connection_(image->changed_.connect(changed)) {
  ++image->views_;
}

CachedImage::View::~View() {
  connection_ = nullptr;
  image_->unwatched(want_);
}

CachedImage::~CachedImage() {
  // The renderings asked for call back into this entry.
  image_->dropRenderings();
}

ref_ptr<CachedImage::View> CachedImage::watch(function<void()> const& changed) {
  return ref_ptr<View>(new View(this, changed));
}

void CachedImage::unwatched(Want const& want) {
  Want gone = want;
  dropWant(gone);
  // A map closed while its background was drawn at a size nobody shows any more kept the helper
  // busy for seconds: the entry stays cached, its rendering in flight goes.
  if (--views_ == 0)
    image_->dropRenderings();
}

void CachedImage::setWant(Want& want, SizeKey key) {
  if (want.any && want.size.width == key.width && want.size.height == key.height)
    return;
  dropWant(want);
  want.any = true;
  want.size = key;
  ++wanted_[key];
}

void CachedImage::dropWant(Want& want) {
  if (!want.any)
    return;
  want.any = false;
  unsigned* count = wanted_.get(want.size);
  if (!count || --*count > 0)
    return;
  wanted_.erase(want.size);
  // A map zoomed forty times in a few seconds drew each size in full though none was shown any
  // longer; a size another view still shows goes on (the overview's, beside the map's).
  image_->cancel(Point{want.size.width, want.size.height});
}

Point CachedImage::renderSize(Point shown, Point bound) {
  // Twice the bound's area, and at least a 1024-pixel square, so that a small window still
  // gets a picture worth scrolling over.
  double area = double(bound.x) * double(bound.y) * 2;
  area = area < 1024.0 * 1024 ? 1024.0 * 1024 : area;
  double own = double(shown.x) * double(shown.y);
  double scale = own > area ? std::sqrt(area / own) : 1.0;
  // No side past the largest picture side either (a long thin strip).
  double side = double(maxPictureSide);
  scale = shown.x * scale > side ? side / shown.x : scale;
  scale = shown.y * scale > side ? side / shown.y : scale;
  if (scale >= 1.0)
    return shown;
  int w = int(std::lround(shown.x * scale)), h = int(std::lround(shown.y * scale));
  return Point{w < 1 ? 1 : w, h < 1 ? 1 : h};
}

uint64_t CachedImage::nextUse() {
  return cache_ ? ++cache_->uses_ : ++ownUse_;
}

uint64_t CachedImage::cachedBytes() const {
  uint64_t bytes = 0;
  for (auto const& e : surfaces_)
    bytes += surfaceBytes(e.value.surface);
  return bytes;
}

CachedImage::Entry* CachedImage::nearest(SizeKey key) {
  Entry* below = nullptr;
  Entry* above = nullptr;
  uint64_t want = uint64_t(key.width) * uint64_t(key.height);
  uint64_t belowArea = 0, aboveArea = 0;
  for (auto& e : surfaces_) {
    uint64_t area = uint64_t(e.key.width) * uint64_t(e.key.height);
    if (area <= want && (!below || area > belowArea)) {
      below = &e.value;
      belowArea = area;
    } else if (area > want && (!above || area < aboveArea)) {
      above = &e.value;
      aboveArea = area;
    }
  }
  return below ? below : above;
}

void CachedImage::draw(cairo_t* cr, RECT const& rect, View* view) {
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0 || image_->state() != PictureState::shown)
    return;
  cairo_save(cr);
  cairo_translate(cr, rect.left, rect.top);
  Point size = renderSize(Point{width, height}, targetBound(cr));
  Point own = image_->getSize();
  if (image_->isRaster() && own.x > 0 && own.y > 0 && own.x < size.x && own.y < size.y)
    size = own;
  SizeKey key{size.x, size.y};
  setWant(view && view->image_ == this ? view->want_ : anonymous_, key);
  Entry* found = surfaces_.get(key);
  // A size already running or waiting goes on as it is: a repaint of one view neither restarts
  // it nor drops another view's.
  if (!found)
    image_->request(size, [this, key](cairo_surface_t* surface) { onRendered(key, surface); });
  // Until the rendering of this size arrives, the nearest one stands in for it. Vector files
  // (PDF, PostScript, SVG) take the largest at hand: a file is written at once and cannot wait.
  Entry* shown = found ? found : nearest(vectorTarget(cr) ? SizeKey{1 << 30, 1 << 30} : key);
  cairo_surface_t* surface = shown ? shown->surface->getCairoSurface() : nullptr;
  if (surface) {
    shown->lastUse = nextUse();
    Point s = shown->surface->getSize();
    cairo_scale(cr, double(width) / s.x, double(height) / s.y);
    cairo_set_source_surface(cr, surface, 0, 0);
    // Scaled up, the edge pixels would blend with the transparent outside (a map background
    // far larger than its rendering faded over its first pixels): padded, and filled only over
    // the picture's own rectangle.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, s.x, s.y);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void CachedImage::onRendered(SizeKey key, cairo_surface_t* surface) {
  ref_ptr<CachedImage> keep = this;
  if (!surface)
    return;
  ref_ptr<ImageSurface> rendered = new ImageSurface(surface, key.width, key.height);
  if (!surfaces_.get(key) && surfaces_.size() >= maxSizes)
    surfaces_.erase(--surfaces_.end());
  Entry& entry = surfaces_[key];
  entry.surface = new Win32Surface(rendered.get());
  entry.lastUse = nextUse();
  if (cache_)
    cache_->trim(this, &entry);
  changed_.fire();
}

ImageCache::~ImageCache() {
  for (auto& e : images_)
    e.value->cache_ = nullptr;
}

ref_ptr<CachedImage> ImageCache::get(string const& path) {
  if (ref_ptr<CachedImage>* found = images_.get(path))
    return *found;
  for (auto it = images_.begin(); it != images_.end();) {
    if (access(it->key.c_str(), F_OK) != 0) {
      it->value->cache_ = nullptr;
      it = images_.erase(it);
    } else {
      ++it;
    }
  }
  ref_ptr<CachedImage> entry = new CachedImage(path, this);
  images_[path] = entry;
  return entry;
}

uint64_t ImageCache::heldBytes() const {
  uint64_t bytes = 0;
  for (auto const& e : images_)
    bytes += e.value->cachedBytes();
  return bytes;
}

void ImageCache::trim(CachedImage* owner, CachedImage::Entry const* keep) {
  uint64_t held = heldBytes();
  if (!owner->cache_)
    held += owner->cachedBytes();
  while (held > budget_) {
    CachedImage* from = nullptr;
    CachedImage::SizeKey key{0, 0};
    uint64_t oldest = 0;
    for (auto& image : images_) {
      for (auto& e : image.value->surfaces_) {
        if (&e.value != keep && (!from || e.value.lastUse < oldest)) {
          from = image.value;
          key = e.key;
          oldest = e.value.lastUse;
        }
      }
    }
    if (!from)
      return;
    CachedImage::Entry* gone = from->surfaces_.get(key);
    held -= surfaceBytes(gone->surface);
    from->surfaces_.erase(key);
  }
}
