// ChartLegend: the layout of entries in cells, the plot area left over, and the drawing.
#include "drawing/chart/ChartLegend.h"

#include <cmath>

#include "drawing/chart/ChartDrawer.h"

// Arranges the legend's entries in a grid and paints each as a rounded swatch followed by its
// text. Entries are added first; layout() then chooses the grid, measures the texts and cuts the
// legend's box off the area, and draw() paints from the stored box, grid and row heights. draw()
// does nothing unless the last layout() ran to its end.
void ChartLegend::add(string const& text, uint32_t color) {
  Entry& e = entries_.emplace_back();
  e.text = text;
  e.color = color;
}

Rect ChartLegend::layout(Rect area, int position) {
  position_ = position;
  // Cleared first, so that each early return below leaves draw() with nothing to paint.
  laidOut_ = false;
  box_ = Rect();
  if (position == legend_position::hidden || !font_)
    return position == legend_position::hidden ? area : Rect();
  int const width = area.right - area.left, height = area.bottom - area.top;
  // At a font height of 12, h2 is 6 and swatch is 30; draw() fills 24 of those 30 and the rest is
  // the gap before the text.
  int const fh = int(font_->getHeight()), h2 = fh / 2, swatch = fh * 5 / 2;
  if (width < 2 * h2 + swatch || height < 2 * h2 || entries_.empty())
    return Rect();
  int const room = height - 2 * h2;
  int widest = 0;
  for (Entry const& e : entries_)
    widest = std::max(widest, int(font_->getTextWidth(e.text)));
  int cell = std::max(1, swatch + widest + 2 * h2);
  int const n = int(entries_.size());
  bool const across = position == legend_position::top || position == legend_position::bottom;
  // Width 500 and cell 102 give 4 columns, and 10 entries then take 3 rows. A cell wider than the
  // area still gets one column.
  columns_ = across ? std::max(1, std::min(width / cell, n)) : 1;
  rows_ = (n + columns_ - 1) / columns_;
  if ((rows_ - 1) * h2 > room)
    return Rect();
  rowHeights_ = vector<int>(unsigned(rows_), 0);
  int used = 0;
  if (columns_ == 1) {
    // In a single column each text may use only the height that the gaps and the earlier texts
    // have left; the first one setText() refuses fails the whole layout.
    int left = room - (rows_ - 1) * h2;
    for (int i = 0; i < n; ++i) {
      Entry& e = entries_[i];
      if (!e.block.setText(font_, e.text, width - swatch - 2 * h2, left))
        return Rect();
      int h = e.block.getSize().y;
      rowHeights_[i] = h;
      left -= h;
      used += h;
    }
  } else {
    // More than one column means that a cell fits the area, so textWidth equals the widest text
    // and a row is counted as one font height.
    int const textWidth = std::min(cell, width) - 2 * h2 - swatch;
    for (int i = 0; i < n; ++i)
      (void)entries_[i].block.setText(font_, entries_[i].text, std::max(1, textWidth), TextBlock::noLimit);
    for (int r = 0; r < rows_; ++r)
      rowHeights_[r] = fh;
    used = rows_ * fh;
  }
  // Three rows of height 12 with h2 = 6 give 36 + 12 + 12 = 60: the rows, the top and bottom
  // margins, and the two gaps.
  int const legendHeight = used + 2 * h2 + (rows_ - 1) * h2;
  int const legendWidth = columns_ * std::min(cell, width);
  legendWidth_ = legendWidth;
  Rect plot = area;
  switch (position) {
    case legend_position::top:
      box_ = Rect{area.left, area.top, area.right, area.top + legendHeight};
      plot.top = box_.bottom;
      break;
    case legend_position::bottom:
      box_ = Rect{area.left, area.bottom - legendHeight, area.right, area.bottom};
      plot.bottom = box_.top;
      break;
    case legend_position::left:
    case legend_position::right: {
      // A legend at the side is centred vertically, and the plot keeps the area's full height.
      int top = area.top + (height - legendHeight) / 2;
      if (position == legend_position::left) {
        box_ = Rect{area.left, top, area.left + legendWidth, top + legendHeight};
        plot.left = box_.right;
      } else {
        box_ = Rect{area.right - legendWidth, top, area.right, top + legendHeight};
        plot.right = box_.left;
      }
      break;
    }
    default:
      return Rect();
  }
  // A legend larger than the area turns the plot's edges around, which counts as not fitting.
  if (plot.right < plot.left || plot.bottom < plot.top)
    return Rect();
  laidOut_ = true;
  return plot;
}

void ChartLegend::draw(cairo_t* cr) {
  if (!laidOut_ || !font_)
    return;
  int const fh = int(font_->getHeight()), h2 = fh / 2, swatch = fh * 5 / 2;
  // Gives back the cell width of layout(), since legendWidth_ was made as a multiple of columns_.
  int const columnWidth = legendWidth_ / columns_;
  cairo_save(cr);
  cairo_set_line_width(cr, 1);
  int y = box_.top + h2;
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      // Entries fill row by row, so the last row may be short: 10 entries in 4 columns leave 2
      // there.
      unsigned i = unsigned(r * columns_ + c);
      if (i >= entries_.size())
        break;
      Entry& e = entries_[i];
      int x = box_.left + c * columnWidth;
      double const radius = fh / 3.0;
      // The half pixel centres the outline, 1 wide, on a pixel row or column instead of smearing
      // it over two.
      double const sx = x + h2 + 0.5, sy = y + 0.5, sw = 2 * fh, sh = fh;
      cairo_new_path(cr);
      cairo_arc(cr, sx + radius, sy + radius, radius, M_PI, 1.5 * M_PI);
      cairo_arc(cr, sx + sw - radius, sy + radius, radius, 1.5 * M_PI, 2 * M_PI);
      cairo_arc(cr, sx + sw - radius, sy + sh - radius, radius, 0, 0.5 * M_PI);
      cairo_arc(cr, sx + radius, sy + sh - radius, radius, 0.5 * M_PI, M_PI);
      cairo_close_path(cr);
      setChartColor(cr, e.color);
      // The path is preserved because the stroke below outlines the same shape.
      cairo_fill_preserve(cr);
      setChartColor(cr, textColor_);
      cairo_stroke(cr);
      (void)e.block.setText(font_, e.text, std::max(1, columnWidth - 2 * h2 - swatch), TextBlock::noLimit);
      setChartColor(cr, textColor_);
      e.block.draw(cr, x + h2 + swatch, y, 0);
      Point size = e.block.getSize();
      e.box = Rect{x + h2, y, x + h2 + swatch + size.x, y + std::max(size.y, fh)};
    }
    y += rowHeights_[r] + h2;
  }
  cairo_restore(cr);
}
