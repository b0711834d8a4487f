// Text runs laid straight onto an image surface's pixels (internal). cairo draws a glyph run on
// an image surface as pixman's OVER of a solid colour through each glyph's 8-bit coverage, or,
// where glyphs overlap, through the saturated sum of their coverages; doing the same with the
// same arithmetic from masks read back once per glyph (GlyphMasks.h) gives the same pixels
// without cairo's font, extents and clip work for every run, which was most of what a table
// cell's text cost.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "platform/WinGdi.h"
#include "platform/text/FontFace.h"

namespace platform {

struct GlyphTarget {
  cairo_surface_t* surface = nullptr;    // an RGB24 or ARGB32 image surface
  const cairo_region_t* clip = nullptr;  // surface pixels that may change
  RECT limit{};                          // a further clip, in surface pixels (empty: none)
  bool limited = false;
  int dx = 0;  // from the run's coordinates to surface pixels
  int dy = 0;
};

// Whether glyphs shown on `cr` may be laid straight onto `surface` instead: `cr` draws onto
// `surface` itself (no group), with OVER, clipped to `clip`, under a whole-pixel translation.
bool plainGlyphTarget(cairo_t* cr, cairo_surface_t* surface, const cairo_region_t* clip, GlyphTarget* target);

// Lays `count` glyphs of `face` (`faces` as placeGlyphs gives them, or null) in `colour` onto the
// target, exactly as cairo_show_glyphs would. False, with nothing drawn, when the run must be
// left to cairo: a position off whole pixels, or a glyph with no plain mask.
bool blitGlyphs(const GlyphTarget& target, FontFace& face, const cairo_glyph_t* glyphs,
                const std::uint32_t* faces, std::size_t count, COLORREF colour);

}  // namespace platform
