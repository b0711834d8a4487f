// Pen: the owned handle goes with the last reference.
#include "gui/draw/Pen.h"

Pen::~Pen() {
  if (handle_)
    DeleteObject(handle_);
}
