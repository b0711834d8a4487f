// Pieces the waterfall and density drawers share: the colour scale with its value labels at the
// left, labels placed by their right end or their centre, the buffer stretched onto the plot,
// and the grid over it.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "drawing/AxisLabelLayout.h"
#include "drawing/FontFace.h"
#include "drawing/chart/Gradient.h"
#include "drawing/chart/PixelBuffer.h"
#include "runtime/String.h"

namespace spectral_picture {

// An ARGB colour as cairo's source.
void setArgb(cairo_t* cr, uint32_t argb);
// The scale: value labels (unit) over the gradient's range at the left, right-aligned to
// fh / 2 + the scale width (which only grows), and the colour bar beside them. False when the
// labels do not fit the height.
[[nodiscard]] bool drawScale(cairo_t* cr, ScaledFont* font, uint32_t textColor, Gradient const& gradient,
                             string const& unit, int height, int* scaleWidth);
// The widest label text of the layout, truncated.
int widestLabel(AxisLabelLayout* layout, ScaledFont* font);
void showRightAligned(cairo_t* cr, ScaledFont* font, double right, double baseline, string const& text);
void showCentred(cairo_t* cr, ScaledFont* font, double centre, double baseline, string const& text);
// The buffer at (x, y) stretched to (width, height) with nearest-neighbour filtering.
void paintBuffer(cairo_t* cr, PixelBuffer* buffer, double x, double y, double width, double height);

}  // namespace spectral_picture
