// The headless display: monitors from a list, surfaces kept in memory, PNG snapshots and
// pixel probes, and input injected into the queues of the windows it reaches.
#include <cairo.h>

#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Input.h"

#include "platform/gdi/GdiInternal.h"
#include "platform/headless/Headless.h"
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"
#include "runtime/UtfCodec.h"

namespace platform::headless {

// Serves window contents and input without a real screen. Both snapshot and pixel go through
// surfaceOf, which finds the top-level surface a window is drawn in and the window's place there,
// while snapshotScreen composes the top-level surfaces itself. The input functions only translate
// their arguments and pass them to the shared input path, so what they cause shows up once the
// receiving thread retrieves its messages.
HeadlessDisplay::HeadlessDisplay() : HeadlessDisplay(std::vector<Monitor>{}) {}

HeadlessDisplay::HeadlessDisplay(std::vector<Monitor> monitors) : monitors_(std::move(monitors)) {
  // The default constructor and install() without arguments both arrive here with an empty list;
  // setMonitors has no such fallback.
  if (monitors_.empty())
    monitors_.push_back(Monitor{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true});
}

HeadlessDisplay& install(std::vector<Monitor> monitors) {
  auto d = std::make_unique<HeadlessDisplay>(std::move(monitors));
  // Taken before the pointer is moved away; it stays valid only as long as the installed display
  // does.
  HeadlessDisplay& ref = *d;
  setDisplay(std::move(d));
  return ref;
}

namespace {

// The window's rectangle within its top-level surface, and that surface (made if needed).
cairo_surface_t* surfaceOf(HWND hwnd, RECT* area) {
  WndPtr w = find(hwnd);
  if (!w || !isVisible(*w))
    return nullptr;
  Wnd* top = topLevelOf(*w);
  cairo_surface_t* s = ensureSurface(*top);
  if (!s)
    return nullptr;
  *area = windowRectInSurface(*w);
  // The surface is lent, not referenced for the caller, so callers must not destroy it. On a null
  // return `area` is left unset.
  return s;
}

}  // namespace

bool snapshot(HWND hwnd, const std::string& pngPath) {
  RECT area;
  cairo_surface_t* s = surfaceOf(hwnd, &area);
  if (!s || IsRectEmpty(&area))
    return false;
  cairo_surface_flush(s);
  // If this surface cannot be made, cairo returns one in an error state, and writing it to PNG
  // then reports the failure.
  cairo_surface_t* part =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, area.right - area.left, area.bottom - area.top);
  cairo_t* cr = cairo_create(part);
  // A child at (30, 40) in the surface puts the source origin at (-30, -40), so its corner lands
  // on (0, 0).
  cairo_set_source_surface(cr, s, -area.left, -area.top);
  cairo_paint(cr);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(part, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(part);
  return ok;
}

bool snapshotScreen(const RECT& area, const std::string& pngPath) {
  int width = area.right - area.left, height = area.bottom - area.top;
  // The size is checked before the image is allocated.
  SIZE limit = topLevelSizeLimit();
  if (width <= 0 || height <= 0 || width > limit.cx || height > limit.cy)
    return false;
  // The shown top-level windows, bottom first, so that each one painted covers those below.
  std::vector<HWND> order;
  {
    Globals& g = globals();
    // The lock covers only the copying of handles; surfaces are made and painted without it.
    std::lock_guard lock(g.mutex);
    for (auto it = g.desktop->children.rbegin(); it != g.desktop->children.rend(); ++it)
      order.push_back((*it)->handle);
  }
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(screen);
  COLORREF desk = GetSysColor(COLOR_DESKTOP);
  cairo_set_source_rgb(cr, GetRValue(desk) / 255.0, GetGValue(desk) / 255.0, GetBValue(desk) / 255.0);
  cairo_paint(cr);
  for (HWND h : order) {
    // A window may have gone since its handle was copied, and is then skipped like a hidden one.
    WndPtr w = findQuiet(h);
    if (!w || !isVisible(*w))
      continue;
    cairo_surface_t* s = ensureSurface(*w);
    if (!s)
      continue;
    cairo_surface_flush(s);
    // Both rectangles are in screen coordinates: a window at (300, 200) in an area starting at
    // (250, 180) is drawn at (50, 20).
    cairo_set_source_surface(cr, s, w->rect.left - area.left, w->rect.top - area.top);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(screen, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(screen);
  return ok;
}

COLORREF pixel(HWND hwnd, int x, int y) {
  RECT area;
  cairo_surface_t* s = surfaceOf(hwnd, &area);
  if (!s)
    return CLR_INVALID;
  if (x < 0 || y < 0 || x >= area.right - area.left || y >= area.bottom - area.top)
    return CLR_INVALID;
  int sx = area.left + x, sy = area.top + y;
  if (sx < 0 || sy < 0 || sx >= cairo_image_surface_get_width(s) || sy >= cairo_image_surface_get_height(s))
    return CLR_INVALID;  // a child that lies outside its top-level window
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  if (!data)
    return CLR_INVALID;
  std::size_t stride = std::size_t(cairo_image_surface_get_stride(s));
  std::uint32_t v =
      *reinterpret_cast<const std::uint32_t*>(data + std::size_t(sy) * stride + std::size_t(sx) * 4);
  // Cairo keeps red in bits 16-23, COLORREF in the low byte: 0x00FF8000 is returned as 0x000080FF.
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void moveMouse(int x, int y) {
  inputPointerMove(POINT{x, y});
}

void mouseButton(int button, bool down) {
  inputButton(button, down);
}

void click(int x, int y, int button) {
  // The pointer moves first, so that the press and release apply at the new position.
  moveMouse(x, y);
  mouseButton(button, true);
  mouseButton(button, false);
}

void mouseWheel(int delta) {
  inputWheel(delta);
}

void keyDown(int vk) {
  // The headless keyboard has the US layout.
  InputState& s = inputState();
  // Shift is read at the moment of the call, so it must be pressed before the key it is to affect.
  char32_t ch = characterForKey(vk, s.keys[VK_SHIFT].load(), false);
  inputKey(vk, true, ch);
}

void keyUp(int vk) {
  inputKey(vk, false);
}

void pressKey(int vk) {
  keyDown(vk);
  keyUp(vk);
}

void typeChars(const std::u16string& text) {
  const char16_t* p = text.data();
  const char16_t* end = p + text.size();
  // decodeUtf16 moves `p` forward, which ends the loop; a surrogate pair is passed on as one
  // character.
  while (p < end)
    inputCharacter(utf::decodeUtf16(p, end));
}

}  // namespace platform::headless
