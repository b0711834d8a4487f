// SliceLegend: layout in columns and rows, and the swatches and texts.
#include "drawing/chart/SliceLegend.h"

#include <cmath>

#include "drawing/chart/ChartDrawer.h"

// Places swatches and texts at one edge of an area and paints them there. Entries are added first;
// layout then chooses the columns and row heights, fixes the box and hands back the area that
// remains for the plot. Painting relies on the columns, row heights and box stored by the last
// layout, so entries belong in before it, and nothing is drawn when that layout failed.
void SliceLegend::add(string const& text, uint32_t color) {
  Entry& e = entries_.emplace_back();
  e.text = text;
  e.color = color;
}

bool SliceLegend::layout(Rect area, int position, Rect* rest) {
  laidOut_ = false;
  box_ = Rect();
  if (position == legend_position::hidden || !font_ || entries_.empty())
    return false;
  int const width = area.right - area.left, height = area.bottom - area.top;
  int const fh = int(font_->getHeight()), g = fh / 3, swatch = fh * 5 / 2;
  if (width < 2 * g + swatch || height < 2 * g)
    return false;
  int const room = height - 2 * g;
  int widest = 0;
  for (Entry const& e : entries_)
    widest = std::max(widest, int(font_->getTextWidth(e.text)));
  int const cell = std::max(1, swatch + widest + 2 * g);
  int const n = int(entries_.size());
  bool const across = position == legend_position::top || position == legend_position::bottom;
  // At the top or bottom as many cells as fit stand side by side, but no more than there are
  // entries; at the sides there is one column. With a font height of 12, g is 4 and the swatch 30,
  // so a widest text of 50 gives a cell of 88: five entries in a width of 300 make 3 columns and 2
  // rows.
  columns_ = across ? std::max(1, std::min(width / cell, n)) : 1;
  rows_ = (n + columns_ - 1) / columns_;
  if ((rows_ - 1) * g > room)
    return false;
  rowHeights_ = vector<int>(unsigned(rows_), 0);
  int used = 0;
  if (columns_ == 1) {
    // The gaps between rows are taken off first; each text then gets what the texts above it left
    // as its height limit.
    int left = room - (rows_ - 1) * g;
    for (int i = 0; i < n; ++i) {
      Entry& e = entries_[i];
      if (!e.block.setText(font_, e.text, std::max(1, width - swatch - 2 * g), left))
        return false;
      int const h = e.block.getSize().y;
      rowHeights_[i] = h;
      left -= h;
      used += h;
    }
  } else {
    for (int r = 0; r < rows_; ++r)
      rowHeights_[r] = fh;
    used = rows_ * fh;
  }
  int const legendHeight = used + 2 * g + (rows_ - 1) * g;
  int legendWidth = columns_ * std::min(cell, width);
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
      legendWidth = std::max(legendWidth, minimumWidth_);
      if (legendWidth > width)
        return false;
      int const top = area.top + (height - legendHeight) / 2;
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
      return false;
  }
  // Catches a top or bottom legend taller than the area, whose row heights were not checked
  // against the room above.
  if (plot.right < plot.left || plot.bottom < plot.top)
    return false;
  // The box moves only after the plot was cut from its old edges, so the shift does not change the
  // area handed back.
  box_ = Rect{box_.left + g, box_.top + g, box_.right + g, box_.bottom + g};
  *rest = plot;
  laidOut_ = true;
  return true;
}

void SliceLegend::draw(cairo_t* cr, uint32_t textColor) {
  if (!laidOut_)
    return;
  int const fh = int(font_->getHeight()), g = fh / 3, swatch = fh * 5 / 2;
  int const columnWidth = (box_.right - box_.left) / columns_;
  cairo_save(cr);
  cairo_set_line_width(cr, 1);
  int y = box_.top + g;
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      unsigned const i = unsigned(r * columns_ + c);
      // The last row may hold fewer entries than there are columns.
      if (i >= entries_.size())
        break;
      Entry& e = entries_[i];
      int const x = box_.left + c * columnWidth;
      double const radius = fh / 3.0;
      // The half pixel puts the one-pixel outline on whole pixels instead of blurring it over two.
      double const sx = x + g + 0.5, sy = y + 0.5, sw = 2 * fh, sh = fh;
      cairo_new_path(cr);
      // Only the corners are given: cairo joins each arc to the end of the one before with a
      // straight line, which makes the sides.
      cairo_arc(cr, sx + radius, sy + radius, radius, M_PI, 1.5 * M_PI);
      cairo_arc(cr, sx + sw - radius, sy + radius, radius, 1.5 * M_PI, 2 * M_PI);
      cairo_arc(cr, sx + sw - radius, sy + sh - radius, radius, 0, 0.5 * M_PI);
      cairo_arc(cr, sx + radius, sy + sh - radius, radius, 0.5 * M_PI, M_PI);
      cairo_close_path(cr);
      setChartColor(cr, e.color);
      // Keeps the path so that the stroke below can outline the same shape.
      cairo_fill_preserve(cr);
      setChartColor(cr, textColor);
      cairo_stroke(cr);
      (void)e.block.setText(font_, e.text, std::max(1, columnWidth - 2 * g - swatch), TextBlock::noLimit);
      e.block.draw(cr, x + g + swatch, y, 0);
    }
    y += rowHeights_[r] + g;
  }
  cairo_restore(cr);
}
