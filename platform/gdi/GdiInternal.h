// GDI objects and device contexts (internal). A device context draws with cairo into the
// backing surface of a top-level window, offset to a window's client origin and clipped to
// what of that window is visible (and, while painting, to the region being painted).
#pragma once

#include <cairo.h>

#include <memory>

#include "platform/WinGdi.h"
#include "platform/window/Window.h"

namespace platform {

struct GdiObject {
  enum class Kind { Brush };
  Kind kind = Kind::Brush;
  COLORREF color = 0;
  int sysColor = -1;  // a system colour brush follows the colour table
  bool hollow = false;
  bool shared = false;  // stock and system brushes are never deleted
};
std::shared_ptr<GdiObject> findGdiObject(HGDIOBJ handle);

struct DeviceContext {
  HWND hwnd = nullptr;
  HWND topLevel = nullptr;
  cairo_surface_t* surface = nullptr;  // referenced
  cairo_t* cr = nullptr;
  POINT origin{};                  // surface position of logical (0, 0)
  cairo_region_t* clip = nullptr;  // surface coordinates
  COLORREF background = RGB(255, 255, 255);
  COLORREF text = RGB(0, 0, 0);
};
DeviceContext* findDc(HDC dc);

// A context for the client area of `w`, clipped to `paintRegion` (client coordinates) when
// given; null when the window has nothing to draw into.
HDC createWindowDc(Wnd& w, const cairo_region_t* paintRegion);
void destroyDc(HDC dc);
// Ensures the top-level window's backing surface exists; null for an empty window.
cairo_surface_t* ensureSurface(Wnd& top);
// Window rectangle of `w` in its top-level surface's coordinates.
RECT windowRectInSurface(const Wnd& w);
// Resolves a brush handle (or a system colour index + 1) to its colour.
bool brushColor(HBRUSH brush, COLORREF* color);
void fillSurfaceRect(cairo_t* cr, const RECT& r, COLORREF color);

}  // namespace platform
