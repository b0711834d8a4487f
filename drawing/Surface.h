// Drawing targets with a known size: an in-memory image (ImageSurface), PDF, PostScript and SVG
// files (FileSurface and its kinds) and a copy in a 32-bit DIB section of a memory device context
// that the platform blits quickly (Win32Surface). Every surface paints itself scaled into another
// context and encodes itself as a raster file or buffer through gdk-pixbuf. Failures are logged
// and leave the surface empty. GUI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Text.h"
#include "platform/WinTypes.h"
#include "runtime/String.h"

typedef struct _GdkPixbuf GdkPixbuf;
class IImage;

// Encoder formats of saveToFile and saveToBuffer, as gdk-pixbuf type names: 1 "bmp", 2 "gif",
// 3 "ico", 4 "jpeg", 5 "png", 6 "svg", 7 "svgz" (0 and others: none).
namespace encoder {
inline constexpr int bmp = 1;
inline constexpr int gif = 2;
inline constexpr int ico = 3;
inline constexpr int jpeg = 4;
inline constexpr int png = 5;
inline constexpr int svg = 6;
inline constexpr int svgz = 7;
}  // namespace encoder
char const* encoderTypeName(int format);

class ISurface : public RefCounted {
 public:
  virtual cairo_surface_t* getCairoSurface() { return surface_; }
  virtual Point getSize() { return size_; }
  // Paints the whole surface scaled into the rectangle; nothing without a surface.
  virtual void paint(cairo_t* cr, RECT const& rect);
  // Encodes the pixels (alpha dropped) in the format; a new g_malloc'ed buffer the caller frees
  // with g_free. False (logged) on failure.
  [[nodiscard]] virtual bool saveToBuffer(char*& buffer, size_t& length, int format);
  // Encodes into a file, written beside it under a temporary name and renamed when complete.
  [[nodiscard]] virtual bool saveToFile(string const& path, int format);

 protected:
  ~ISurface() override;
  // A new RGB pixbuf of the pixels, or null (logged).
  GdkPixbuf* toPixbuf();

  cairo_surface_t* surface_ = nullptr;
  Point size_;
};

class ImageSurface : public ISurface {
 public:
  // No surface, size 0 by 0.
  ImageSurface() = default;
  // ARGB32, cleared.
  ImageSurface(int width, int height);
  // Takes over the caller's reference to a surface of that size.
  ImageSurface(cairo_surface_t* surface, int width, int height);
  // The picture rendered at the size; at its own size when the size is 0 by 0.
  ImageSurface(IImage* image, int width, int height);
  // Another surface painted into a new one of the size.
  ImageSurface(ISurface* source, int width, int height);

 protected:
  ~ImageSurface() override = default;
  // Creates the ARGB32 surface; false (logged, no surface) on failure.
  bool create(int width, int height);
};

// A vector file: cairo writes a temporary file beside the target, and releasing the surface
// completes it and renames it onto the target, so the target never holds half a file.
class FileSurface : public ImageSurface {
 public:
  enum class Kind { pdf, ps, svg };
  FileSurface(Kind kind, string const& path, int width, int height);

  string const& temporaryPath() const { return temporary_; }

 protected:
  ~FileSurface() override;

 private:
  string temporary_;
  string target_;
};

class PdfSurface final : public FileSurface {
 public:
  PdfSurface(string const& path, int width, int height) : FileSurface(Kind::pdf, path, width, height) {}
};
class PsSurface final : public FileSurface {
 public:
  PsSurface(string const& path, int width, int height) : FileSurface(Kind::ps, path, width, height) {}
};
class SvgSurface final : public FileSurface {
 public:
  SvgSurface(string const& path, int width, int height) : FileSurface(Kind::svg, path, width, height) {}
};

// A copy of another surface in a 32-bit DIB section selected into a memory device context.
class Win32Surface final : public ISurface {
 public:
  explicit Win32Surface(ISurface* source);
  HDC dc() const { return dc_; }

 private:
  ~Win32Surface() override;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
};
