// Pixel-for-pixel comparison of two PNG files (colour channels only).
#include "PngCompare.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>

namespace sampler {

// Loads both files as cairo surfaces and compares them row by row, stopping at the first
// difference. Unreadable files and unequal sizes are ruled out first, so the loops can index both
// images with one width and height.
bool samePixels(const std::string& a, const std::string& b, std::string* why) {
  cairo_surface_t* sa = cairo_image_surface_create_from_png(a.c_str());
  cairo_surface_t* sb = cairo_image_surface_create_from_png(b.c_str());
  bool same = false;
  // On failure cairo returns a surface carrying an error status, not null, so both can be queried
  // here and destroyed below.
  if (cairo_surface_status(sa) || cairo_surface_status(sb)) {
    *why = "cannot read " + std::string(cairo_surface_status(sa) ? a : b);
  } else if (cairo_image_surface_get_width(sa) != cairo_image_surface_get_width(sb) ||
             cairo_image_surface_get_height(sa) != cairo_image_surface_get_height(sb)) {
    *why = "sizes differ";
  } else {
    same = true;
    int w = cairo_image_surface_get_width(sa), h = cairo_image_surface_get_height(sa);
    for (int y = 0; y < h && same; ++y) {
      // The stride counts bytes and may exceed four per pixel, so the row is found before the
      // cast.
      auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(sa) +
                                                        y * cairo_image_surface_get_stride(sa));
      auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(sb) +
                                                        y * cairo_image_surface_get_stride(sb));
      for (int x = 0; x < w; ++x)
        if ((ra[x] & 0xFFFFFF) != (rb[x] & 0xFFFFFF)) {
          char text[96];
          std::snprintf(text, sizeof text, "first difference at (%d, %d): %06x against %06x", x, y,
                        unsigned(ra[x] & 0xFFFFFF), unsigned(rb[x] & 0xFFFFFF));
          *why = text;
          // Stops the outer loop; the break only leaves this row.
          same = false;
          break;
        }
    }
  }
  cairo_surface_destroy(sa);
  cairo_surface_destroy(sb);
  return same;
}

}  // namespace sampler
