// X cursors for cursor handles: the system cursors from the cursor font, the program's own from
// their pixels (two colours and the mask, hot spot kept). Each is made once and kept.
#include <X11/cursorfont.h>

#include "platform/WinResource.h"
#include "platform/resources/Icons.h"
#include "platform/x11/X11Internal.h"

namespace platform::x11 {
namespace {

struct SystemShape {
  LPCWSTR id;
  unsigned shape;
};

constexpr unsigned noShape = ~0u;

unsigned systemShape(HCURSOR cursor) {
  const SystemShape table[] = {
      {IDC_ARROW, XC_left_ptr},
      {IDC_IBEAM, XC_xterm},
      {IDC_WAIT, XC_watch},
      {IDC_CROSS, XC_crosshair},
      {IDC_SIZENWSE, XC_bottom_right_corner},
      {IDC_SIZENESW, XC_bottom_left_corner},
      {IDC_SIZEWE, XC_sb_h_double_arrow},
      {IDC_SIZENS, XC_sb_v_double_arrow},
      {IDC_SIZEALL, XC_fleur},
      {IDC_NO, XC_X_cursor},
      {IDC_HAND, XC_hand2},
  };
  for (const SystemShape& s : table)
    if (LoadCursorW(nullptr, s.id) == cursor)
      return s.shape;
  return noShape;
}

// Dark pixels draw in black, light ones in white; the AND mask says where the cursor is.
Cursor fromPixels(State& s, const IconObject& icon) {
  int w = icon.width, h = icon.height;
  int stride = (w + 7) / 8;
  std::vector<char> shape(std::size_t(stride) * std::size_t(h)), mask(shape.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
      bool opaque = i < icon.mask.size() ? !icon.mask[i] : true;
      std::uint32_t c = i < icon.colour.size() ? icon.colour[i] : 0;
      bool dark = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 128;
      std::size_t at = std::size_t(y) * std::size_t(stride) + std::size_t(x / 8);
      char bit = char(1 << (x % 8));
      if (opaque)
        mask[at] |= bit;
      if (opaque && dark)
        shape[at] |= bit;
    }
  Pixmap source = XCreateBitmapFromData(s.dpy, s.root, shape.data(), unsigned(w), unsigned(h));
  Pixmap maskMap = XCreateBitmapFromData(s.dpy, s.root, mask.data(), unsigned(w), unsigned(h));
  XColor black{}, white{};
  white.red = white.green = white.blue = 0xFFFF;
  // Bits set in the source take the foreground colour: black.
  Cursor c = XCreatePixmapCursor(s.dpy, source, maskMap, &black, &white, unsigned(icon.hotspotX),
                                 unsigned(icon.hotspotY));
  XFreePixmap(s.dpy, source);
  XFreePixmap(s.dpy, maskMap);
  return c;
}

}  // namespace

Cursor cursorFor(State& s, HCURSOR cursor) {
  if (!cursor)
    return 0;
  auto it = s.cursors.find(cursor);
  if (it != s.cursors.end())
    return it->second;
  Cursor c = 0;
  unsigned shape = systemShape(cursor);
  if (shape != noShape) {
    c = XCreateFontCursor(s.dpy, shape);
  } else if (std::shared_ptr<IconObject> icon = findIcon(cursor)) {
    if (icon->width > 0 && icon->height > 0)
      c = fromPixels(s, *icon);
  }
  s.cursors[cursor] = c;
  return c;
}

void releaseCursors(State& s) {
  for (auto& [handle, c] : s.cursors)
    if (c)
      XFreeCursor(s.dpy, c);
  s.cursors.clear();
}

}  // namespace platform::x11
