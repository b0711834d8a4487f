// Bitmap: the size is read the way the system reports a bitmap's header, through GetDIBits on
// the screen DC with no bits asked for.
#include "gui/draw/Bitmap.h"

Bitmap::~Bitmap() {
  if (handle_)
    DeleteObject(handle_);
}

Point Bitmap::getSize() const {
  if (!handle_)
    return Point{};
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  HDC screen = GetDC(nullptr);
  int ok = GetDIBits(screen, handle_, 0, 0, nullptr, &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (!ok)
    return Point{};
  LONG height = info.bmiHeader.biHeight;
  return Point{info.bmiHeader.biWidth, height < 0 ? -height : height};
}
