// Region: thin calls over the region handle; a region without a handle answers nothing.
#include "gui/draw/Region.h"

Region::~Region() {
  if (handle_)
    DeleteObject(handle_);
}

bool Region::containsPoint(Point p) const {
  return handle_ && PtInRegion(handle_, p.x, p.y);
}

bool Region::intersectsRect(Rect const& r) const {
  return handle_ && RectInRegion(handle_, r.asRECT());
}

Rect Region::getBounds() const {
  Rect r;
  if (handle_)
    GetRgnBox(handle_, r.asRECT());
  return r;
}

void Region::offset(Point by) {
  if (handle_)
    OffsetRgn(handle_, by.x, by.y);
}

int Region::combine(Region const* other, int mode) {
  if (!handle_ || !other || !other->handle_)
    return ERROR_REGION;
  return CombineRgn(handle_, handle_, other->handle_, mode);
}
