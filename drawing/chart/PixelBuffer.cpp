// PixelBuffer: the pixels, their surface and row shifts.
#include "drawing/chart/PixelBuffer.h"

#include <cstring>

#include "runtime/Alloc.h"
#include "runtime/Ostream.h"

PixelBuffer::PixelBuffer(int width, int height) {
  // Width x 4 x height in 32-bit arithmetic wraps at 32768 x 32768 and leaves a small block
  // that the rows then run past: every size here is counted in size_t and bounded first.
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide ||
      size_t(width) * size_t(height) > maxPixels) {
    if (width != 0 && height != 0)
      cout << "PixelBuffer: size " << width << "x" << height << " refused\n";
    return;
  }
  int const stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (stride <= 0)
    return;
  size_t const bytes = size_t(stride) * size_t(height);
  pixels_ = static_cast<unsigned char*>(rt_alloc(bytes));
  if (!pixels_) {
    cout << "PixelBuffer: no memory for " << width << "x" << height << "\n";
    return;
  }
  width_ = width;
  height_ = height;
  stride_ = stride;
  std::memset(pixels_, 0xFF, bytes);
  surface_ = cairo_image_surface_create_for_data(pixels_, CAIRO_FORMAT_ARGB32, width, height, stride);
}

PixelBuffer::~PixelBuffer() {
  if (surface_)
    cairo_surface_destroy(surface_);
  rt_free(pixels_);
}

void PixelBuffer::shiftRows(int n) {
  if (n == 0 || n >= height_ || n <= -height_)
    return;
  size_t const s = size_t(stride_);
  size_t const moved = size_t(height_ - (n > 0 ? n : -n)) * s;
  if (n > 0)
    std::memmove(pixels_, pixels_ + size_t(n) * s, moved);
  else
    std::memmove(pixels_ + size_t(-n) * s, pixels_, moved);
}

void PixelBuffer::fill(uint32_t color) {
  for (int y = 0; y < height_; ++y) {
    uint32_t* r = row(y);
    for (int x = 0; x < width_; ++x)
      r[x] = color;
  }
}
