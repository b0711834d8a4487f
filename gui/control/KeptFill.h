// KeptFill: a solid fill whose brush a control keeps between paints. Making and deleting a brush
// on every paint cost two handle table changes, and each deletion made every thread forget the
// GDI handles it had looked up last; the kept brush is made again only for another colour.
#pragma once

#include "base/Color.h"
#include "base/RefPtr.h"
#include "gui/draw/DC.h"
#include "gui/draw/Geometry.h"

class KeptFill {
 public:
  // Fills r with the colour as fillWithColor does.
  void fill(DC* dc, Rect const& r, Color color);

 private:
  ref_ptr<Brush> brush_;
  Color color_;
};
