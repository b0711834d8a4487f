// SpectrumDrawer: the inner drawing, then each source's bands as one fill and their texts.
#include "drawing/chart/SpectrumDrawer.h"

#include <cmath>

// Paints an inner chart and lays bands from several sources over its plot. Changes of the inner
// drawer and of the sources reach one listener, which fires them on as this drawer's own. The
// inner chart is drawn before its plot and shown range are read, and the sources are then walked
// twice, fills first, so that no fill covers a text.
SpectrumDrawer::SpectrumDrawer(Session* session, ChartDrawer* inner)
    : ChartDrawer(session), listener_(makeListener(this, &SpectrumDrawer::onChanged)), inner_(inner) {
  innerSubscription_ = subscribe(inner->changedEvent(), listener_);
}

SpectrumDrawer::~SpectrumDrawer() {
  bands_.clear();
  innerSubscription_ = nullptr;
}

void SpectrumDrawer::addBands(ChartBandSource* source, ChartLineStyle* style) {
  Bands& b = bands_.emplace_back();
  b.source = source;
  b.style = style;
  b.subscription = subscribe(source->changed(), listener_);
  fireChanged();
}

void SpectrumDrawer::draw(cairo_t* cr, Point size) {
  cairo_save(cr);
  inner_->draw(cr, size);
  cairo_restore(cr);
  Rect plot = inner_->getPlotRect();
  if (plot.isEmpty())
    return;
  ChartRange shown = inner_->getShownTimeRange();
  double const tmin = shown.min, tmax = shown.max;
  // Pixels per axis unit; an empty range gives 0, which avoids the division and puts every
  // position at the plot's left edge.
  double const scale = tmax > tmin ? (plot.right - plot.left) / (tmax - tmin) : 0;
  auto xOf = [&](double t) { return plot.left + (t - tmin) * scale; };
  for (Bands const& b : bands_) {
    cairo_new_path(cr);
    b.source->rewind();
    for (;;) {
      b.source->next();
      ChartRange r = b.source->band();
      if (r.isNone())
        break;
      if (r.max < tmin || r.min > tmax)
        continue;
      // Cuts the band to the shown range: with 100 to 200 shown over 500 pixels from 0, a band
      // from 150 to 250 fills 250 to 500.
      double x0 = xOf(std::fmax(r.min, tmin)), x1 = xOf(std::fmin(r.max, tmax));
      cairo_rectangle(cr, x0, plot.top, x1 - x0, plot.bottom - plot.top);
    }
    setChartColor(cr, b.style->getFillColor(), b.style->getFillOpacity() / 100.0);
    // One fill for all the source's rectangles, so under cairo's default winding rule overlapping
    // bands do not add up their opacity.
    cairo_fill(cr);
  }
  // The inner chart's look: the bands belong to its picture.
  ChartLook const look = inner_->look();
  if (!look.font)
    return;
  cairo_set_scaled_font(cr, look.font->getCairoFont());
  setChartColor(cr, look.text);
  for (Bands const& b : bands_) {
    b.source->rewind();
    for (;;) {
      b.source->next();
      ChartRange r = b.source->band();
      if (r.isNone())
        break;
      if (r.max < tmin || r.min > tmax)
        continue;
      string text = b.source->text();
      double w = look.font->getTextWidth(text);
      cairo_move_to(cr, xOf((r.min + r.max) / 2) - w / 2, plot.top);
      cairo_show_text(cr, text.c_str());
    }
  }
}
