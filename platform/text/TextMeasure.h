// Measuring UTF-16 text in one face (internal), the one place that turns units into widths for
// GetTextExtent*, TextOutW and DrawTextW alike, so that what is measured is what is drawn.
#pragma once

#include <cairo.h>

#include <vector>

#include "platform/text/FontFace.h"

namespace platform {

// The width of `count` units. `extents` (may be null) gets one entry per unit: the width of the
// units up to and including it; both units of a surrogate pair get the width after the pair. A
// lone surrogate is a character the font lacks.
int measureText(FontFace& face, const char16_t* text, int count, int* extents);

// The number of leading units whose extent is at most `maxExtent`: never splits a pair.
int fitCount(const int* extents, int count, int maxExtent);

// One cairo glyph per character, at whole-pixel pen positions from (x, baseline); answers the
// width, the same as measureText's. `faces` (may be null) gets, per glyph, the face that draws
// it (FontFace::Glyph::face): characters the face lacks come from its fallbacks.
int placeGlyphs(FontFace& face, const char16_t* text, int count, double x, double baseline,
                std::vector<cairo_glyph_t>* glyphs, std::vector<std::uint32_t>* faces = nullptr);

}  // namespace platform
