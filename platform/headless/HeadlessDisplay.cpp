// The headless display: monitors from a list, surfaces kept in memory, PNG snapshots and
// pixel probes, and input injected into the queues of the windows it reaches.
#include <cairo.h>

#include <cstdlib>

#include "platform/Clock.h"

#include "platform/gdi/GdiInternal.h"
#include "platform/headless/Headless.h"
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"

namespace platform::headless {

HeadlessDisplay::HeadlessDisplay() : HeadlessDisplay(std::vector<Monitor>{}) {}

HeadlessDisplay::HeadlessDisplay(std::vector<Monitor> monitors) : monitors_(std::move(monitors)) {
  if (monitors_.empty())
    monitors_.push_back(Monitor{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true});
}

HeadlessDisplay& install(std::vector<Monitor> monitors) {
  auto d = std::make_unique<HeadlessDisplay>(std::move(monitors));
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
  return s;
}

}  // namespace

bool snapshot(HWND hwnd, const std::string& pngPath) {
  RECT area;
  cairo_surface_t* s = surfaceOf(hwnd, &area);
  if (!s || IsRectEmpty(&area))
    return false;
  cairo_surface_flush(s);
  cairo_surface_t* part =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, area.right - area.left, area.bottom - area.top);
  cairo_t* cr = cairo_create(part);
  cairo_set_source_surface(cr, s, -area.left, -area.top);
  cairo_paint(cr);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(part, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(part);
  return ok;
}

COLORREF pixel(HWND hwnd, int x, int y) {
  RECT area;
  cairo_surface_t* s = surfaceOf(hwnd, &area);
  if (!s)
    return CLR_INVALID;
  int sx = area.left + x, sy = area.top + y;
  if (x < 0 || y < 0 || sx >= area.right || sy >= area.bottom)
    return CLR_INVALID;
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(data + sy * stride + sx * 4);
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

namespace {

WPARAM mouseKeys() {
  InputState& s = inputState();
  WPARAM k = s.buttons.load();
  if (s.keys[VK_SHIFT].load())
    k |= MK_SHIFT;
  if (s.keys[VK_CONTROL].load())
    k |= MK_CONTROL;
  return k;
}

// The window that gets pointer input at the cursor: the capture window, else the deepest
// window under it; a disabled window (or one inside a disabled parent) swallows the input.
HWND pointerTarget(POINT* client) {
  InputState& s = inputState();
  POINT pt{s.cursorX.load(), s.cursorY.load()};
  HWND target = nullptr;
  HWND hit = WindowFromPoint(pt);
  if (hit) {
    WndPtr w = findQuiet(hit);
    if (w && w->queue && w->queue->capture)
      target = w->queue->capture;
  }
  if (!target) {
    // Capture held by the thread of the active window (pointer outside every window).
    HWND active = GetActiveWindow();
    if (active && GetCapture())
      target = GetCapture();
  }
  if (!target)
    target = hit;
  if (!target)
    return nullptr;
  for (HWND h = target; h; h = GetParent(h))
    if (!IsWindowEnabled(h))
      return nullptr;
  *client = pt;
  ScreenToClient(target, client);
  return target;
}

void postPointer(UINT message, WPARAM extra = 0) {
  POINT client;
  HWND target = pointerTarget(&client);
  if (!target)
    return;
  postInternal(target, message, mouseKeys() | extra, MAKELPARAM(WORD(client.x), WORD(client.y)),
               QueuedKind::Input);
}

HWND keyTarget() {
  HWND focus = GetFocus();
  if (focus)
    return focus;
  return GetActiveWindow();
}

}  // namespace

void moveMouse(int x, int y) {
  InputState& s = inputState();
  s.cursorX = x;
  s.cursorY = y;
  postPointer(WM_MOUSEMOVE);
}

void mouseButton(int button, bool down) {
  static const WPARAM bits[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
  static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  if (button < 0 || button > 2)
    return;
  InputState& s = inputState();
  if (down)
    s.buttons |= bits[button];
  else
    s.buttons &= ~bits[button];
  UINT message = downs[button] + (down ? 0 : 1);
  POINT client;
  HWND target = pointerTarget(&client);
  if (!target)
    return;
  if (down) {
    // A second press soon enough, near enough, on a window whose class asks for it.
    WndPtr w = findQuiet(target);
    ThreadQueue& q = *w->queue;
    std::uint64_t now = tickUs();
    POINT pt{s.cursorX.load(), s.cursorY.load()};
    bool dbl = (w->cls->style & CS_DBLCLKS) && q.lastClickWindow == target && q.lastClickMessage == message &&
               now - q.lastClickUs <= std::uint64_t(GetDoubleClickTime()) * 1000 &&
               std::abs(pt.x - q.lastClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(pt.y - q.lastClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl) {
      message += 2;  // WM_xBUTTONDBLCLK
      q.lastClickWindow = nullptr;
    } else {
      q.lastClickWindow = target;
      q.lastClickMessage = message;
      q.lastClickUs = now;
      q.lastClickPoint = pt;
    }
  }
  postInternal(target, message, mouseKeys(), MAKELPARAM(WORD(client.x), WORD(client.y)), QueuedKind::Input);
}

void click(int x, int y, int button) {
  moveMouse(x, y);
  mouseButton(button, true);
  mouseButton(button, false);
}

void mouseWheel(int delta) {
  HWND target = keyTarget();
  if (!target)
    return;
  InputState& s = inputState();
  postInternal(target, WM_MOUSEWHEEL, MAKEWPARAM(WORD(mouseKeys()), WORD(SHORT(delta))),
               MAKELPARAM(WORD(s.cursorX.load()), WORD(s.cursorY.load())), QueuedKind::Input);
}

void keyDown(int vk) {
  InputState& s = inputState();
  bool repeat = s.keys[std::size_t(vk & 0xFF)].exchange(true);
  HWND target = keyTarget();
  if (!target)
    return;
  bool alt = s.keys[VK_MENU].load();
  UINT message = (alt || vk == VK_MENU || vk == VK_F10) ? WM_SYSKEYDOWN : WM_KEYDOWN;
  LPARAM l = 1 | (repeat ? (1 << 30) : 0) | (alt ? (1 << 29) : 0);
  postInternal(target, message, WPARAM(vk), l, QueuedKind::Input);
}

void keyUp(int vk) {
  InputState& s = inputState();
  s.keys[std::size_t(vk & 0xFF)] = false;
  HWND target = keyTarget();
  if (!target)
    return;
  bool alt = s.keys[VK_MENU].load();
  UINT message = (alt || vk == VK_MENU || vk == VK_F10) ? WM_SYSKEYUP : WM_KEYUP;
  LPARAM l = LPARAM(1 | (1u << 30) | (1u << 31) | (alt ? (1 << 29) : 0));
  postInternal(target, message, WPARAM(vk), l, QueuedKind::Input);
}

void pressKey(int vk) {
  keyDown(vk);
  keyUp(vk);
}

void typeChars(const std::u16string& text) {
  HWND target = keyTarget();
  if (!target)
    return;
  for (char16_t c : text)
    postInternal(target, WM_CHAR, WPARAM(c), 1, QueuedKind::Input);
}

}  // namespace platform::headless
