// Damaged pixels out to the X windows, once per loop turn: through a shared-memory image when
// the server offers MIT-SHM on this machine, else by XPutImage over the connection (so is a
// window's first present at a size the segment has not held yet). Surfaces hold
// 0x00RRGGBB words, which is the 24-bit true-colour visual's own layout: no conversion.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include "platform/x11/X11Internal.h"

namespace platform::x11 {
namespace {

// The segment holds the largest image put so far; it grows, never shrinks.
bool ensureSegment(State& s, std::size_t size) {
  if (s.shmSize >= size)
    return true;
  releaseSharedMemory(s);
  int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (id < 0)
    return false;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  s.shmInfo.shmid = id;
  s.shmInfo.shmaddr = static_cast<char*>(address);
  s.shmInfo.readOnly = True;
  // A server on another machine cannot attach; its refusal comes as an error we trap.
  s.trapping++;
  int before = s.trapped;
  XShmAttach(s.dpy, &s.shmInfo);
  XSync(s.dpy, False);
  s.trapping--;
  // Marked for removal now: it goes when both sides have detached, even after a crash.
  shmctl(id, IPC_RMID, nullptr);
  if (s.trapped != before || s.lost) {
    shmdt(s.shmInfo.shmaddr);
    s.shmInfo = {};
    return false;
  }
  s.shmSize = size;
  return true;
}

void putShared(State& s, TopWindow& t, const unsigned char* data, int stride, int width, int height,
               const cairo_rectangle_int_t& r, POINT offset) {
  // The segment mirrors the surface's layout, so each rectangle is copied to its own place.
  for (int y = r.y; y < r.y + r.height; ++y)
    std::memcpy(s.shmInfo.shmaddr + std::size_t(y) * std::size_t(stride) + std::size_t(r.x) * 4,
                data + std::size_t(y) * std::size_t(stride) + std::size_t(r.x) * 4, std::size_t(r.width) * 4);
  XImage* image = XShmCreateImage(s.dpy, s.visual, unsigned(s.depth), ZPixmap, s.shmInfo.shmaddr, &s.shmInfo,
                                  unsigned(width), unsigned(height));
  if (!image)
    return;
  image->bytes_per_line = stride;
  XShmPutImage(s.dpy, t.xid, s.gc, image, r.x, r.y, r.x - offset.x, r.y - offset.y, unsigned(r.width),
               unsigned(r.height), False);
  image->data = nullptr;
  XDestroyImage(image);
}

void putPlain(State& s, TopWindow& t, unsigned char* data, int stride, int width, int height,
              const cairo_rectangle_int_t& r, POINT offset) {
  XImage* image = XCreateImage(s.dpy, s.visual, unsigned(s.depth), ZPixmap, 0, reinterpret_cast<char*>(data),
                               unsigned(width), unsigned(height), 32, stride);
  if (!image)
    return;
  XPutImage(s.dpy, t.xid, s.gc, image, r.x, r.y, r.x - offset.x, r.y - offset.y, unsigned(r.width),
            unsigned(r.height));
  image->data = nullptr;  // the surface's pixels, not Xlib's to free
  XDestroyImage(image);
}

void presentWindow(State& s, TopWindow& t) {
  cairo_region_t* damage = t.damage;
  t.damage = nullptr;
  cairo_surface_flush(t.surface);
  unsigned char* data = cairo_image_surface_get_data(t.surface);
  int stride = cairo_image_surface_get_stride(t.surface);
  int width = cairo_image_surface_get_width(t.surface), height = cairo_image_surface_get_height(t.surface);
  // Only the part the X window shows: the client area of a managed window.
  POINT offset = surfaceOffset(t);
  cairo_rectangle_int_t shown{offset.x, offset.y, int(t.placed.right - t.placed.left),
                              int(t.placed.bottom - t.placed.top)};
  cairo_rectangle_int_t all{0, 0, width, height};
  cairo_region_intersect_rectangle(damage, &shown);
  cairo_region_intersect_rectangle(damage, &all);
  bool shared = false;
  std::size_t size = std::size_t(stride) * std::size_t(height);
  if (s.shm && (s.shmSize >= size || s.shmWanted >= size)) {
    shared = ensureSegment(s, size);
    if (!shared)
      s.shm = false;  // refused once (a remote server): plain images from now on
  } else if (s.shm) {
    // A segment made for this present would be written for the first time: each of its pages a
    // fault here and another in the server as it reads it, for a main window most of the way
    // from its first paint to the screen. This present goes over the connection; the segment
    // is made at the next one.
    s.shmWanted = size;
  }
  int n = cairo_region_num_rectangles(damage);
  for (int i = 0; i < n && !s.lost; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(damage, i, &r);
    if (shared)
      putShared(s, t, data, stride, width, height, r, offset);
    else
      putPlain(s, t, data, stride, width, height, r, offset);
    ++s.images;
  }
  cairo_region_destroy(damage);
  // The segment is written again for the next window: the server must be done with it.
  if (shared && n > 0 && !s.lost)
    XSync(s.dpy, False);
}

}  // namespace

void initSharedMemory(State& s) {
  int major = 0, minor = 0;
  Bool pixmaps = False;
  s.shm = XShmQueryVersion(s.dpy, &major, &minor, &pixmaps) && !getenv("ZORV_X11_NO_SHM");
}

void releaseSharedMemory(State& s) {
  if (!s.shmSize)
    return;
  XShmDetach(s.dpy, &s.shmInfo);
  XSync(s.dpy, False);
  shmdt(s.shmInfo.shmaddr);
  s.shmInfo = {};
  s.shmSize = 0;
}

void addDamage(TopWindow& t, const RECT& area) {
  if (area.right <= area.left || area.bottom <= area.top)
    return;
  cairo_rectangle_int_t r{int(area.left), int(area.top), int(area.right - area.left),
                          int(area.bottom - area.top)};
  if (!t.damage)
    t.damage = cairo_region_create_rectangle(&r);
  else
    cairo_region_union_rectangle(t.damage, &r);
}

void presentDamage(State& s) {
  for (auto& [hwnd, t] : s.windows) {
    if (s.lost)
      return;
    if (t.damage && t.surface && t.viewable && t.xid)
      presentWindow(s, t);
  }
}

}  // namespace platform::x11
