// DensityDrawer: the counts into pixels and the drawing of scale, axes, picture and grid.
#include "drawing/chart/DensityDrawer.h"

#include <cfloat>
#include <cmath>

#include "drawing/ValueAxisLabelLayout.h"
#include "drawing/chart/SpectralPicture.h"
#include "runtime/Vector.h"

using namespace spectral_picture;

// Turns a grid of counts into a coloured picture between a colour scale and two axes. The pixel
// buffer is made in draw, once the plot's size is known, and compute fills it; until then changes
// only reach onChange. A new window or changed data recolours the present buffer in place, while
// new data or a new gradient drops it for the next draw to rebuild.
DensityDrawer::DensityDrawer(Session* session)
    : session_(session), listener_(makeListener(this, &DensityDrawer::onDataChanged)) {}

DensityDrawer::~DensityDrawer() {
  // Ends the subscription while the data is still held, since data_ is declared last and would
  // otherwise be released first.
  subscription_ = nullptr;
}

ChartLook DensityDrawer::look() {
  return chartLookOf(session_);
}

void DensityDrawer::setData(SpectralDensity* data) {
  subscription_ = nullptr;
  data_ = data;
  if (data_)
    subscription_ = subscribe(data_->changed(), listener_);
  // Drawing only ever widens the level label column, so the widths must go back to 0 here or new
  // data would keep the old margin.
  scaleLabelWidth_ = 0;
  levelLabelWidth_ = 0;
  buffer_ = nullptr;
  viewFrom_ = viewTo_ = 0;
  onChange();
}

void DensityDrawer::setGradient(Gradient const& gradient) {
  gradient_ = gradient;
  buffer_ = nullptr;
  onChange();
}

void DensityDrawer::setView(double from, double to) {
  viewFrom_ = from;
  viewTo_ = to;
  if (buffer_)
    compute();
  onChange();
}

// Recomputes at the buffer's present size; if the grid's new dimensions call for another size, the
// next draw replaces the buffer.
void DensityDrawer::onDataChanged(IEvent*) {
  if (buffer_)
    compute();
  onChange();
}

void DensityDrawer::compute() {
  if (!buffer_ || !buffer_->valid() || !data_)
    return;
  int const width = buffer_->width(), height = buffer_->height();
  // The window is set before the scan count and the grid are read, so that both belong to it.
  data_->setTimeWindow(viewFrom_, viewTo_);
  uint32_t const n = data_->getScanCount();
  uint32_t const cols = data_->getColumns(), rows = data_->getRows();
  uint32_t const* grid = data_->getGrid();
  // Counts of many cells meeting in one pixel are summed in 64 bits.
  vector<uint64_t> sums(unsigned(width) * unsigned(height), uint64_t(0));
  // Without a grid the sums stay 0 and the pixels are still written below, so no old picture
  // remains.
  if (grid && cols > 0 && rows > 0) {
    for (uint32_t i = 0; i < rows; ++i) {
      // Scales the row down to the buffer: with 100 rows and 40 pixels, rows 0 to 2 meet in pixel
      // 0 and row 3 goes to pixel 1. The product is taken in size_t before the division.
      size_t const y = size_t(i) * size_t(height) / rows;
      uint64_t* line = sums.data() + y * size_t(width);
      uint32_t const* cells = grid + size_t(i) * cols;
      for (uint32_t j = 0; j < cols; ++j)
        line[size_t(j) * size_t(width) / cols] += cells[j];
    }
  }
  // With 250 scans the factor is 0.4, so a sum of 50 is coloured as 20 percent; no scans give 0
  // instead of a division by zero.
  double const percent = n == 0 ? 0 : 100.0 / n;
  for (int y = 0; y < height; ++y) {
    uint32_t* pixels = buffer_->row(y);
    uint64_t const* line = sums.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x)
      pixels[x] = gradient_.map(double(line[x]) * percent);
  }
}

void DensityDrawer::draw(cairo_t* cr, Point size) {
  // Cleared first, so that a drawing that stops early does not leave the previous rectangle
  // behind.
  plot_ = Rect();
  ChartLook const l = look();
  if (!l.font)
    return;
  setChartColor(cr, l.background);
  cairo_paint(cr);
  if (!data_)
    return;
  ChartRange const frequencies = data_->getFrequencyRange();
  // No scan yet, or a range or grid with nothing in it: the background only.
  if (!(frequencies.min < frequencies.max) || data_->getColumns() == 0 || data_->getRows() == 0)
    return;
  ScaledFont* font = l.font;
  int const fh = int(font->getHeight()), W = size.x, H = size.y;
  if (!drawScale(cr, font, l.text, gradient_, "%", H, &scaleLabelWidth_))
    return;
  // Read only after drawScale, which is handed the width's address.
  int const S = scaleLabelWidth_;

  ChartRange const levelRange = data_->getLevelRange();
  ref_ptr<ValueAxisLabelLayout> levels = new ValueAxisLabelLayout(data_->getLevelUnit(), false, false, false);
  if (!levels->layout(levelRange.min, levelRange.max, fh, H - 3 * fh, fh, font, false))
    return;
  // Keeps the widest labels seen so far, so the plot's left edge does not jump back when labels
  // get shorter.
  levelLabelWidth_ = std::max(levelLabelWidth_, widestLabel(levels, font));
  int const L2 = levelLabelWidth_;
  setChartColor(cr, l.text);
  for (unsigned i = 0; i < levels->getCount(); ++i) {
    AxisLabel const a = levels->getLabel(i);
    showRightAligned(cr, font, S + 3 * fh + L2,
                     H - fh / 2 - fh - (a.value - levels->getMin()) * levels->getScale(), a.text);
  }

  // With W 500, S 40, L2 30 and fh 10, the plot is 390 wide and runs from X0 105 to 495, half a
  // font height from the right edge.
  int const plotWidth = W - S - L2 - 4 * fh, plotHeight = H - 3 * fh;
  int const X0 = S + 3 * fh + L2 + fh / 2;
  if (plotWidth <= 0 || plotHeight <= 0)
    return;
  ref_ptr<ValueAxisLabelLayout> xs = new ValueAxisLabelLayout(data_->getXUnit(), false, false, false);
  if (!xs->layout(frequencies.min, frequencies.max, fh / 2, plotWidth, fh / 2, font, true))
    return;
  for (unsigned i = 0; i < xs->getCount(); ++i) {
    AxisLabel const a = xs->getLabel(i);
    showCentred(cr, font, X0 + (a.value - xs->getMin()) * xs->getScale(), H - fh / 2, a.text);
  }

  // One pixel per grid cell at most: 200 columns in a 390 wide plot give a 200 wide buffer, 800
  // columns a 390 wide one. So compute merges cells but leaves no pixel without one.
  int const bw = int(std::min<uint32_t>(uint32_t(plotWidth), data_->getColumns()));
  int const bh = int(std::min<uint32_t>(uint32_t(plotHeight), data_->getRows()));
  if (bw > 0 && bh > 0 && (!buffer_ || buffer_->width() != bw || buffer_->height() != bh)) {
    buffer_ = new PixelBuffer(bw, bh);
    compute();
  }
  // With H 300 and fh 10 the plot spans 15 to 285, and 285 is also the height at which the lowest
  // level's label is placed.
  int const top = H - fh / 2 - fh - plotHeight;
  plot_ = Rect{X0, top, X0 + plotWidth, top + plotHeight};
  paintBuffer(cr, buffer_, X0, top, plotWidth, plotHeight);

  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  cairo_new_path(cr);
  for (unsigned i = 0; i < xs->getCount(); ++i) {
    double const x = std::trunc(X0 + (xs->getLabel(i).value - xs->getMin()) * xs->getScale());
    cairo_move_to(cr, x, top + plotHeight);
    cairo_line_to(cr, x, top);
  }
  for (unsigned i = 0; i < levels->getCount(); ++i) {
    double const y =
        std::trunc(top + plotHeight - (levels->getLabel(i).value - levels->getMin()) * levels->getScale());
    cairo_move_to(cr, X0, y);
    cairo_line_to(cr, W - fh / 2, y);
  }
  cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 0.5);
  cairo_set_line_width(cr, 1);
  // One stroke for the whole path, so the half-transparent lines do not darken where they cross.
  cairo_stroke(cr);
  cairo_restore(cr);
}
