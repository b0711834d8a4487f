// IPrintBlock: one piece of a printed document (a table, a text) that prints itself page by page.
#pragma once

#include <cairo.h>

#include "base/IBase.h"
#include "base/Rect.h"
#include "drawing/FontFace.h"

class IPrintBlock : public IBase {
 public:
  // Prints as much of the block as fits into the area with the font, moving the area's top down
  // by what it used. True when the page is full and the block continues on the next page, false
  // when the block is finished.
  virtual bool print(cairo_t* cr, ScaledFont* font, Rect& area) = 0;
};
