// Raster and SVG pictures (Image.h).
#include "drawing/Image.h"

#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "base/LogText.h"
#include "drawing/LibraryCalls.h"
#include "drawing/PixbufCalls.h"
#include "drawing/SvgBudget.h"
#include "runtime/Vector.h"

namespace {

// librsvg is opened with the first SVG picture, not linked: loading it and the libraries it
// brings (text shaping, Unicode tables, XML) at start made the program's way to its first
// painted window a quarter longer, and most sessions show no SVG at all.
struct RsvgCalls {
  decltype(&rsvg_handle_new_from_data) newFromData = nullptr;
  decltype(&rsvg_handle_set_dpi) setDpi = nullptr;
  decltype(&rsvg_handle_get_intrinsic_size_in_pixels) sizeInPixels = nullptr;
  decltype(&rsvg_handle_get_intrinsic_dimensions) dimensions = nullptr;
  decltype(&rsvg_handle_render_document) renderDocument = nullptr;
  decltype(&g_object_unref) unref = nullptr;
  decltype(&g_clear_error) clearError = nullptr;
};

// The calls, or null (once logged) when the library or one of them is missing: SVG pictures
// are then empty, as unreadable ones are.
RsvgCalls const* rsvgCalls() {
  static RsvgCalls const* const calls = []() -> RsvgCalls const* {
    void* library = openLibraryOnce("librsvg-2.so.2", "SVG pictures cannot be shown");
    if (!library)
      return nullptr;
    static RsvgCalls found;
    if (!findLibraryCall(library, "rsvg_handle_new_from_data", found.newFromData) ||
        !findLibraryCall(library, "rsvg_handle_set_dpi", found.setDpi) ||
        !findLibraryCall(library, "rsvg_handle_get_intrinsic_size_in_pixels", found.sizeInPixels) ||
        !findLibraryCall(library, "rsvg_handle_get_intrinsic_dimensions", found.dimensions) ||
        !findLibraryCall(library, "rsvg_handle_render_document", found.renderDocument) ||
        !findLibraryCall(library, "g_object_unref", found.unref) ||
        !findLibraryCall(library, "g_clear_error", found.clearError)) {
      cout << "SVG pictures cannot be shown: librsvg-2.so.2 lacks a call\n";
      return nullptr;
    }
    return &found;
  }();
  return calls;
}

// SVG files are at most this large; anything bigger is no picture a map needs.
constexpr long maxSvgBytes = 16l << 20;

bool pictureSizeOk(long width, long height) {
  return width > 0 && height > 0 && width <= long(maxPictureSide) && height <= long(maxPictureSide) &&
         uint64_t(width) * uint64_t(height) <= maxPicturePixels;
}

// The whole file, or false when it cannot be read or is larger than limit.
bool readFile(string const& path, long limit, vector<uint8_t>& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(file) : -1;
  ok = size >= 0 && size <= limit && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(unsigned(size), uint8_t(0));
    ok = size == 0 || std::fread(out.data(), 1, size_t(size), file) == size_t(size);
  }
  std::fclose(file);
  return ok;
}

// Whether the file starts like an XML or SVG text (after a byte-order mark and blanks), or is
// gzip-compressed SVG by its name.
bool looksLikeSvg(string const& path) {
  unsigned n = path.size();
  if (n >= 5 && std::memcmp(path.c_str() + n - 5, ".svgz", 5) == 0)
    return true;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return false;
  char head[256];
  size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  size_t i = 0;
  if (got >= 3 && (unsigned char)head[0] == 0xEF && (unsigned char)head[1] == 0xBB &&
      (unsigned char)head[2] == 0xBF)
    i = 3;
  while (i < got && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
    ++i;
  return i < got && head[i] == '<';
}

}  // namespace

PixbufImage::PixbufImage(string const& path) {
  PixbufCalls const* gdk = pixbufCalls();
  if (!gdk)
    return;
  int width = 0, height = 0;
  GdkPixbufFormat* format = gdk->fileInfo(path.c_str(), &width, &height);
  // SVG never goes through gdk-pixbuf's loader, which would follow its references.
  if (!format || gdk->isScalable(format))
    return;
  if (!pictureSizeOk(width, height)) {
    cout << "PixbufImage " << logSafe(path) << ": picture of " << width << "x" << height << " refused\n";
    return;
  }
  GError* error = nullptr;
  pixbuf_ = gdk->newFromFile(path.c_str(), &error);
  if (!pixbuf_) {
    cout << "gdk_pixbuf_new_from_file: " << (error ? error->message : "") << '\n';
    gdk->clearError(&error);
  } else if (!pictureSizeOk(gdk->width(pixbuf_), gdk->height(pixbuf_))) {
    // The header may have lied; what was decoded is held to the same limits.
    gdk->unref(pixbuf_);
    pixbuf_ = nullptr;
  }
}

// A pixbuf exists only where the calls were found.
PixbufImage::PixbufImage(GdkPixbuf* pixbuf) : pixbuf_(pixbuf) {
  if (pixbuf_)
    pixbufCalls()->ref(pixbuf_);
}

PixbufImage::~PixbufImage() {
  if (pixbuf_)
    pixbufCalls()->unref(pixbuf_);
}

Point PixbufImage::getSize() {
  return pixbuf_ ? Point{pixbufCalls()->width(pixbuf_), pixbufCalls()->height(pixbuf_)} : Point();
}

void PixbufImage::draw(cairo_t* cr, Point size) {
  if (!pixbuf_ || size.x <= 0 || size.y <= 0)
    return;
  PixbufCalls const* gdk = pixbufCalls();
  int width = gdk->width(pixbuf_), height = gdk->height(pixbuf_);
  cairo_surface_type_t target = cairo_surface_get_type(cairo_get_target(cr));
  cairo_surface_t* surface = nullptr;
  cairo_save(cr);
  if (target == CAIRO_SURFACE_TYPE_PDF || target == CAIRO_SURFACE_TYPE_PS ||
      target == CAIRO_SURFACE_TYPE_SVG) {
    // Vector files receive the picture at its full resolution.
    surface = pixbufToSurface(pixbuf_);
    cairo_scale(cr, double(size.x) / width, double(size.y) / height);
  } else if (size.x != width || size.y != height) {
    GdkPixbuf* scaled = gdk->scaleSimple(pixbuf_, size.x, size.y, GDK_INTERP_HYPER);
    if (scaled) {
      surface = pixbufToSurface(scaled);
      gdk->unref(scaled);
    }
  } else {
    surface = pixbufToSurface(pixbuf_);
  }
  if (surface) {
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(surface);
  }
  cairo_restore(cr);
}

cairo_surface_t* pixbufToSurface(GdkPixbuf* pixbuf) {
  PixbufCalls const* gdk = pixbufCalls();
  if (!pixbuf || !gdk)
    return nullptr;
  int width = gdk->width(pixbuf), height = gdk->height(pixbuf);
  int channels = gdk->channels(pixbuf);
  if (!pictureSizeOk(width, height)) {
    cout << "pixbufToSurface: too big " << width << "x" << height << '\n';
    return nullptr;
  }
  if (gdk->bitsPerSample(pixbuf) != 8 || (channels != 3 && channels != 4))
    return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create(channels == 3 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cout << "pixbufToSurface: OOM\n";
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  size_t dstStride = size_t(cairo_image_surface_get_stride(surface));
  unsigned char const* src = gdk->readPixels(pixbuf);
  size_t srcStride = size_t(gdk->rowstride(pixbuf));
  for (int y = 0; y < height; ++y) {
    unsigned char const* s = src + y * srcStride;
    unsigned char* d = dst + y * dstStride;
    for (int x = 0; x < width; ++x, s += channels, d += 4) {
      if (channels == 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      } else {
        // Premultiplied with exact rounding: t = c * a + 127, then (t + t / 256) / 256.
        unsigned a = s[3];
        auto mul = [a](unsigned c) {
          unsigned t = c * a + 127;
          return (unsigned char)((t + t / 256) / 256);
        };
        d[0] = mul(s[2]);
        d[1] = mul(s[1]);
        d[2] = mul(s[0]);
        d[3] = (unsigned char)a;
      }
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

SvgImage::SvgImage(string const& path) {
  vector<uint8_t> bytes;
  if (!readFile(path, maxSvgBytes, bytes)) {
    cout << "rsvg_handle_new_from_file: cannot read " << logSafe(path) << '\n';
    return;
  }
  // The renderer would inflate compressed SVG itself, past any limit: it gets the text, inflated
  // here under the same byte limit as a plain file.
  string why;
  if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
    vector<uint8_t> inflated;
    if (!inflateSvgz(bytes, maxSvgBytes, inflated, why)) {
      cout << "SvgImage " << logSafe(path) << ": refused: " << why << '\n';
      return;
    }
    bytes = std::move(inflated);
  }
  // Drawing cannot be stopped once begun, and it runs on the GUI thread: a picture that asks
  // for more work than any picture needs is refused before it reaches the renderer.
  if (!svgWithinBudget(bytes, why)) {
    cout << "SvgImage " << logSafe(path) << ": refused: " << why << '\n';
    return;
  }
  RsvgCalls const* rsvg = rsvgCalls();
  if (!rsvg)
    return;
  // From the bytes, without a base file: the picture can name no other file to load.
  GError* error = nullptr;
  handle_ = rsvg->newFromData(bytes.data(), bytes.size(), &error);
  if (!handle_) {
    cout << "rsvg_handle_new_from_file: " << (error ? error->message : "") << '\n';
    rsvg->clearError(&error);
    return;
  }
  rsvg->setDpi(handle_, 90);
  double width = 0, height = 0;
  if (!rsvg->sizeInPixels(handle_, &width, &height)) {
    gboolean hasWidth, hasHeight, hasViewBox;
    RsvgLength w, h;
    RsvgRectangle box;
    rsvg->dimensions(handle_, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &box);
    if (hasViewBox) {
      width = box.width;
      height = box.height;
    }
  }
  if (!(width >= 1 && height >= 1) || !pictureSizeOk(long(std::ceil(width)), long(std::ceil(height)))) {
    cout << "SvgImage " << logSafe(path) << ": picture of " << width << "x" << height << " refused\n";
    rsvg->unref(handle_);
    handle_ = nullptr;
    return;
  }
  width_ = width;
  height_ = height;
  size_ = Point{int(std::lround(width)), int(std::lround(height))};
}

SvgImage::~SvgImage() {
  if (handle_)
    rsvgCalls()->unref(handle_);
}

void SvgImage::draw(cairo_t* cr, Point size) {
  if (!handle_ || size.x <= 0 || size.y <= 0)
    return;
  cairo_save(cr);
  cairo_scale(cr, size.x / width_, size.y / height_);
  RsvgRectangle viewport{0, 0, width_, height_};
  GError* error = nullptr;
  // A handle exists only where the calls were found.
  if (!rsvgCalls()->renderDocument(handle_, cr, &viewport, &error)) {
    cout << "rsvg_handle_render_document: " << (error ? error->message : "") << '\n';
    rsvgCalls()->clearError(&error);
  }
  cairo_restore(cr);
}

ref_ptr<IImage> loadImage(string const& path) {
  if (looksLikeSvg(path))
    return new SvgImage(path);
  return new PixbufImage(path);
}
