// Drawer: the base of everything that paints itself with cairo (maps, charts, sliders). A
// subclass draws the whole picture in `draw`; the base paints it double-buffered into a device
// context, saves it in one of six formats, and exports it after asking the user for a file name.
// GUI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Text.h"
#include "platform/WinTypes.h"
#include "runtime/String.h"

// Export formats: number, file extension and the description the save dialog shows.
namespace export_format {
inline constexpr int bmp = 1;
inline constexpr int jpeg = 2;
inline constexpr int png = 3;
inline constexpr int pdf = 4;
inline constexpr int ps = 5;
inline constexpr int svg = 6;
// Null outside 1 to 6.
char const* extension(int format);
char const* description(int format);
}  // namespace export_format

class Drawer : public RefCounted {
 public:
  Drawer();

  // The whole picture into a context of the size (user space from (0, 0)).
  virtual void draw(cairo_t* cr, Point size) = 0;

  // Resets the context's matrix and clip, draws, logs a cairo error of the context or the back
  // buffer, and keeps the size as the last one.
  Point render(cairo_t* cr, Point size);
  // Double-buffered paint into the device context: the back buffer follows the size (replaced
  // only when it changes), is rendered whole and copied to the context at (0, 0).
  void paint(HDC dc, Point size);
  // Asks the installed file dialogs for a name to save to, then saves. Returns at once. While a
  // dialog of this drawer is open another call only raises it; a format outside 1 to 6 does
  // nothing; without installed dialogs a line is logged.
  void exportImage(int format, Point size, string const& suggestedName, HWND parent);
  // Draws into a new surface of the format and writes the file (beside it first, renamed when
  // complete). False when nothing was written (logged where it failed); a format outside 1 to 6
  // does nothing.
  [[nodiscard]] bool saveAs(string const& path, int format, Point size);

  // Fired by subclasses when their picture changed; the showing window repaints.
  Dependee* changedEvent() const { return changed_; }
  Point lastSize() const { return lastSize_; }
  cairo_surface_t* backBuffer() const { return backBuffer_; }
  int32_t pendingDialog() const { return pendingDialog_; }

 protected:
  ~Drawer() override;

 private:
  void onDialogEnded(string const& path);

  cairo_surface_t* backBuffer_ = nullptr;
  cairo_t* backContext_ = nullptr;
  Point lastSize_;
  int exportFormat_ = 0;
  int32_t pendingDialog_ = -1;
  ref_ptr<Dependee> changed_;
};
