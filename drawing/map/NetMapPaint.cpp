// NetMapDrawer's painting, extents, zoom, layer and hit order (NetMapDrawer.h).
#include "drawing/FontManager.h"
#include "drawing/TextOps.h"
#include "drawing/map/MapStyle.h"
#include "drawing/map/NetMapDrawer.h"

// Paints the map back to front and finds the item under a point by walking the same order
// backwards. Once the map is loaded, a paint first measures the nodes, which prepares their
// outlines and lets the window change the zoom, and only then draws. Bounds, positions and the
// origin are in zoomed pixels, while element coordinates and the map extent stay in map units. A
// change of zoom or layer resets drawables and asks for a repaint.
uint32_t NetMapDrawer::getBackgroundColor() {
  if (!map_)
    return map_style::white;
  return map_->useBackgroundColor ? map_->backgroundColor : mapConfig()->mapBackgroundColor;
}

void NetMapDrawer::computeExtents(Point size) {
  int64_t limit = scale(maxExtent);
  int64_t right = 0, bottom = 0;
  int64_t mapRight = 0, mapBottom = 0;
  int64_t shadow = scale(map_style::shadowOffset);
  for (ref_ptr<MapElementDrawable> const& d : nodes_) {
    d->prepare();
    Rect const& b = d->bounds();
    // A node with empty bounds adds nothing to the view, but its element's position still counts
    // for the map extent.
    if (!b.isEmpty()) {
      right = b.right + shadow > right ? b.right + shadow : right;
      bottom = b.bottom + shadow > bottom ? b.bottom + shadow : bottom;
    }
    NetworkMapElement const* e = d->element();
    mapRight = e->itemX > mapRight ? e->itemX : mapRight;
    mapBottom = e->itemY > mapBottom ? e->itemY : mapBottom;
  }
  right = right > limit ? limit : right;
  bottom = bottom > limit ? limit : bottom;
  mapRight = mapRight > maxExtent ? maxExtent : mapRight;
  mapBottom = mapBottom > maxExtent ? maxExtent : mapBottom;
  Point view{int32_t(right), int32_t(bottom)};
  Point mapped{int32_t(mapRight), int32_t(mapBottom)};
  // During a drag the view may grow but not shrink, and the map extent keeps its last measure
  // unless it is still the initial -1.
  if (isMoving()) {
    view.x = view.x < viewExtent_.x ? viewExtent_.x : view.x;
    view.y = view.y < viewExtent_.y ? viewExtent_.y : view.y;
    if (mapExtent_.x >= 0)
      mapped = mapExtent_;
  }
  if (background_) {
    Point bg = toScreen(backgroundSize_);
    view.x = view.x < bg.x ? bg.x : view.x;
    view.y = view.y < bg.y ? bg.y : view.y;
    mapped.x = mapped.x < backgroundSize_.x ? backgroundSize_.x : mapped.x;
    mapped.y = mapped.y < backgroundSize_.y ? backgroundSize_.y : mapped.y;
  }
  bool sizeChanged = size.x != windowSize_.x || size.y != windowSize_.y;
  if (mapped.x != mapExtent_.x || mapped.y != mapExtent_.y || sizeChanged) {
    mapExtent_ = mapped;
    // The hook below may call setZoom, which would make the pixel sizes just measured stale.
    uint32_t before = zoom_;
    Point extent = fromScreen(view);
    onExtentChanged(size, Point{extent.x + 5, extent.y + 5});
    if (zoom_ != before) {
      // The window fitted the map: the view extent at the new zoom.
      right = bottom = 0;
      // This also prepares the nodes again at the new zoom; draw does not do it for them.
      for (ref_ptr<MapElementDrawable> const& d : nodes_) {
        d->prepare();
        Rect const& b = d->bounds();
        if (!b.isEmpty()) {
          right = b.right + scale(map_style::shadowOffset) > right ? b.right + scale(map_style::shadowOffset)
                                                                   : right;
          bottom = b.bottom + scale(map_style::shadowOffset) > bottom
                       ? b.bottom + scale(map_style::shadowOffset)
                       : bottom;
        }
      }
      limit = scale(maxExtent);
      view = Point{int32_t(right > limit ? limit : right), int32_t(bottom > limit ? limit : bottom)};
    }
  }
  // The sizes are stored before the hook, so viewExtent() already gives the new value inside it.
  if (view.x != viewExtent_.x || view.y != viewExtent_.y || sizeChanged) {
    viewExtent_ = view;
    windowSize_ = size;
    updateScrollBars();
  }
  windowSize_ = size;
}

void NetMapDrawer::drawItem(cairo_t* cr, MapElementDrawable* item) {
  if (!item->outline())
    return;
  Rect r = item->bounds();
  r.offset(-origin_.x, -origin_.y);
  if (isVisible(r))
    item->draw(cr, origin_, item->selected);
}

void NetMapDrawer::draw(cairo_t* cr, Point size) {
  // Hooks run during the paint and could drop the last other reference; this one keeps the drawer
  // alive until the return.
  ref_ptr<NetMapDrawer> keep = this;
  cairo_set_antialias(cr,
                      mapConfig()->mapAntialiasedGeometry ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  map_style::setSourceColor(cr, getBackgroundColor());
  cairo_paint(cr);
  // Returns before the code below dereferences map_, which may still be null.
  if (loading_) {
    FontManager* fonts = mapFonts();
    ref_ptr<ScaledFont> font = fonts ? fonts->getDefaultFont() : nullptr;
    map_style::setSourceColor(cr, 0);
    if (font)
      cairo_set_scaled_font(cr, font->getCairoFont());
    cairo_move_to(cr, 40, 50);
    cairo_show_text(cr, "Loading...");
    return;
  }
  askRefusedAgain();
  // Must come before any use of the origin, since a zoom change from its hook moves the origin
  // too.
  computeExtents(size);
  if (background_ && backgroundSize_.x > 0 && backgroundSize_.y > 0) {
    Point bg = toScreen(backgroundSize_);
    // A small picture can scale to 0 at a low zoom, and the tile loops would then divide by zero.
    if (bg.x > 0 && bg.y > 0) {
      if (map_->imageTile) {
        // Starts with the tile cut by the window's edge: origin 250 and tile height 100 give -50,
        // 50, 150 and so on.
        for (int64_t y = -(origin_.y % bg.y); y < size.y; y += bg.y) {
          for (int64_t x = -(origin_.x % bg.x); x < size.x; x += bg.x) {
            RECT r{int32_t(x), int32_t(y), int32_t(x + bg.x), int32_t(y + bg.y)};
            background_->draw(cr, r, backgroundWatch_);
          }
        }
      } else {
        RECT r{-origin_.x, -origin_.y, -origin_.x + bg.x, -origin_.y + bg.y};
        background_->draw(cr, r, backgroundWatch_);
      }
    }
  }
  for (ref_ptr<MapElementDrawable> const& d : links_)
    d->prepare();
  if (layer_ == 0) {
    for (ref_ptr<MapElementDrawable> const& d : links_)
      drawItem(cr, d);
  } else {
    for (ref_ptr<MapElementDrawable> const& d : dependencies_) {
      d->prepare();
      drawItem(cr, d);
    }
  }
  if (linkSource_) {
    Point from = linkSource_->position();
    double x1 = from.x - origin_.x, y1 = from.y - origin_.y;
    double x2 = pointer_.x - origin_.x, y2 = pointer_.y - origin_.y;
    cairo_save(cr);
    map_style::setSourceColor(cr, 0);
    cairo_set_line_width(cr, double(scale(2)));
    cairo_new_path(cr);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
    if (layer_ == 1) {
      appendArrowHead(cr, x1, y1, x2, y2, double(scale(8)));
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }
  for (ref_ptr<MapElementDrawable> const& d : nodes_) {
    if (layer_ == 1 && static_cast<MapNodeDrawable*>(d.get())->itemType() != item_type::device)
      continue;
    drawItem(cr, d);
  }
  // Equal points mean that there is no rubber band.
  if (pressPoint_.x != currentPoint_.x || pressPoint_.y != currentPoint_.y) {
    int32_t left = pressPoint_.x < currentPoint_.x ? pressPoint_.x : currentPoint_.x;
    int32_t top = pressPoint_.y < currentPoint_.y ? pressPoint_.y : currentPoint_.y;
    int32_t right = pressPoint_.x < currentPoint_.x ? currentPoint_.x : pressPoint_.x;
    int32_t bottom = pressPoint_.y < currentPoint_.y ? currentPoint_.y : pressPoint_.y;
    cairo_save(cr);
    map_style::setSourceColor(cr, 0);
    cairo_set_line_width(cr, 1);
    // The half pixel centres the 1-wide line on a pixel row instead of spreading it over two.
    cairo_rectangle(cr, left - origin_.x + 0.5, top - origin_.y + 0.5, right - left, bottom - top);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

MapElementDrawable* NetMapDrawer::itemAt(Point p) {
  // The bounds hold the outline: a point outside them needs no path test.
  auto hit = [&p](MapElementDrawable* d) { return d->outline() && d->bounds().contains(p) && d->hitTest(p); };
  // The node drawn last lies on top, so the search runs from the end; links and dependencies come
  // after, being painted beneath.
  for (DrawableList::iterator it = nodes_.end(); it != nodes_.begin();) {
    --it;
    MapElementDrawable* d = *it;
    if (layer_ == 1 && static_cast<MapNodeDrawable*>(d)->itemType() != item_type::device)
      continue;
    if (hit(d))
      return d;
  }
  DrawableList& second = layer_ == 0 ? links_ : dependencies_;
  for (DrawableList::iterator it = second.end(); it != second.begin();) {
    --it;
    if (hit(*it))
      return *it;
  }
  return nullptr;
}

void NetMapDrawer::setZoom(uint32_t percent, Point screenPoint) {
  // Zero is raised to 1 because fromScreen divides by the zoom.
  uint32_t z = percent == 0 ? 1 : percent;
  if (z == zoom_)
    return;
  // A point of (0, 0) means the window's centre, or the corner while no paint has set the size.
  Point fixed = screenPoint;
  if (fixed.x == 0 && fixed.y == 0)
    fixed = Point{windowSize_.x > 0 ? windowSize_.x / 2 : 0, windowSize_.y > 0 ? windowSize_.y / 2 : 0};
  // Must be taken at the old zoom. Going from 100 to 200 with origin (100, 0) and point (200,
  // 100), the map point (300, 100) moves to (600, 200) and the origin becomes (400, 100).
  Point at = fromScreen(Point{fixed.x + origin_.x, fixed.y + origin_.y});
  zoom_ = z;
  Point moved = toScreen(at);
  // The clamp at 0 can let the held point shift near the left or top edge.
  origin_ =
      Point{moved.x - fixed.x > 0 ? moved.x - fixed.x : 0, moved.y - fixed.y > 0 ? moved.y - fixed.y : 0};
  resetAll();
  invalidateAll();
}

void NetMapDrawer::setLayer(int layer) {
  layer_ = layer;
  DrawableList& shown = layer == 0 ? links_ : dependencies_;
  for (ref_ptr<MapElementDrawable> const& d : shown)
    d->reset();
  // No repaint is needed here, as the whole map is invalidated at the end.
  clearSelection(false);
  snapshot_.clear();
  onSelectionChanged();
  linkSource_ = nullptr;
  linkTarget_ = nullptr;
  invalidateAll();
}
