// Drawer (Drawer.h): render, double-buffered paint, saving and the export dialog.
#include "drawing/Drawer.h"

#include "drawing/Cairo.h"
#include "drawing/FileDialogs.h"
#include "drawing/Surface.h"
#include "platform/CairoDc.h"

namespace export_format {

namespace {
struct Entry {
  char const* extension;
  char const* description;
};
// Indexed by format number minus one, so the order must follow the export_format constants: pdf is
// 4 and takes entries[3].
Entry const entries[] = {{"bmp", "Bitmap"},
                         {"jpeg", "JPEG"},
                         {"png", "Portable Network Graphics"},
                         {"pdf", "Portable Document Format"},
                         {"ps", "Postscript"},
                         {"svg", "Scalable Vector Graphics"}};
}  // namespace

char const* extension(int format) {
  return format >= 1 && format <= 6 ? entries[format - 1].extension : nullptr;
}

char const* description(int format) {
  return format >= 1 && format <= 6 ? entries[format - 1].description : nullptr;
}

}  // namespace export_format

Drawer::Drawer() : changed_(new Dependee) {
  // A one-pixel placeholder, so that paint and the destructor find a surface and context; the
  // first paint at another size replaces both.
  backBuffer_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  backContext_ = createCairo(backBuffer_);
}

Drawer::~Drawer() {
  if (pendingDialog_ != -1)
    if (IFileDialogs* dialogs = getFileDialogs())
      dialogs->cancel(pendingDialog_);
  cairo_destroy(backContext_);
  cairo_surface_destroy(backBuffer_);
}

Point Drawer::render(cairo_t* cr, Point size) {
  // paint hands in the same context each time, so a transform or clip left by the previous draw
  // would otherwise carry over.
  cairo_identity_matrix(cr);
  cairo_reset_clip(cr);
  draw(cr, size);
  // A cairo error stays with its context, which then ignores further drawing, so one check after
  // draw catches a failure anywhere in it.
  cairo_status_t context = cairo_status(cr);
  cairo_status_t surface = cairo_surface_status(cairo_get_target(cr));
  if (context != CAIRO_STATUS_SUCCESS || surface != CAIRO_STATUS_SUCCESS)
    cout << "draw context: " << cairo_status_to_string(context)
         << ", surface: " << cairo_status_to_string(surface) << '\n';
  lastSize_ = size;
  return size;
}

void Drawer::paint(HDC dc, Point size) {
  cairo_t* window = platform::cairoForDc(dc);
  if (!window) {
    cout << "Drawer::paint: no context\n";
    return;
  }
  // Negative sides count as 0, or the comparison would never match and each paint would replace
  // the buffer.
  int width = size.x > 0 ? size.x : 0, height = size.y > 0 ? size.y : 0;
  if (cairo_image_surface_get_width(backBuffer_) != width ||
      cairo_image_surface_get_height(backBuffer_) != height) {
    cairo_destroy(backContext_);
    cairo_surface_destroy(backBuffer_);
    backBuffer_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    backContext_ = createCairo(backBuffer_);
  }
  render(backContext_, size);
  cairo_surface_flush(backBuffer_);
  // The context belongs to the device context: only its state is touched, and restored.
  cairo_save(window);
  cairo_set_source_surface(window, backBuffer_, 0, 0);
  // Set after cairo_set_source_surface, since the filter belongs to the pattern that call makes.
  cairo_pattern_set_filter(cairo_get_source(window), CAIRO_FILTER_FAST);
  cairo_paint(window);
  cairo_restore(window);
}

void Drawer::exportImage(int format, Point size, string const& suggestedName, HWND parent) {
  IFileDialogs* dialogs = getFileDialogs();
  // Tested before anything is stored, so a second call leaves the waiting request's format and
  // size alone.
  if (pendingDialog_ != -1) {
    if (dialogs)
      dialogs->bringToFront(pendingDialog_);
    return;
  }
  if (!export_format::extension(format))
    return;
  if (!dialogs) {
    cout << "Drawer::exportImage: no file dialogs to ask for a file name\n";
    return;
  }
  // saveFile returns before the user answers; onDialogEnded reads both fields then.
  exportFormat_ = format;
  lastSize_ = size;
  // The drawer cancels the request when it dies, so the listener never meets a gone drawer.
  pendingDialog_ =
      dialogs->saveFile(export_format::extension(format), export_format::description(format), suggestedName,
                        parent, [this](string const& path) { onDialogEnded(path); });
}

void Drawer::onDialogEnded(string const& path) {
  // Cleared first, also for an empty path, so that the next exportImage opens a dialog and the
  // destructor cancels nothing.
  pendingDialog_ = -1;
  if (path.empty())
    return;
  // Keeps the drawer alive should saving let go of the last reference. At a count of 0 no hold is
  // taken, as dropping it would bring the count back to 0.
  ref_ptr<Drawer> hold = refCount() > 0 ? this : nullptr;
  (void)saveAs(path, exportFormat_, lastSize_);
}

bool Drawer::saveAs(string const& path, int format, Point size) {
  if (!export_format::extension(format))
    return false;
  ref_ptr<ImageSurface> surface;
  if (format == export_format::pdf)
    surface = new PdfSurface(path, size.x, size.y);
  else if (format == export_format::ps)
    surface = new PsSurface(path, size.x, size.y);
  else if (format == export_format::svg)
    surface = new SvgSurface(path, size.x, size.y);
  else
    surface = new ImageSurface(size.x, size.y);
  if (!surface->getCairoSurface())
    return false;
  cairo_t* cr = createCairo(surface->getCairoSurface());
  draw(cr, size);
  cairo_show_page(cr);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS)
    cout << "Drawer::saveAs " << path << ": " << cairo_status_to_string(status) << '\n';
  // Relies on the numbering: bmp, jpeg and png are 1 to 3 and are encoded from the finished
  // pixels, png with encoders[2]; the higher formats were given the path with their surface.
  if (format <= export_format::png) {
    static int const encoders[] = {encoder::bmp, encoder::jpeg, encoder::png};
    return surface->saveToFile(path, encoders[format - 1]);
  }
  return status == CAIRO_STATUS_SUCCESS;
}
