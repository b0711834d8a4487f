// A memory context over a 32-bit top-down DIB section filled with one colour, for tests that
// read back what GDI and the text calls drew, pixel by pixel.
#pragma once

#include <algorithm>

#include "platform/Win32.h"

namespace gdi_testing {

class SectionCanvas {
 public:
  SectionCanvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) : w_(w), h_(h), fill_(fill) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH b = CreateSolidBrush(fill);
    RECT all{0, 0, w, h};
    FillRect(dc_, &all, b);
    DeleteObject(b);
  }
  ~SectionCanvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  SectionCanvas(SectionCanvas const&) = delete;
  SectionCanvas& operator=(SectionCanvas const&) = delete;

  HDC dc() const { return dc_; }
  COLORREF at(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
  // Bounding box of every pixel not in the fill colour; empty when nothing was drawn.
  RECT ink() const {
    RECT r{w_, h_, 0, 0};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (at(x, y) != fill_) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  bool samePixels(SectionCanvas const& other) const {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (at(x, y) != other.at(x, y))
          return false;
    return true;
  }

 private:
  int w_, h_;
  COLORREF fill_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace gdi_testing
