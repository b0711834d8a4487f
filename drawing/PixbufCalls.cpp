// gdk-pixbuf opened on first use (PixbufCalls.h). Loading it and the libraries it brings (GIO,
// GObject, GLib, the JPEG decoder and what they need) at start made the program's way to its
// first painted window longer, and most sessions show no raster picture from a file.
#include "drawing/PixbufCalls.h"

#include <dlfcn.h>

#include <cstdio>

#include "runtime/Vector.h"

namespace {

template <class F>
bool findPixbufCall(void* library, char const* name, F& call) {
  call = reinterpret_cast<F>(dlsym(library, name));
  return call != nullptr;
}

}  // namespace

PixbufCalls const* pixbufCalls() {
  static PixbufCalls const* const calls = []() -> PixbufCalls const* {
    char const* name = "libgdk_pixbuf-2.0.so.0";
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      char const* why = dlerror();
      cout << "raster pictures cannot be read or written: " << (why ? why : name) << '\n';
      return nullptr;
    }
    static PixbufCalls found;
    // The GLib calls come through the library's own dependencies.
    if (!findPixbufCall(library, "gdk_pixbuf_new", found.newPixbuf) ||
        !findPixbufCall(library, "gdk_pixbuf_new_from_file", found.newFromFile) ||
        !findPixbufCall(library, "gdk_pixbuf_get_file_info", found.fileInfo) ||
        !findPixbufCall(library, "gdk_pixbuf_format_is_scalable", found.isScalable) ||
        !findPixbufCall(library, "gdk_pixbuf_get_width", found.width) ||
        !findPixbufCall(library, "gdk_pixbuf_get_height", found.height) ||
        !findPixbufCall(library, "gdk_pixbuf_get_n_channels", found.channels) ||
        !findPixbufCall(library, "gdk_pixbuf_get_bits_per_sample", found.bitsPerSample) ||
        !findPixbufCall(library, "gdk_pixbuf_get_rowstride", found.rowstride) ||
        !findPixbufCall(library, "gdk_pixbuf_get_pixels", found.pixels) ||
        !findPixbufCall(library, "gdk_pixbuf_read_pixels", found.readPixels) ||
        !findPixbufCall(library, "gdk_pixbuf_scale_simple", found.scaleSimple) ||
        !findPixbufCall(library, "gdk_pixbuf_save_to_buffer", found.saveToBuffer) ||
        !findPixbufCall(library, "gdk_pixbuf_save", found.save) ||
        !findPixbufCall(library, "g_object_ref", found.ref) ||
        !findPixbufCall(library, "g_object_unref", found.unref) ||
        !findPixbufCall(library, "g_clear_error", found.clearError)) {
      cout << "raster pictures cannot be read or written: " << name << " lacks a call\n";
      return nullptr;
    }
    return &found;
  }();
  return calls;
}
