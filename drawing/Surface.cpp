// Surfaces (Surface.h): creation, painting, encoding, file surfaces and the DIB copy.
#include "drawing/Surface.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <unistd.h>

#include <cstdio>

#include "common/files/TempFiles.h"
#include "drawing/Cairo.h"
#include "drawing/Image.h"
#include "drawing/PixbufCalls.h"
#include "platform/CairoDc.h"
#include "platform/Win32.h"

namespace {

// The directory of a path with its separator; "./" for a bare name.
string directoryOf(string const& path) {
  // Here i is one past the character tested, so the unsigned counter stops at 0 without wrapping.
  // "out/a.pdf" gives "out/" and "/a.pdf" gives "/". Temporary files go into this directory
  // because rename works only within one filesystem.
  for (unsigned i = path.size(); i > 0; --i)
    if (path[i - 1] == '/')
      return path.substr(0, i);
  return "./";
}

}  // namespace

char const* encoderTypeName(int format) {
  // The empty entry at 0 lets the encoder constants index the table directly.
  static char const* const names[] = {"", "bmp", "gif", "ico", "jpeg", "png", "svg", "svgz"};
  return format >= 1 && format <= 7 ? names[format] : "";
}

ISurface::~ISurface() {
  // A derived destructor that releases the surface itself sets surface_ to null, or it would be
  // destroyed twice.
  if (surface_)
    cairo_surface_destroy(surface_);
}

void ISurface::paint(cairo_t* cr, RECT const& rect) {
  // The size is the divisor of the scale below, so an empty surface must stop here.
  if (!surface_ || size_.x <= 0 || size_.y <= 0)
    return;
  cairo_save(cr);
  // Translating before scaling keeps the offset in the caller's units. A 200 by 100 surface in a
  // rectangle 100 wide and 50 high is then scaled by 0.5 both ways.
  cairo_translate(cr, rect.left, rect.top);
  cairo_scale(cr, double(rect.right - rect.left) / size_.x, double(rect.bottom - rect.top) / size_.y);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

GdkPixbuf* ISurface::toPixbuf() {
  if (!surface_)
    return nullptr;
  // Keeps the converted surface alive until the pixels are read; image only borrows its pointer.
  ref_ptr<ISurface> copy;
  cairo_surface_t* image = surface_;
  // The loop below reads four bytes per pixel straight from memory, so a surface of another type
  // or format, such as a PDF one, is first painted into an ARGB32 image.
  if (cairo_surface_get_type(surface_) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface_) != CAIRO_FORMAT_ARGB32) {
    copy = new ImageSurface(this, size_.x, size_.y);
    image = copy->getCairoSurface();
    if (!image)
      return nullptr;
  }
  PixbufCalls const* gdk = pixbufCalls();
  if (!gdk)
    return nullptr;
  // Drawing that cairo still holds back must reach the memory before it is read directly.
  cairo_surface_flush(image);
  GdkPixbuf* pixbuf = gdk->newPixbuf(GDK_COLORSPACE_RGB, FALSE, 8, size_.x, size_.y);
  if (!pixbuf) {
    cout << "ImageSurface gdk_pixbuf_new failed\n";
    return nullptr;
  }
  // Each side has its own stride because rows may be padded: five RGB pixels take 15 bytes, but
  // the pixbuf's row can be longer.
  unsigned char const* src = cairo_image_surface_get_data(image);
  int srcStride = cairo_image_surface_get_stride(image);
  unsigned char* dst = gdk->pixels(pixbuf);
  int dstStride = gdk->rowstride(pixbuf);
  for (int y = 0; y < size_.y; ++y) {
    unsigned char const* s = src + size_t(y) * srcStride;
    unsigned char* d = dst + size_t(y) * dstStride;
    // Cairo's native-endian ARGB is B, G, R, A in memory; alpha is dropped as it stands.
    for (int x = 0; x < size_.x; ++x, s += 4, d += 3) {
      // Cairo stores colours premultiplied by alpha, so half-transparent white, held as 128 in all
      // four bytes, comes out as mid grey and a fully transparent pixel as black.
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
  return pixbuf;
}

bool ISurface::saveToBuffer(char*& buffer, size_t& length, int format) {
  // Cleared first, so that every failure leaves the caller a null buffer and length 0.
  buffer = nullptr;
  length = 0;
  GdkPixbuf* pixbuf = toPixbuf();
  if (!pixbuf)
    return false;
  // A pixbuf exists only where the calls were found.
  PixbufCalls const* gdk = pixbufCalls();
  GError* error = nullptr;
  gchar* out = nullptr;
  gsize outLength = 0;
  bool done = gdk->saveToBuffer(pixbuf, &out, &outLength, encoderTypeName(format), &error, nullptr);
  if (!done) {
    cout << "ImageSurface gdk_pixbuf_save_to_buffer " << (error ? error->message : "") << '\n';
    gdk->clearError(&error);
  } else {
    buffer = out;
    length = outLength;
  }
  gdk->unref(pixbuf);
  return done;
}

bool ISurface::saveToFile(string const& path, int format) {
  // The pixels are fetched before a temporary name is chosen, so a surface without any never gets
  // as far as a file.
  GdkPixbuf* pixbuf = toPixbuf();
  if (!pixbuf)
    return false;
  // A pixbuf exists only where the calls were found.
  PixbufCalls const* gdk = pixbufCalls();
  // Written beside the target and renamed: a failing encoder leaves no broken file behind.
  string temporary = tempFileName(directoryOf(path), string());
  GError* error = nullptr;
  bool done = gdk->save(pixbuf, temporary.c_str(), encoderTypeName(format), &error, nullptr);
  if (!done) {
    cout << "ImageSurface gdk_pixbuf_save " << (error ? error->message : "") << '\n';
    gdk->clearError(&error);
  } else if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    cout << "ImageSurface rename " << temporary << " to " << path << " failed\n";
    done = false;
  }
  // Covers both a failed encoder and a failed rename; after a successful rename the temporary name
  // no longer exists.
  if (!done)
    unlink(temporary.c_str());
  gdk->unref(pixbuf);
  return done;
}

ImageSurface::ImageSurface(int width, int height) {
  create(width, height);
}

ImageSurface::ImageSurface(cairo_surface_t* surface, int width, int height) {
  // Adopted without a further reference; the base destructor releases it. The size must match the
  // surface, because toPixbuf reads that many pixels from an ARGB32 image without asking cairo for
  // its dimensions.
  surface_ = surface;
  size_ = Point{width, height};
}

bool ImageSurface::create(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through an error surface rather than null, so the status decides. The
  // members are set only after it passes.
  cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    cout << "cairo_image_surface_create(" << width << ", " << height
         << "): " << cairo_status_to_string(status) << '\n';
    cairo_surface_destroy(surface);
    return false;
  }
  surface_ = surface;
  size_ = Point{width, height};
  return true;
}

namespace {

// A plain context on a fresh surface (null, logged and the surface dropped, on failure).
cairo_t* contextFor(cairo_surface_t*& surface) {
  cairo_t* cr = cairo_create(surface);
  cairo_status_t status = cairo_status(cr);
  if (status != CAIRO_STATUS_SUCCESS) {
    cout << "cairo_create: " << cairo_status_to_string(status) << '\n';
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // The parameter refers to the caller's member, so a failure here empties the object. That is
    // why the constructors test surface_ again afterwards and reset the size.
    surface = nullptr;
    return nullptr;
  }
  return cr;
}

}  // namespace

ImageSurface::ImageSurface(IImage* image, int width, int height) {
  // Only 0 by 0 selects the picture's own size; a single zero is passed on as given.
  if (width == 0 && height == 0 && image) {
    Point own = image->getSize();
    width = own.x;
    height = own.y;
  }
  if (!create(width, height))
    return;
  if (cairo_t* cr = contextFor(surface_)) {
    if (image)
      image->draw(cr, Point{width, height});
    // The context holds its own reference to the surface; dropping it leaves surface_ as the
    // owner.
    cairo_destroy(cr);
  }
  if (!surface_)
    size_ = Point();
}

ImageSurface::ImageSurface(ISurface* source, int width, int height) {
  if (!create(width, height))
    return;
  if (cairo_t* cr = contextFor(surface_)) {
    // The source is stretched to fit, without keeping its proportions. A null source leaves the
    // new surface cleared.
    if (source)
      source->paint(cr, RECT{0, 0, width, height});
    cairo_destroy(cr);
  }
  if (!surface_)
    size_ = Point();
}

FileSurface::FileSurface(Kind kind, string const& path, int width, int height) : target_(path) {
  // In the order of the Kind enumerators, which index it.
  static char const* const extensions[] = {"pdf", "ps", "svg"};
  temporary_ = tempFileName(directoryOf(path), extensions[int(kind)]);
  cairo_surface_t* surface = nullptr;
  if (kind == Kind::pdf)
    surface = cairo_pdf_surface_create(temporary_.c_str(), width, height);
  else if (kind == Kind::ps)
    surface = cairo_ps_surface_create(temporary_.c_str(), width, height);
  else
    surface = cairo_svg_surface_create(temporary_.c_str(), width, height);
  cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    cout << "FileSurface " << path << ": " << cairo_status_to_string(status) << '\n';
    cairo_surface_destroy(surface);
    unlink(temporary_.c_str());
    // With surface_ still null the destructor returns early, so the target is not touched.
    return;
  }
  surface_ = surface;
  size_ = Point{width, height};
}

FileSurface::~FileSurface() {
  if (!surface_)
    return;
  // Finishing writes the rest of the file, and write errors may show only then, so the status is
  // read after it and before the reference is dropped.
  cairo_surface_finish(surface_);
  cairo_status_t status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  // The base destructor runs next and must find nothing to release.
  surface_ = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) {
    cout << "FileSurface " << target_ << ": " << cairo_status_to_string(status) << '\n';
    unlink(temporary_.c_str());
  } else if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    cout << "FileSurface rename " << temporary_ << " to " << target_ << " failed\n";
    unlink(temporary_.c_str());
  }
}

Win32Surface::Win32Surface(ISurface* source) {
  Point size = source ? source->getSize() : Point();
  if (size.x <= 0 || size.y <= 0)
    return;
  dc_ = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size.x;
  // Top-down rows, the order cairo keeps its pixels in.
  info.bmiHeader.biHeight = -size.y;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = DWORD(size_t(size.x) * size.y * 4);
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_) {
    cout << "Win32Surface: CreateDIBSection failed\n";
    return;
  }
  // The bitmap has to be selected before cairo gets the device context, since drawing lands in the
  // selected bitmap. The previous one is kept for the destructor to put back.
  oldBitmap_ = SelectObject(dc_, bitmap_);
  cairo_surface_t* surface = platform::cairoSurfaceForDc(dc_);
  if (!surface) {
    cout << "cairo_win32_surface_create_alpha: no surface\n";
    return;
  }
  surface_ = surface;
  size_ = size;
  if (cairo_t* cr = contextFor(surface_)) {
    // Replaces the pixels, alpha included, instead of blending over them. The operator stays in
    // force inside paint, whose cairo_save keeps the current state.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    source->paint(cr, RECT{0, 0, size.x, size.y});
    cairo_destroy(cr);
  }
  if (!surface_)
    size_ = Point();
}

Win32Surface::~Win32Surface() {
  // The order matters: the surface draws on the device context, so it goes first, and the bitmap
  // can be deleted only once it is no longer selected.
  if (surface_) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
  if (dc_) {
    if (oldBitmap_)
      SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  if (bitmap_)
    DeleteObject(bitmap_);
}
