// TextBlock: text word-wrapped into lines within a width and a height limit in one scaled font,
// measured and drawn left- or right-aligned (chart legends, printed text). Lines break at the
// last blank that still fits, else inside a word; never inside a UTF-8 sequence.
#pragma once

#include <cairo.h>

#include "base/RefPtr.h"
#include "base/Text.h"
#include "drawing/FontFace.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class TextBlock {
 public:
  static constexpr int noLimit = -1;

  // Drops the old lines and wraps the text: each "\r\n"-separated piece is broken into lines no
  // wider than widthLimit (noLimit: one line per piece). False when a line would pass the
  // height limit (the lines that fitted stay) or without a font. Ill-formed UTF-8 is replaced.
  [[nodiscard]] bool setText(ScaledFont* font, string const& text, int widthLimit, int heightLimit);
  // The widest line and the lines' total height, truncated; measured once. Without a width
  // limit the measured width becomes the limit.
  Point getSize();
  // Draws the lines from the top-left (x, y): alignment 0 left, 1 right against x + the width
  // limit. The context's font becomes this block's.
  void draw(cairo_t* cr, double x, double y, int alignment);

  vector<string> const& lines() const { return lines_; }
  int widthLimit() const { return widthLimit_; }

 private:
  bool addLine(string const& text, int widthLimit, int heightLimit);
  bool appendLine(string const& text, int heightLimit);

  vector<string> lines_;
  ref_ptr<ScaledFont> font_;
  int widthLimit_ = noLimit;
  Point size_;
  bool measured_ = false;
};
