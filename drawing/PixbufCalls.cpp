// gdk-pixbuf opened on first use (PixbufCalls.h). Loading it and the libraries it brings (GIO,
// GObject, GLib, the JPEG decoder and what they need) at start made the program's way to its
// first painted window longer, and most sessions show no raster picture from a file.
#include "drawing/PixbufCalls.h"

#include <cstdio>

#include "drawing/LibraryCalls.h"
#include "runtime/Vector.h"

PixbufCalls const* pixbufCalls() {
  static PixbufCalls const* const calls = []() -> PixbufCalls const* {
    char const* name = "libgdk_pixbuf-2.0.so.0";
    void* library = openLibraryOnce(name, "raster pictures cannot be read or written");
    if (!library)
      return nullptr;
    static PixbufCalls found;
    // The GLib calls come through the library's own dependencies.
    if (!findLibraryCall(library, "gdk_pixbuf_new", found.newPixbuf) ||
        !findLibraryCall(library, "gdk_pixbuf_new_from_file", found.newFromFile) ||
        !findLibraryCall(library, "gdk_pixbuf_get_file_info", found.fileInfo) ||
        !findLibraryCall(library, "gdk_pixbuf_format_is_scalable", found.isScalable) ||
        !findLibraryCall(library, "gdk_pixbuf_get_width", found.width) ||
        !findLibraryCall(library, "gdk_pixbuf_get_height", found.height) ||
        !findLibraryCall(library, "gdk_pixbuf_get_n_channels", found.channels) ||
        !findLibraryCall(library, "gdk_pixbuf_get_bits_per_sample", found.bitsPerSample) ||
        !findLibraryCall(library, "gdk_pixbuf_get_rowstride", found.rowstride) ||
        !findLibraryCall(library, "gdk_pixbuf_get_pixels", found.pixels) ||
        !findLibraryCall(library, "gdk_pixbuf_read_pixels", found.readPixels) ||
        !findLibraryCall(library, "gdk_pixbuf_scale_simple", found.scaleSimple) ||
        !findLibraryCall(library, "gdk_pixbuf_save_to_buffer", found.saveToBuffer) ||
        !findLibraryCall(library, "gdk_pixbuf_save", found.save) ||
        !findLibraryCall(library, "g_object_ref", found.ref) ||
        !findLibraryCall(library, "g_object_unref", found.unref) ||
        !findLibraryCall(library, "g_clear_error", found.clearError)) {
      cout << "raster pictures cannot be read or written: " << name << " lacks a call\n";
      return nullptr;
    }
    return &found;
  }();
  return calls;
}
