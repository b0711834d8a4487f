// Brushes and stock objects, device contexts and the drawing calls built on them.
#include "platform/Display.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/handle/HandleTable.h"

namespace platform {
namespace {

// Objects and device contexts take separate ranges, so that neither passes for the other.
HandleTable<GdiObject, HGDIOBJ>& objects() {
  static auto* t = new HandleTable<GdiObject, HGDIOBJ>(0x100000);  // stock objects outlive exit
  return *t;
}

// The table is allocated once and never deleted, so handles can still be looked up while other
// statics are being destroyed.
HandleTable<DeviceContext, HDC>& dcs() {
  static auto* t = new HandleTable<DeviceContext, HDC>(0x800000);
  return *t;
}

HGDIOBJ addObject(std::shared_ptr<GdiObject> o) {
  return objects().add(std::move(o));
}

// Shared handles made once: the system colour brushes and the stock brushes.
struct SharedHandles {
  HBRUSH sysBrushes[31];
  HGDIOBJ stock[6];
  SharedHandles() {
    // These brushes hold an index and not a colour, so brushColor asks GetSysColor for the value
    // at each use.
    for (int i = 0; i < 31; ++i) {
      auto o = std::make_shared<GdiObject>();
      o->sysColor = i;
      // The mark makes DeleteObject succeed without removing the object, so one caller cannot take
      // the brush from the others.
      o->shared = true;
      sysBrushes[i] = static_cast<HBRUSH>(addObject(o));
    }
    static const COLORREF stockColors[6] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                            RGB(64, 64, 64),    RGB(0, 0, 0),       0};
    for (int i = 0; i < 6; ++i) {
      auto o = std::make_shared<GdiObject>();
      o->color = stockColors[i];
      // The last entry is the hollow brush; its colour is a filler that brushColor does not hand
      // out.
      o->hollow = i == NULL_BRUSH;
      o->shared = true;
      stock[i] = addObject(o);
    }
  }
};

// Built at the first request, so the shared brushes enter the object table only when one is
// needed.
SharedHandles& shared() {
  static SharedHandles* s = new SharedHandles;
  return *s;
}

}  // namespace

// Returns a shared owner, so the object stays usable for the caller even if the handle is deleted
// meanwhile.
std::shared_ptr<GdiObject> findGdiObject(HGDIOBJ handle) {
  return objects().find(handle);
}

DeviceContext* findDc(HDC dc) {
  return dcs().find(dc).get();  // the table keeps it alive until ReleaseDC or EndPaint
}

bool brushColor(HBRUSH brush, COLORREF* color) {
  // Small values are colour indices in place of handles and are tested before the table is
  // searched: COLOR_WINDOW + 1 is 6 and gives index 5.
  std::uintptr_t v = reinterpret_cast<std::uintptr_t>(brush);
  if (v >= 1 && v <= 31) {  // COLOR_x + 1 in a class background
    *color = GetSysColor(int(v - 1));
    return true;
  }
  auto o = findGdiObject(brush);
  // False covers an unknown handle, an object that is not a brush and a hollow brush alike; the
  // colour is then left unset.
  if (!o || o->kind != GdiObject::Kind::Brush || o->hollow)
    return false;
  *color = o->sysColor >= 0 ? GetSysColor(o->sysColor) : o->color;
  return true;
}

bool classBrushColor(HBRUSH brush, COLORREF* color) {
  return brushColor(brush, color);
}

void fillSurfaceRect(cairo_t* cr, const RECT& r, COLORREF c) {
  // Also stops a rectangle with reversed edges, whose width or height would be negative.
  if (IsRectEmpty(&r))
    return;
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
}

RECT windowRectInSurface(const Wnd& w) {
  const Wnd* top = &w;
  // Stops at the window whose parent has no parent of its own; that window owns the surface and
  // lies at 0, 0 in it.
  while (top->parent && top->parent->parent)
    top = top->parent;
  RECT r{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  if (top == &w)
    return r;
  // Goes through screen coordinates: with the top-level window at 100, 100, the parent's client
  // origin at 104, 123 and w at 10, 5 inside it, the result starts at 14, 28.
  POINT parentOrigin = clientOriginOnScreen(*w.parent);
  OffsetRect(&r, parentOrigin.x + w.rect.left - top->rect.left, parentOrigin.y + w.rect.top - top->rect.top);
  return r;
}

namespace {

cairo_rectangle_int_t toCairo(const RECT& r) {
  return cairo_rectangle_int_t{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

RECT clientRectInSurface(const Wnd& w) {
  // The client rectangle counts from the window's corner, so that corner's surface position is
  // added to its four edges.
  RECT r = windowRectInSurface(w);
  return RECT{r.left + w.client.left, r.top + w.client.top, r.left + w.client.right, r.top + w.client.bottom};
}

// What of `w`'s client area can be seen, in surface coordinates: inside every ancestor's
// client area, without siblings above it (WS_CLIPSIBLINGS, at each level) and without its own
// children (WS_CLIPCHILDREN).
cairo_region_t* visibleRegion(const Wnd& w) {
  cairo_rectangle_int_t cr = toCairo(clientRectInSurface(w));
  cairo_region_t* region = cairo_region_create_rectangle(&cr);
  // Walks up to the top-level window, because an area can be cut off by an ancestor far above or
  // by that ancestor's siblings. The start region is w's client area, and it can only shrink.
  for (const Wnd* level = &w; level->parent && level->parent->parent; level = level->parent) {
    const Wnd& parent = *level->parent;
    cairo_rectangle_int_t pc = toCairo(clientRectInSurface(parent));
    cairo_region_intersect_rectangle(region, &pc);
    if (level->style & WS_CLIPSIBLINGS) {
      // The children list runs from top to bottom, so what comes before this level covers it,
      // apart from hidden siblings.
      for (const Wnd* s : parent.children) {
        if (s == level)
          break;  // the rest lie below
        if (!(s->style & WS_VISIBLE))
          continue;
        cairo_rectangle_int_t sr = toCairo(windowRectInSurface(*s));
        cairo_region_subtract_rectangle(region, &sr);
      }
    }
  }
  // Done once for w itself, outside the walk: ancestors' children are handled there as siblings.
  // The caller owns the finished region.
  if (w.style & WS_CLIPCHILDREN) {
    for (const Wnd* c : w.children) {
      if (!(c->style & WS_VISIBLE))
        continue;
      cairo_rectangle_int_t r = toCairo(windowRectInSurface(*c));
      cairo_region_subtract_rectangle(region, &r);
    }
  }
  return region;
}

}  // namespace

HDC createWindowDc(Wnd& w, const cairo_region_t* paintRegion) {
  // No context is made for a window that cannot be seen, so GetDC passes null on to its caller.
  if (!isVisible(w) || w.messageOnly)
    return nullptr;
  Wnd* top = topLevelOf(w);
  cairo_surface_t* surface = ensureSurface(*top);
  if (!surface)
    return nullptr;
  auto dc = std::make_unique<DeviceContext>();
  dc->hwnd = w.handle;
  dc->topLevel = top->handle;
  // The reference keeps the surface alive while the context is open; destroyDc gives it back.
  dc->surface = cairo_surface_reference(surface);
  RECT client = clientRectInSurface(w);
  dc->origin = POINT{client.left, client.top};
  dc->clip = visibleRegion(w);
  if (paintRegion) {
    // The paint region is in client coordinates, so a copy is moved by the client origin before it
    // meets the clip, which is in surface coordinates.
    cairo_region_t* p = cairo_region_copy(paintRegion);
    cairo_region_translate(p, dc->origin.x, dc->origin.y);
    cairo_region_intersect(dc->clip, p);
    cairo_region_destroy(p);
  }
  dc->cr = cairo_create(surface);
  cairo_set_antialias(dc->cr, CAIRO_ANTIALIAS_NONE);
  // The clip must be set before the translation below, because its rectangles are already surface
  // coordinates and would otherwise be shifted twice.
  int n = cairo_region_num_rectangles(dc->clip);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(dc->clip, i, &r);
    cairo_rectangle(dc->cr, r.x, r.y, r.width, r.height);
  }
  cairo_clip(dc->cr);  // an empty path clips everything away
  // From here drawing calls pass client coordinates and cairo adds the client origin.
  cairo_translate(dc->cr, dc->origin.x, dc->origin.y);
  return dcs().add(std::shared_ptr<DeviceContext>(std::move(dc)));
}

void destroyDc(HDC handle) {
  // Removes the handle first, so that no new lookup finds the context while it is taken apart. An
  // unknown handle does nothing.
  std::shared_ptr<DeviceContext> dc = dcs().take(handle);
  if (!dc)
    return;
  cairo_destroy(dc->cr);
  // Finishes pending drawing before the surface is presented, and must come before this context's
  // reference to it is dropped.
  cairo_surface_flush(dc->surface);
  cairo_rectangle_int_t extents;
  // Read before the region is destroyed, since the extents are still needed for presenting.
  cairo_region_get_extents(dc->clip, &extents);
  cairo_region_destroy(dc->clip);
  cairo_surface_destroy(dc->surface);
  // Nothing is presented for an empty clip, or for a top-level window destroyed while the context
  // was open.
  if (extents.width > 0 && extents.height > 0 && IsWindow(dc->topLevel))
    display().present(dc->topLevel,
                      RECT{extents.x, extents.y, extents.x + extents.width, extents.y + extents.height});
}

}  // namespace platform

using namespace platform;

HBRUSH CreateSolidBrush(COLORREF color) {
  auto o = std::make_shared<GdiObject>();
  // Drops the top byte, so only the three colour channels are stored.
  o->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(addObject(o));
}

HBRUSH GetSysColorBrush(int index) {
  // The bound matches the size of sysBrushes; callers share the handle returned and need not
  // delete it.
  if (index < 0 || index >= 31)
    return nullptr;
  return shared().sysBrushes[index];
}

HGDIOBJ GetStockObject(int index) {
  // Only the brushes are available, up to and including NULL_BRUSH, the last entry of stock.
  if (index < 0 || index > NULL_BRUSH)
    return nullptr;
  return shared().stock[index];
}

BOOL DeleteObject(HGDIOBJ object) {
  std::shared_ptr<GdiObject> o = findGdiObject(object);
  if (!o)
    return FALSE;
  // A shared object reports success but keeps its handle valid.
  if (!o->shared)
    (void)objects().take(object);  // a concurrent delete of the same handle took it already
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = findDc(hdc);
  COLORREF color;
  if (!dc || !rect)
    return 0;
  if (!brushColor(brush, &color))
    return brush ? 1 : 0;  // a hollow brush paints nothing
  // The rectangle is in client coordinates, and cairo applies both the translation and the clip
  // set up in createWindowDc.
  fillSurfaceRect(dc->cr, *rect, color);
  return 1;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return CLR_INVALID;
  COLORREF old = dc->background;
  dc->background = color;
  return old;
}

COLORREF GetBkColor(HDC hdc) {
  DeviceContext* dc = findDc(hdc);
  return dc ? dc->background : CLR_INVALID;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return CLR_INVALID;
  COLORREF old = dc->text;
  dc->text = color;
  return old;
}

COLORREF GetTextColor(HDC hdc) {
  DeviceContext* dc = findDc(hdc);
  return dc ? dc->text : CLR_INVALID;
}

int GetClipBox(HDC hdc, RECT* rect) {
  DeviceContext* dc = findDc(hdc);
  if (!dc || !rect)
    return ERROR_REGION;
  // The clip is kept in surface coordinates, so the origin is subtracted to answer in client ones:
  // 30 to 50 with the origin at 20 becomes 10 to 30.
  cairo_rectangle_int_t e;
  cairo_region_get_extents(dc->clip, &e);
  *rect = RECT{e.x - dc->origin.x, e.y - dc->origin.y, e.x + e.width - dc->origin.x,
               e.y + e.height - dc->origin.y};
  int n = cairo_region_num_rectangles(dc->clip);
  // An empty clip replaces the converted box, which would otherwise carry the negated origin.
  if (n == 0) {
    SetRectEmpty(rect);
    return NULLREGION;
  }
  return n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HDC GetDC(HWND hwnd) {
  WndPtr w = find(hwnd);
  if (!w)
    return nullptr;
  // No paint region is passed, so the clip is the whole visible client area.
  return createWindowDc(*w, nullptr);
}

int ReleaseDC(HWND, HDC dc) {
  if (!findDc(dc))
    return 0;
  // This is also what brings the drawing to the display, so a context left unreleased is not
  // presented.
  destroyDc(dc);
  return 1;
}

HWND WindowFromDC(HDC hdc) {
  DeviceContext* dc = findDc(hdc);
  return dc ? dc->hwnd : nullptr;
}
