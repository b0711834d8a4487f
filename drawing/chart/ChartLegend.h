// ChartLegend: the legend of one chart drawing: a swatch and a title per line, laid out in
// columns and rows on one side of the chart area, which leaves the rest to the plot. Built
// afresh for each drawing.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/Rect.h"
#include "base/RefPtr.h"
#include "drawing/FontFace.h"
#include "drawing/TextBlock.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class ChartLegend {
 public:
  struct Entry {
    string text;
    uint32_t color;
    TextBlock block;
    // Where the last draw put the swatch and the text: from the swatch's left to the text's
    // right, the row's top to the text's bottom.
    Rect box;
  };

  ChartLegend(ScaledFont* font, uint32_t textColor) : font_(font), textColor_(textColor) {}
  void add(string const& text, uint32_t color);

  // Lays the legend out at the position (legend_position) within the area and answers the
  // plot's area: the whole area when hidden, an empty one when the legend does not fit.
  Rect layout(Rect area, int position);
  // Draws the laid-out legend (nothing when hidden or failed).
  void draw(cairo_t* cr);

  Rect box() const { return box_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  vector<Entry> const& entries() const { return entries_; }

 private:
  ref_ptr<ScaledFont> font_;
  uint32_t textColor_;
  vector<Entry> entries_;
  int position_ = 0;
  int columns_ = 0;
  int rows_ = 0;
  bool laidOut_ = false;
  Rect box_;
  // Columns times the narrower of a cell and the area.
  int legendWidth_ = 0;
  // Each row's height (its tallest text).
  vector<int> rowHeights_;
};
