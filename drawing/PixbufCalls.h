// gdk-pixbuf and the GLib calls that go with it, opened with the first raster picture or
// encoding instead of linked (drawing's own, not for other libraries).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

struct PixbufCalls {
  decltype(&gdk_pixbuf_new) newPixbuf = nullptr;
  decltype(&gdk_pixbuf_new_from_file) newFromFile = nullptr;
  decltype(&gdk_pixbuf_get_file_info) fileInfo = nullptr;
  decltype(&gdk_pixbuf_format_is_scalable) isScalable = nullptr;
  decltype(&gdk_pixbuf_get_width) width = nullptr;
  decltype(&gdk_pixbuf_get_height) height = nullptr;
  decltype(&gdk_pixbuf_get_n_channels) channels = nullptr;
  decltype(&gdk_pixbuf_get_bits_per_sample) bitsPerSample = nullptr;
  decltype(&gdk_pixbuf_get_rowstride) rowstride = nullptr;
  decltype(&gdk_pixbuf_get_pixels) pixels = nullptr;
  decltype(&gdk_pixbuf_read_pixels) readPixels = nullptr;
  decltype(&gdk_pixbuf_scale_simple) scaleSimple = nullptr;
  decltype(&gdk_pixbuf_save_to_buffer) saveToBuffer = nullptr;
  decltype(&gdk_pixbuf_save) save = nullptr;
  decltype(&g_object_ref) ref = nullptr;
  decltype(&g_object_unref) unref = nullptr;
  decltype(&g_clear_error) clearError = nullptr;
};

// The calls, or null (once logged) when the library or one of them is missing: raster pictures
// are then empty and encodings fail, as unreadable pictures and failing encoders do.
PixbufCalls const* pixbufCalls();
