// zorv-picture: decodes and draws one picture a server sent, apart from the program that shows
// it. The pictures' decoders (gdk-pixbuf, librsvg) can be made to crash, to work for minutes or to
// take gigabytes by a file of a few kilobytes, and none of them can be stopped once it runs; in a
// process of its own under limits of processor time and address space, with the caller's
// deadline behind them, such a picture costs only itself. A decoder taken over by a crafted
// picture finds itself confined (Confinement.h): the decoders' modules and fontconfig are loaded
// and the request read first, then the filter leaves it the answer to write and, for SVG, files
// to read, nothing else. Usage: zorv-picture CPU-SECONDS MEMORY-MEGABYTES; the request comes on
// standard input and the answer goes to standard output (drawing/PictureWire.h). Built without
// the sanitizers: their shadow memory alone would pass any address-space limit. Links nothing of
// the program's own libraries.
#include <fontconfig/fontconfig.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cairo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/PictureWire.h"
#include "drawing/helper/Confinement.h"
#ifdef ZORV_PICTURE_PROBE
#include "drawing/helper/ProbeRequests.h"
#endif

namespace {

namespace wire = picture_wire;

void setLimit(int resource, rlim_t soft, rlim_t hard) {
  rlimit limit{soft, hard};
  setrlimit(resource, &limit);
}

bool readAll(int fd, void* data, size_t length) {
  auto* p = static_cast<unsigned char*>(data);
  while (length > 0) {
    ssize_t n = read(fd, p, length);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    length -= size_t(n);
  }
  return true;
}

bool writeAll(int fd, void const* data, size_t length) {
  auto const* p = static_cast<unsigned char const*>(data);
  while (length > 0) {
    ssize_t n = write(fd, p, length);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    length -= size_t(n);
  }
  return true;
}

int answer(uint32_t status, double ownWidth = 0, double ownHeight = 0, uint32_t width = 0,
           uint32_t height = 0, unsigned char const* pixels = nullptr, size_t stride = 0) {
  wire::Answer a{wire::answerMagic, status, ownWidth, ownHeight, width, height};
  if (!writeAll(1, &a, sizeof a))
    return 1;
  for (uint32_t y = 0; y < height; ++y) {
    if (!writeAll(1, pixels + y * stride, size_t(width) * 4))
      return 1;
  }
  return 0;
}

int answerSurface(double ownWidth, double ownHeight, cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  int rc = answer(wire::drawn, ownWidth, ownHeight, uint32_t(cairo_image_surface_get_width(surface)),
                  uint32_t(cairo_image_surface_get_height(surface)), cairo_image_surface_get_data(surface),
                  size_t(cairo_image_surface_get_stride(surface)));
  cairo_surface_destroy(surface);
  return rc;
}

int drawSvg(wire::Request const& request, std::vector<unsigned char> const& bytes) {
  GError* error = nullptr;
  // From the bytes, without a base file: the picture can name no other file to load.
  RsvgHandle* handle = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
  if (!handle)
    return answer(wire::unreadable);
  rsvg_handle_set_dpi(handle, 90);
  double width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
    gboolean hasWidth, hasHeight, hasViewBox;
    RsvgLength w, h;
    RsvgRectangle box;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &box);
    if (hasViewBox) {
      width = box.width;
      height = box.height;
    }
  }
  if (!wire::sizeOk(width, height))
    return answer(wire::tooLarge, width, height);
  if (request.width == 0 || request.height == 0)
    return answer(wire::drawn, width, height);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(request.width), int(request.height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    return 2;
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, request.width / width, request.height / height);
  RsvgRectangle viewport{0, 0, width, height};
  // A document that fails part way still shows what it drew.
  rsvg_handle_render_document(handle, cr, &viewport, &error);
  cairo_destroy(cr);
  return answerSurface(width, height, surface);
}

struct RasterLoad {
  bool tooLarge = false;
  bool refused = false;
  bool sized = false;
  int width = 0;
  int height = 0;
  // The lowest row decoded: a file cut short never reaches the last one.
  int bottom = 0;
};

void onAreaUpdated(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
  auto* load = static_cast<RasterLoad*>(data);
  load->bottom = y + height > load->bottom ? y + height : load->bottom;
}

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* load = static_cast<RasterLoad*>(data);
  load->sized = true;
  load->width = width;
  load->height = height;
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  // SVG never goes through gdk-pixbuf's loader, which would follow its references.
  if (!format || gdk_pixbuf_format_is_scalable(format))
    load->refused = true;
  else if (!wire::sizeOk(width, height))
    load->tooLarge = true;
  // Asking for a tiny picture stops the decoder from allocating the refused one's pixels.
  if (load->refused || load->tooLarge)
    gdk_pixbuf_loader_set_size(loader, 1, 1);
}

// The loader of the decoder for these bytes, with the decoder's module loaded now: once confined
// the helper could not open it. Chosen as gdk-pixbuf's own loader chooses where it asks GIO (the
// usual build): by the content type the bytes show, the format it lists first of that type. Null
// when no decoder reads them, or (scalable set) when they are SVG, which never goes through
// gdk-pixbuf's loader, as that would follow its references.
GdkPixbufLoader* loaderFor(std::vector<unsigned char> const& bytes, bool& scalable) {
  // The head of the file is where every picture type's mark lies (and more would only be scanned
  // for text).
  gchar* type =
      g_content_type_guess(nullptr, bytes.data(), bytes.size() < 4096 ? bytes.size() : 4096, nullptr);
  GSList* formats = gdk_pixbuf_get_formats();
  GdkPixbufFormat* chosen = nullptr;
  for (GSList* f = formats; f && !chosen; f = f->next) {
    auto* format = static_cast<GdkPixbufFormat*>(f->data);
    if (gdk_pixbuf_format_is_disabled(format))
      continue;
    gchar** mimeTypes = gdk_pixbuf_format_get_mime_types(format);
    for (gchar** m = mimeTypes; m && *m && !chosen; ++m) {
      gchar* formatType = g_content_type_from_mime_type(*m);
      if (formatType && g_content_type_equals(formatType, type))
        chosen = format;
      g_free(formatType);
    }
    g_strfreev(mimeTypes);
  }
  g_slist_free(formats);
  g_free(type);
  if (!chosen)
    return nullptr;
  if (gdk_pixbuf_format_is_scalable(chosen)) {
    scalable = true;
    return nullptr;
  }
  gchar* name = gdk_pixbuf_format_get_name(chosen);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(name, nullptr);
  g_free(name);
  // PNG text chunks are converted from Latin-1, whose converter the C library loads on its
  // first use; it stays loaded.
  g_free(g_convert("z", 1, "UTF-8", "ISO-8859-1", nullptr, nullptr, nullptr));
  return loader;
}

bool contains(std::vector<unsigned char> const& bytes, char const* text) {
  size_t n = std::strlen(text);
  return bytes.size() >= n && memmem(bytes.data(), bytes.size(), text, n) != nullptr;
}

// What an SVG's rendering may read once confined: the system's files (librsvg loads the decoder
// of an embedded picture on first use, and font folders link into /usr/share) and, for text,
// fontconfig's font and cache folders. Fontconfig reads its configuration and caches now; the
// text then opens only font files.
std::vector<std::string> svgReadable(std::vector<unsigned char> const& bytes) {
  std::vector<std::string> readable{"/usr"};
  // Every text element's name holds it; a false match costs the fonts' start only.
  if (!contains(bytes, "text") || !FcInit())
    return readable;
  FcConfig* config = FcConfigGetCurrent();
  for (FcStrList* list : {FcConfigGetFontDirs(config), FcConfigGetCacheDirs(config)}) {
    while (FcChar8* dir = FcStrListNext(list))
      readable.emplace_back(reinterpret_cast<char const*>(dir));
    FcStrListDone(list);
  }
  return readable;
}

int drawRaster(wire::Request const& request, std::vector<unsigned char> const& bytes,
               GdkPixbufLoader* loader) {
  RasterLoad load;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &load);
  g_signal_connect(loader, "area-updated", G_CALLBACK(onAreaUpdated), &load);
  bool sizeOnly = request.width == 0 || request.height == 0;
  size_t at = 0;
  bool ok = true;
  // Decoded whole even when only the size is asked for: a file cut short or broken after its
  // header is no picture, and shows as missing rather than as an empty frame.
  while (ok && at < bytes.size() && !load.refused && !load.tooLarge) {
    size_t piece = bytes.size() - at < 65536 ? bytes.size() - at : 65536;
    ok = gdk_pixbuf_loader_write(loader, bytes.data() + at, piece, nullptr);
    at += piece;
  }
  if (load.refused)
    return answer(wire::refused);
  if (load.tooLarge)
    return answer(wire::tooLarge, load.width, load.height);
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  if (load.refused)
    return answer(wire::refused);
  if (!pixbuf || !ok)
    return answer(wire::unreadable);
  int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  // The decoders accept a file cut short and leave the rest of the picture blank.
  if (load.bottom < height)
    return answer(wire::unreadable);
  // The header may have lied; what was decoded is held to the same limits.
  if (!wire::sizeOk(width, height))
    return answer(wire::tooLarge, width, height);
  if (sizeOnly)
    return answer(wire::drawn, width, height);
  GdkPixbuf* scaled = pixbuf;
  if (uint32_t(width) != request.width || uint32_t(height) != request.height) {
    scaled = gdk_pixbuf_scale_simple(pixbuf, int(request.width), int(request.height), GDK_INTERP_HYPER);
    if (!scaled)
      return 2;
  }
  int channels = gdk_pixbuf_get_n_channels(scaled);
  if (gdk_pixbuf_get_bits_per_sample(scaled) != 8 || (channels != 3 && channels != 4))
    return answer(wire::unreadable);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(request.width), int(request.height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    return 2;
  unsigned char* dst = cairo_image_surface_get_data(surface);
  size_t dstStride = size_t(cairo_image_surface_get_stride(surface));
  unsigned char const* src = gdk_pixbuf_read_pixels(scaled);
  size_t srcStride = size_t(gdk_pixbuf_get_rowstride(scaled));
  for (uint32_t y = 0; y < request.height; ++y) {
    unsigned char const* s = src + y * srcStride;
    unsigned char* d = dst + y * dstStride;
    for (uint32_t x = 0; x < request.width; ++x, s += channels, d += 4) {
      // Premultiplied with exact rounding: t = c * a + 127, then (t + t / 256) / 256.
      unsigned a = channels == 4 ? s[3] : 255;
      auto mul = [a](unsigned c) {
        unsigned t = c * a + 127;
        return (unsigned char)((t + t / 256) / 256);
      };
      uint32_t pixel =
          (uint32_t(a) << 24) | (uint32_t(mul(s[0])) << 16) | (uint32_t(mul(s[1])) << 8) | mul(s[2]);
      std::memcpy(d, &pixel, 4);
    }
  }
  cairo_surface_mark_dirty(surface);
  return answerSurface(width, height, surface);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  rlim_t cpu = rlim_t(std::strtoul(argv[1], nullptr, 10));
  rlim_t memory = rlim_t(std::strtoul(argv[2], nullptr, 10)) << 20;
  // First of all, before any library runs: past the soft processor limit the kernel sends
  // SIGXCPU, a second later SIGKILL; the address space holds every allocation of every thread.
  // No core file and no file written. A write past the file size limit fails instead of
  // ending the helper: fontconfig writes its cache for a font folder that has none (a user's own
  // fonts, a new home), and SIGXFSZ killed every SVG with text under such a home.
  setLimit(RLIMIT_CORE, 0, 0);
  signal(SIGXFSZ, SIG_IGN);
  setLimit(RLIMIT_FSIZE, 0, 0);
  if (cpu > 0)
    setLimit(RLIMIT_CPU, cpu, cpu + 1);
  if (memory > 0)
    setLimit(RLIMIT_AS, memory, memory);
  picture_helper::closeInheritedDescriptors();
  if (!picture_helper::forbidNewPrivileges())
    return 2;
  wire::Request request;
  if (!readAll(0, &request, sizeof request) || request.magic != wire::requestMagic ||
      request.length > wire::maxBytes || request.width > wire::maxSide || request.height > wire::maxSide)
    return 2;
  std::vector<unsigned char> bytes(request.length);
  if (!readAll(0, bytes.data(), bytes.size()))
    return 2;
  bool svg = request.kind == wire::svg;
  if (!svg && request.kind != wire::raster)
    return answer(wire::refused);
#ifdef ZORV_PICTURE_PROBE
  std::string probe = picture_helper::probeIn(bytes);
#else
  std::string probe;
#endif
  // Everything decoding loads is loaded before the filter; a raster picture's decoder is chosen
  // here, from the bytes, without decoding any of them.
  picture_helper::Reading reading = picture_helper::Reading::nothing;
  std::vector<std::string> readable;
  GdkPixbufLoader* loader = nullptr;
  if (svg) {
    reading = picture_helper::Reading::readOnly;
    readable = svgReadable(bytes);
  } else if (probe.empty()) {
    bool scalable = false;
    loader = loaderFor(bytes, scalable);
    if (!loader)
      return answer(scalable ? wire::refused : wire::unreadable);
  }
  if (!picture_helper::confine(reading, readable))
    return 2;
#ifdef ZORV_PICTURE_PROBE
  if (!probe.empty())
    return answer(picture_helper::tryProbe(probe) ? wire::drawn : wire::unreadable, 1, 1);
#endif
  return svg ? drawSvg(request, bytes) : drawRaster(request, bytes, loader);
}
