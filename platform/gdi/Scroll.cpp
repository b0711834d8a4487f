// ScrollWindowEx: moving the pixels of a client area, carrying its invalid part along, and
// reporting (or invalidating) what was uncovered.
#include <cstring>
#include <vector>

#include "platform/Display.h"
#include "platform/gdi/GdiInternal.h"

using namespace platform;

namespace {

// Shifts the pixels of a client area inside the top-level window's surface and works out which
// part of the changed area got no pixels. ScrollWindowEx narrows the request to two rectangles,
// builds the region of pixels that can be moved, and hands it to movePixels as destinations. What
// remains of the changed area is then returned as a region kind, copied out or invalidated.
// Regions here are in client coordinates; the client origin is added only on reaching the surface
// or the display.
cairo_region_t* regionOf(const RECT& r) {
  cairo_rectangle_int_t c{r.left, r.top, std::max<int>(r.right - r.left, 0),
                          std::max<int>(r.bottom - r.top, 0)};
  return cairo_region_create_rectangle(&c);
}

// Copies the pixels of `moved` (client coordinates) from where they were, (-dx, -dy) away.
void movePixels(Wnd& w, const cairo_region_t* moved, int dx, int dy) {
  Wnd* top = topLevelOf(w);
  auto* surface = reinterpret_cast<cairo_surface_t*>(top->surface);
  if (!surface || cairo_region_is_empty(moved))
    return;
  RECT client = clientRectInSurface(w);
  // The rows are written behind cairo's back, so pending drawing is flushed first and the surface
  // is marked dirty afterwards.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  int n = cairo_region_num_rectangles(moved);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(moved, i, &r);
    int x = r.x + client.left;
    std::size_t bytes = std::size_t(r.width) * 4;
    // Rows are walked away from the direction of the move, so that no source row is
    // overwritten before it is read; memmove covers a move within one row.
    for (int k = 0; k < r.height; ++k) {
      // With dy = 10 and a rectangle at y = 30 of height 20, rows go from 49 down to 30; row 49
      // reads row 39, which is itself written ten steps later.
      int y = (dy > 0 ? r.y + r.height - 1 - k : r.y + k) + client.top;
      std::memmove(data + std::intptr_t(y) * stride + std::intptr_t(x) * 4,
                   data + std::intptr_t(y - dy) * stride + std::intptr_t(x - dx) * 4, bytes);
    }
  }
  cairo_surface_mark_dirty(surface);
}

}  // namespace

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRgn,
                   RECT* updateRect, UINT flags) {
  WndPtr w = find(hwnd);
  if (!w)
    return ERROR_REGION;
  dx = clampCoordinate(dx);
  dy = clampCoordinate(dy);
  // Resolved before anything moves, so a bad region handle fails with the window unchanged.
  GdiObjectPtr out = updateRgn ? findGdiObject(updateRgn, GdiObject::Kind::Region) : nullptr;
  if (updateRgn && !out) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR_REGION;
  }
  RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  RECT area = client, changed;
  if (scroll && !IntersectRect(&area, &client, scroll))
    SetRectEmpty(&area);
  // Pixels may come from anywhere in `area` but may land only in `changed`, the part of it inside
  // `clip`.
  changed = area;
  if (clip && !IntersectRect(&changed, &area, clip))
    SetRectEmpty(&changed);
  cairo_region_t* changedRgn = regionOf(changed);
  // Starts as the whole changed area and loses what was really moved. For a hidden window, or one
  // without a surface, nothing is subtracted and all of it counts as uncovered.
  cairo_region_t* uncovered = cairo_region_copy(changedRgn);

  if (isVisible(*w) && !w->messageOnly && (dx || dy) && ensureSurface(*topLevelOf(*w))) {
    // What can be seen of the client area, in client coordinates.
    RECT cs = clientRectInSurface(*w);
    cairo_region_t* visible = visibleRegion(*w, false, w->style & WS_CLIPCHILDREN);
    cairo_region_translate(visible, -cs.left, -cs.top);
    cairo_region_t* moved = regionOf(area);
    // Visibility is applied twice: here to the sources, since a covered pixel has nothing to copy,
    // and after the shift to the destinations. For a fully visible 200x100 client and dy = 10,
    // rows 0-100 become 10-110, are cut to 10-100, and leave rows 0-10 uncovered.
    cairo_region_intersect(moved, visible);
    cairo_region_translate(moved, dx, dy);
    cairo_region_intersect(moved, changedRgn);
    cairo_region_intersect(moved, visible);
    movePixels(*w, moved, dx, dy);
    cairo_region_subtract(uncovered, moved);
    cairo_region_destroy(moved);
    cairo_region_destroy(visible);
    cairo_rectangle_int_t e;
    cairo_region_get_extents(changedRgn, &e);
    if (e.width > 0 && e.height > 0)
      display().present(topLevelOf(*w)->handle,
                        RECT{cs.left + e.x, cs.top + e.y, cs.left + e.x + e.width, cs.top + e.y + e.height});
  } else if (!dx && !dy) {
    cairo_region_destroy(uncovered);
    uncovered = cairo_region_create();
  }

  // What was invalid inside the scrolled area moves with the pixels.
  if (w->update) {
    // Runs even when no pixels were moved. Invalid rows 50-60 scrolled by dy = -20 become 30-40;
    // invalid parts outside `changed` stay where they are.
    cairo_region_t* inside = cairo_region_copy(w->update);
    cairo_region_t* areaRgn = regionOf(area);
    cairo_region_intersect(inside, areaRgn);
    cairo_region_subtract(w->update, changedRgn);
    cairo_region_translate(inside, dx, dy);
    cairo_region_intersect(inside, changedRgn);
    cairo_region_union(w->update, inside);
    cairo_region_destroy(inside);
    cairo_region_destroy(areaRgn);
    if (cairo_region_is_empty(w->update))
      validateAll(*w);
  }

  if (flags & SW_SCROLLCHILDREN) {
    // Handles are gathered first and looked up again one by one, because SetWindowPos sends
    // messages whose handlers may destroy or reorder children.
    std::vector<HWND> kids;
    for (Wnd* c : w->children) {
      RECT r;
      if (!scroll || IntersectRect(&r, &c->rect, &area))
        kids.push_back(c->handle);
    }
    for (HWND k : kids) {
      WndPtr c = findQuiet(k);
      if (c)
        SetWindowPos(k, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }

  int kind = regionKind(uncovered);
  if (out) {
    cairo_region_destroy(out->region);
    // A copy, because `uncovered` is still needed below and is destroyed at the end.
    out->region = cairo_region_copy(uncovered);
  }
  if (updateRect) {
    cairo_rectangle_int_t e;
    cairo_region_get_extents(uncovered, &e);
    *updateRect = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    if (kind == NULLREGION)
      SetRectEmpty(updateRect);
  }
  // The child moves above can run window procedures, so the window may have been destroyed by now.
  if ((flags & SW_INVALIDATE) && !w->destroyed) {
    // Going rectangle by rectangle keeps a diagonal scroll's L-shaped strip from growing into its
    // bounding box.
    int n = cairo_region_num_rectangles(uncovered);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(uncovered, i, &r);
      RECT rr{r.x, r.y, r.x + r.width, r.y + r.height};
      invalidateWindow(*w, &rr, flags & SW_ERASE, true);
    }
  }
  cairo_region_destroy(uncovered);
  cairo_region_destroy(changedRgn);
  return kind;
}
