// The shared part of map drawables: label, picture, box drawing and resets (MapElementDrawable.h).
#include "drawing/map/MapElementDrawable.h"

#include <cstdlib>

#include "drawing/FontManager.h"
#include "drawing/FontRecord.h"
#include "drawing/TextOps.h"
#include "drawing/map/MapStyle.h"
#include "runtime/Ostream.h"

MapElementDrawable::MapElementDrawable(MapOwner* owner, NetworkMapElement* element)
    : owner_(owner), element_(element) {}

MapElementDrawable::~MapElementDrawable() {
  setPath(outline_, nullptr);
  setPath(second_, nullptr);
}

void MapElementDrawable::setPath(cairo_path_t*& slot, cairo_path_t* path) {
  if (slot)
    cairo_path_destroy(slot);
  slot = path;
}

string MapElementDrawable::getText() {
  return cleanText(trimLineEnds(element_->label));
}

uint32_t MapElementDrawable::getScale() {
  return uint32_t(owner_->zoom());
}

void MapElementDrawable::prepare() {
  prepareLabel();
}

void MapElementDrawable::dropPaths() {
  setPath(outline_, nullptr);
  setPath(second_, nullptr);
}

Point MapElementDrawable::measureLabel() {
  if (text_.empty() || !font_)
    return Point{1, 1};
  Point size = font_->measure(text_);
  // Zero would read as "not measured yet" and measure again at every paint.
  return Point{size.x > 0 ? size.x : 1, size.y > 0 ? size.y : 1};
}

void MapElementDrawable::prepareLabel() {
  if (!fontFetched_) {
    font_ = getFont();
    fontFetched_ = true;
    labelSize_ = Point{};
  }
  if (text_.empty())
    text_ = getText();
  if (labelSize_.x == 0 && labelSize_.y == 0) {
    labelSize_ = measureLabel();
    dropPaths();
  }
  if (!outline_)
    layout();
}

void MapElementDrawable::updateLabel() {
  string text = getText();
  if (text == text_)
    return;
  text_ = text;
  if (!fontFetched_) {
    font_ = getFont();
    fontFetched_ = true;
  }
  Point size = measureLabel();
  if (size.x == labelSize_.x && size.y == labelSize_.y)
    return;
  labelSize_ = size;
  owner_->redrawBounds(bounds_);
  dropPaths();
  layout();
  owner_->redrawBounds(bounds_);
}

void MapElementDrawable::reset() {
  font_ = nullptr;
  fontFetched_ = false;
  text_.clear();
  labelSize_ = Point{};
  dropPaths();
  reloadImage();
}

void MapElementDrawable::reloadImage() {
  uint32_t id = getImageId();
  imageRequest_ = nullptr;
  if (id == none) {
    imageId_ = none;
    imageWatch_ = nullptr;
    image_ = nullptr;
    imageSize_ = Point{};
    owner_->redrawBounds(bounds_);
    return;
  }
  imageId_ = id;
  // The watch is kept until the file's answer: a node reset at each notice of its device (every
  // half second on a busy one) or each step of a drag let go of it here, the last view of the
  // picture went, and its rendering was killed before it was ever drawn.
  imageRequest_ = owner_->requestFile(id, [this](string const& path) { onImageFile(path); });
}

void MapElementDrawable::onImageFile(string const& path) {
  ImageCache* cache = owner_->mapImages();
  if (path.empty() || !cache) {
    imageWatch_ = nullptr;
    image_ = nullptr;
    imageSize_ = Point{};
    return;
  }
  ref_ptr<CachedImage> image = cache->get(path);
  imageScale_ = getScale();
  // The picture's size is known once the picture helper has read it, and a rendering arrives
  // later still: each repaints the item. The same picture keeps its watch, and with it the size
  // this view asked for; another one is watched before the old watch goes.
  if (image != image_ || !imageWatch_) {
    ref_ptr<CachedImage::View> watch = image->watch([this] { onImageChanged(); });
    image_ = image;
    imageWatch_ = watch;
  }
  onImageChanged();
}

void MapElementDrawable::onImageChanged() {
  if (!image_)
    return;
  // The picture's size comes from a server file: the product is taken in 64 bits and a side is
  // never drawn larger than the cap (a missing or pending picture is 0 by 0).
  Point own = image_->getImageSize();
  auto drawn = [this](int32_t side) {
    uint64_t v = side > 0 ? uint64_t(side) * imageScale_ / 100 : 0;
    return int32_t(v > map_style::maxDrawnSide ? map_style::maxDrawnSide : v);
  };
  Point size{drawn(own.x), drawn(own.y)};
  if (size.x != imageSize_.x || size.y != imageSize_.y) {
    owner_->redrawBounds(bounds_);
    imageSize_ = size;
    dropPaths();
    layout();
  }
  owner_->redrawBounds(bounds_);
}

Point MapElementDrawable::boxSize(int64_t least) const {
  int64_t w = labelSize_.x > imageSize_.x ? labelSize_.x : imageSize_.x;
  int64_t h = int64_t(labelSize_.y) + imageSize_.y;
  w = w > least ? w : least;
  h = h > least ? h : least;
  return Point{int32_t(w), int32_t(h)};
}

void MapElementDrawable::drawBox(cairo_t* cr, Point at, cairo_path_t const* outline, int32_t height,
                                 uint32_t color, bool selected, int64_t least) {
  if (!outline)
    return;
  cairo_save(cr);
  cairo_translate(cr, at.x, at.y);
  uint32_t companion = selected ? map_style::selectionTint : map_style::white;
  cairo_pattern_t* gradient = nullptr;
  if (owner_->mapConfig()->mapGradients) {
    gradient = cairo_pattern_create_linear(0, -height / 2.0, 0, height / 2.0);
    cairo_pattern_add_color_stop_rgb(gradient, 0, (companion & 0xFF) / 255.0,
                                     ((companion >> 8) & 0xFF) / 255.0, ((companion >> 16) & 0xFF) / 255.0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                                     ((color >> 16) & 0xFF) / 255.0);
    cairo_set_source(cr, gradient);
  } else {
    map_style::setSourceColor(cr, map_style::mix(color, companion, 50));
  }
  cairo_new_path(cr);
  cairo_append_path(cr, outline);
  cairo_fill(cr);
  if (gradient)
    cairo_pattern_destroy(gradient);
  Point box = boxSize(least);
  int32_t left = -box.x / 2, top = -box.y / 2;
  if (font_ && labelSize_.y >= 4 && !text_.empty()) {
    Point place{left + (box.x - labelSize_.x) / 2, top + imageSize_.y};
    map_style::setSourceColor(cr, 0);
    cairo_set_scaled_font(cr, font_->getCairoFont());
    showTextCentered(cr, place, labelSize_, text_);
  }
  if (image_ && (imageSize_.x >= 4 || imageSize_.y >= 4)) {
    int32_t x = left + (box.x - imageSize_.x) / 2;
    RECT r{x, top, x + imageSize_.x, top + imageSize_.y};
    image_->draw(cr, r, imageWatch_);
  }
  cairo_restore(cr);
}

ref_ptr<ScaledFont> fontAtZoom(MapOwner* owner, vector<uint8_t> const& record) {
  FontManager* fonts = owner->mapFonts();
  if (!fonts)
    return nullptr;
  int64_t height = std::llabs(int64_t(FontRecord::read(record).height));
  if (height == 0 || height > FontManager::maxHeight)
    return nullptr;
  int64_t size = owner->scale(height);
  if (size > FontManager::maxHeight)
    size = FontManager::maxHeight;
  return fonts->getScaledFont(fonts->getFontFace(record), double(size));
}
