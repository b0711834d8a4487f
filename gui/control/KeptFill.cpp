// KeptFill: the kept brush of a control's solid fill.
#include "gui/control/KeptFill.h"

#include "gui/draw/GdiObjects.h"

void KeptFill::fill(DC* dc, Rect const& r, Color color) {
  if (!brush_ || !(color_ == color)) {
    brush_ = createSolidBrush(color);
    color_ = color;
  }
  dc->fillRect(r, brush_);
}
