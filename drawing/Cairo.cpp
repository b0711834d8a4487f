// Context creation and the scratch context (Cairo.h).
#include "drawing/Cairo.h"

#include "base/RefPtr.h"
#include "drawing/Surface.h"

namespace {

struct Scratch {
  ref_ptr<ImageSurface> surface;
  cairo_t* cr = nullptr;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace

cairo_t* createCairo(cairo_surface_t* surface) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  return cr;
}

cairo_t* getScratchCairo() {
  Scratch& s = scratch();
  // Only the context is tested, so surface and context are made together here and cleared together
  // in releaseScratchCairo.
  if (!s.cr) {
    s.surface = new ImageSurface(1, 1);
    s.cr = cairo_create(s.surface->getCairoSurface());
    // User point (3, 4) lands on device (3.5, 4.5), the middle of a pixel.
    cairo_translate(s.cr, 0.5, 0.5);
  }
  return s.cr;
}

void releaseScratchCairo() {
  Scratch& s = scratch();
  if (s.cr)
    cairo_destroy(s.cr);
  // A null context is what makes getScratchCairo build again.
  s.cr = nullptr;
  s.surface = nullptr;
}
