// Brush: the owned handle goes with the last reference.
#include "gui/draw/Brush.h"

Brush::~Brush() {
  if (handle_)
    DeleteObject(handle_);
}
