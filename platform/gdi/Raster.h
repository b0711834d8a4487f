// Direct pixel work on a context's target: exact rectangles, single pixels and lines under a
// raster operation, clipped to the context's clip. cairo has no bitwise operators, so XOR and
// NOT work on the pixel words themselves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi/GdiInternal.h"

namespace platform::raster {

// 0xFFRRGGBB, the surfaces' pixel word (the top byte is ignored by RGB24 surfaces).
inline std::uint32_t pixelOf(COLORREF c) {
  return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
         GetBValue(c);
}
inline COLORREF colorOf(std::uint32_t p) {
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}
// The result of a binary raster operation (R2_*) on a pen and a destination pixel.
std::uint32_t rop2(int mode, std::uint32_t pen, std::uint32_t dest);

// A context's pixels, open for writing between construction and destruction (which tells cairo
// what changed). Empty (no surface) for the screen context.
class Pixels {
 public:
  explicit Pixels(DeviceContext& dc);
  ~Pixels();
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;
  bool empty() const { return !data_; }
  bool visible(int x, int y) const;  // surface coordinates
  std::uint32_t* row(int y) const {
    return reinterpret_cast<std::uint32_t*>(data_ + std::intptr_t(y) * stride_);
  }
  // A surface rectangle, intersected with each clip rectangle in turn.
  template <class F>
  void forEachClipped(const RECT& r, F&& f) const {
    for (const RECT* c = clip_; c != clip_ + clipCount_; ++c) {
      RECT part{std::max(r.left, c->left), std::max(r.top, c->top), std::min(r.right, c->right),
                std::min(r.bottom, c->bottom)};
      if (part.left < part.right && part.top < part.bottom)
        f(part);
    }
  }
  void fill(const RECT& surfaceRect, std::uint32_t pixel);
  void plot(int x, int y, std::uint32_t pen, int mode);
  // A raster operation over a whole surface rectangle.
  void apply(const RECT& surfaceRect, std::uint32_t pen, int mode);
  void invert(int x, int y);

 private:
  DeviceContext& dc_;
  unsigned char* data_ = nullptr;
  int stride_ = 0;
  int width_ = 0;
  int height_ = 0;
  // The clip's rectangles, inside the surface: in place for the few a paint has (a line or a
  // fill makes one of these each), on the heap beyond.
  RECT few_[4];
  std::vector<RECT> many_;
  const RECT* clip_ = few_;
  int clipCount_ = 0;
};

// Fills a surface rectangle, within the clip, with one colour.
void fillSolid(DeviceContext& dc, const RECT& surfaceRect, COLORREF color);

// Fills a logical rectangle with a brush (solid, system colour or pattern); false for an
// invalid brush, true (nothing drawn) for a hollow one.
bool fillWithBrush(DeviceContext& dc, const RECT& logical, HBRUSH brush);

}  // namespace platform::raster
