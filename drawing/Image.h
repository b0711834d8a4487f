// Pictures loaded from local files: raster pictures through gdk-pixbuf (PixbufImage), SVG through
// librsvg (SvgImage). Both say their size and draw themselves scaled into a cairo context; an
// unreadable file gives an empty picture (size 0 by 0, draws nothing). The files come from the
// server, so sizes are checked from the file's header before any pixel is decoded, and an SVG
// is read from its bytes with no base file: it can load no other file. GUI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Text.h"
#include "runtime/String.h"

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _RsvgHandle RsvgHandle;

class IImage : public RefCounted {
 public:
  virtual Point getSize() = 0;
  // Draws the picture into the rectangle (0, 0, size) of the context's user space.
  virtual void draw(cairo_t* cr, Point size) = 0;
  virtual bool isRaster() = 0;
};

// The largest picture read: each side at most maxPictureSide pixels and at most maxPicturePixels
// in all. Larger headers are refused before decoding (a crafted header would otherwise make the
// decoder allocate gigabytes and the pixel arithmetic overflow).
inline constexpr uint32_t maxPictureSide = 32768;
inline constexpr uint64_t maxPicturePixels = uint64_t(64) << 20;

class PixbufImage final : public IImage {
 public:
  explicit PixbufImage(string const& path);
  // Takes a reference to the pixbuf (null: empty).
  explicit PixbufImage(GdkPixbuf* pixbuf);

  Point getSize() override;
  void draw(cairo_t* cr, Point size) override;
  bool isRaster() override { return true; }
  GdkPixbuf* pixbuf() const { return pixbuf_; }

 private:
  ~PixbufImage() override;
  GdkPixbuf* pixbuf_ = nullptr;
};

class SvgImage final : public IImage {
 public:
  explicit SvgImage(string const& path);

  Point getSize() override { return size_; }
  void draw(cairo_t* cr, Point size) override;
  bool isRaster() override { return false; }

 private:
  ~SvgImage() override;
  RsvgHandle* handle_ = nullptr;
  Point size_;
  double width_ = 0;
  double height_ = 0;
};

// An SvgImage for files that look like SVG, else a PixbufImage; never null.
ref_ptr<IImage> loadImage(string const& path);

// A new cairo image surface with the pixbuf's pixels (RGB24 for three channels, premultiplied
// ARGB32 for four), or null (logged) for a pixbuf that is too large or not 8-bit RGB(A).
cairo_surface_t* pixbufToSurface(GdkPixbuf* pixbuf);
