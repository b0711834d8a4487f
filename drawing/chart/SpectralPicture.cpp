// Shared pieces of the waterfall and density pictures.
#include "drawing/chart/SpectralPicture.h"

#include "drawing/ValueAxisLabelLayout.h"

namespace spectral_picture {

// Supplies the drawing steps shared by pictures that map values to colours: the colour scale,
// placed labels and the scaled buffer. The scale lays out its labels first and takes the minimum
// and pixels per unit from that layout, so that labels and colour bar agree. The buffer is painted
// separately, from pixels filled beforehand.
void setArgb(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, double((argb >> 16) & 0xFF) / 255, double((argb >> 8) & 0xFF) / 255,
                        double(argb & 0xFF) / 255, double(argb >> 24) / 255);
}

int widestLabel(AxisLabelLayout* layout, ScaledFont* font) {
  int widest = 0;
  for (unsigned i = 0; i < layout->getCount(); ++i)
    widest = std::max(widest, int(font->getTextWidth(layout->getLabel(i).text)));
  return widest;
}

void showRightAligned(cairo_t* cr, ScaledFont* font, double right, double baseline, string const& text) {
  cairo_move_to(cr, right - font->getTextWidth(text), baseline);
  cairo_show_text(cr, text.c_str());
}

void showCentred(cairo_t* cr, ScaledFont* font, double centre, double baseline, string const& text) {
  cairo_move_to(cr, centre - font->getTextWidth(text) / 2, baseline);
  cairo_show_text(cr, text.c_str());
}

bool drawScale(cairo_t* cr, ScaledFont* font, uint32_t textColor, Gradient const& gradient,
               string const& unit, int height, int* scaleWidth) {
  int const fh = int(font->getHeight());
  ref_ptr<ValueAxisLabelLayout> scale = new ValueAxisLabelLayout(unit, false, false, false);
  if (!scale->layout(gradient.min(), gradient.max(), fh, height - 2 * fh, fh, font, false))
    return false;
  *scaleWidth = std::max(*scaleWidth, widestLabel(scale, font));
  int const s = *scaleWidth;
  double const min = scale->getMin(), factor = scale->getScale();
  cairo_set_scaled_font(cr, font->getCairoFont());
  // Here red is the low byte, unlike in setArgb, which takes red from bits 16 to 23.
  cairo_set_source_rgb(cr, double(textColor & 0xFF) / 255, double((textColor >> 8) & 0xFF) / 255,
                       double((textColor >> 16) & 0xFF) / 255);
  for (unsigned i = 0; i < scale->getCount(); ++i) {
    AxisLabel const l = scale->getLabel(i);
    // The baseline lies half a font height below the value's place on the bar, which centres the
    // text on it roughly.
    showRightAligned(cr, font, fh / 2 + s, height - fh / 2 - (l.value - min) * factor, l.text);
  }
  cairo_save(cr);
  cairo_set_line_width(cr, 1);
  for (int y = 0; y < height - 2 * fh; ++y) {
    double const v = factor > 0 ? y / factor + min : gradient.max();
    setArgb(cr, gradient.colorAt(v));
    cairo_move_to(cr, s + fh, height - fh - y - 0.5);
    cairo_line_to(cr, s + 2 * fh, height - fh - y - 0.5);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  return true;
}

void paintBuffer(cairo_t* cr, PixelBuffer* buffer, double x, double y, double width, double height) {
  if (!buffer || !buffer->surface() || width <= 0 || height <= 0)
    return;
  // The pixels are written directly through row(), so cairo must be told to drop anything it
  // cached of them.
  cairo_surface_mark_dirty(buffer->surface());
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  // A buffer of 100 rows painted 300 high gets rows 3 units tall; the nearest filter keeps their
  // edges hard.
  cairo_scale(cr, width / buffer->width(), height / buffer->height());
  cairo_set_source_surface(cr, buffer->surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace spectral_picture
