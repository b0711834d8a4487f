// SliceLegend: the legend of the pie and bar drawers: a rounded swatch and a text per slice or
// series, laid out like the line charts' legend but on a unit of a third of the font height,
// with a minimum width at the sides and the box set off by that unit. Built for each drawing.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/Rect.h"
#include "base/RefPtr.h"
#include "drawing/FontFace.h"
#include "drawing/TextBlock.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class SliceLegend {
 public:
  struct Entry {
    string text;
    uint32_t color;
    TextBlock block;
  };

  SliceLegend(ScaledFont* font, int minimumWidth) : font_(font), minimumWidth_(minimumWidth) {}
  void add(string const& text, uint32_t color);

  // Lays the legend out at the position (legend_position) within the area. False when it does
  // not fit, when hidden or without entries; else `rest` is the area it leaves.
  [[nodiscard]] bool layout(Rect area, int position, Rect* rest);
  // Draws the laid-out legend with its texts and swatch outlines in the colour.
  void draw(cairo_t* cr, uint32_t textColor);

  // The box after placing (moved right and down by the unit).
  Rect box() const { return box_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  vector<Entry> const& entries() const { return entries_; }

 private:
  ref_ptr<ScaledFont> font_;
  int minimumWidth_;
  vector<Entry> entries_;
  int columns_ = 0;
  int rows_ = 0;
  bool laidOut_ = false;
  Rect box_;
  vector<int> rowHeights_;
};
