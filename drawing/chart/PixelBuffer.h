// PixelBuffer: an ARGB picture kept between paints (the waterfall's rows, the density picture),
// opaque white at creation, painted through a cairo image surface over the same pixels. Sizes
// are counted in size_t with cairo's stride; a size beyond the limits gives an empty buffer.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "base/RefCounted.h"

class PixelBuffer : public RefCounted {
 public:
  // Each side at most this many pixels, the whole at most maxPixels.
  static constexpr int maxSide = 32767;
  static constexpr size_t maxPixels = size_t(1) << 27;

  PixelBuffer(int width, int height);

  // False when the size was refused (or memory ran out): the buffer is then 0 x 0.
  bool valid() const { return pixels_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }
  uint32_t* row(int y) { return reinterpret_cast<uint32_t*>(pixels_ + size_t(y) * size_t(stride_)); }
  uint32_t at(int x, int y) { return row(y)[x]; }
  // The surface over the pixels (not a copy); null for an empty buffer. Flushed and marked dirty
  // by the caller around direct writes.
  cairo_surface_t* surface() const { return surface_; }
  // n > 0: row i takes row i + n; n < 0: rows move down by -n; the rows left over keep their
  // old pixels. Nothing for 0 or a shift of the whole height or more.
  void shiftRows(int n);
  // Every pixel the colour.
  void fill(uint32_t color);

 private:
  ~PixelBuffer() override;

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  unsigned char* pixels_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
};
