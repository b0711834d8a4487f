// Regions as lists of rectangles (cairo regions): making, combining, testing and painting them.
#include "platform/gdi/Raster.h"

using namespace platform;

namespace {

int kindOf(const cairo_region_t* r) {
  int n = cairo_region_num_rectangles(r);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

cairo_rectangle_int_t normalised(int left, int top, int right, int bottom) {
  left = clampCoordinate(left);
  top = clampCoordinate(top);
  right = clampCoordinate(right);
  bottom = clampCoordinate(bottom);
  if (left > right)
    std::swap(left, right);
  if (top > bottom)
    std::swap(top, bottom);
  return cairo_rectangle_int_t{left, top, right - left, bottom - top};
}

GdiObjectPtr regionOf(HRGN handle) {
  GdiObjectPtr r = findGdiObject(handle, GdiObject::Kind::Region);
  if (!r)
    SetLastError(ERROR_INVALID_HANDLE);
  return r;
}

// Fills the region (logical units) with a brush, one rectangle at a time.
bool fillRegion(DeviceContext& dc, const cairo_region_t* region, HBRUSH brush) {
  int n = cairo_region_num_rectangles(region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    if (!raster::fillWithBrush(dc, RECT{r.x, r.y, r.x + r.width, r.y + r.height}, brush))
      return false;
  }
  return true;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto o = std::make_shared<GdiObject>(GdiObject::Kind::Region);
  cairo_rectangle_int_t r = normalised(left, top, right, bottom);
  o->region = cairo_region_create_rectangle(&r);
  return static_cast<HRGN>(addGdiObject(o));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
  GdiObjectPtr o = regionOf(handle);
  if (!o)
    return FALSE;
  cairo_rectangle_int_t r = normalised(left, top, right, bottom);
  cairo_region_destroy(o->region);
  o->region = cairo_region_create_rectangle(&r);
  return TRUE;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  GdiObjectPtr d = regionOf(dest), ra = regionOf(a);
  GdiObjectPtr rb = mode == RGN_COPY ? nullptr : regionOf(b);
  if (!d || !ra || (mode != RGN_COPY && !rb) || mode < RGN_AND || mode > RGN_COPY) {
    if (d && ra && (mode < RGN_AND || mode > RGN_COPY))
      SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR_REGION;
  }
  cairo_region_t* result = cairo_region_copy(ra->region);
  switch (mode) {
    case RGN_AND:
      cairo_region_intersect(result, rb->region);
      break;
    case RGN_OR:
      cairo_region_union(result, rb->region);
      break;
    case RGN_XOR:
      cairo_region_xor(result, rb->region);
      break;
    case RGN_DIFF:
      cairo_region_subtract(result, rb->region);
      break;
    default:
      break;
  }
  cairo_region_destroy(d->region);
  d->region = result;
  return kindOf(result);
}

int OffsetRgn(HRGN handle, int dx, int dy) {
  GdiObjectPtr o = regionOf(handle);
  if (!o)
    return ERROR_REGION;
  // The region stays within the coordinate limit however often it is moved.
  if (!cairo_region_is_empty(o->region)) {
    cairo_rectangle_int_t e;
    cairo_region_get_extents(o->region, &e);
    dx = int(std::clamp<long long>(dx, -(long long)coordinateLimit - e.x,
                                   (long long)coordinateLimit - e.x - e.width));
    dy = int(std::clamp<long long>(dy, -(long long)coordinateLimit - e.y,
                                   (long long)coordinateLimit - e.y - e.height));
    cairo_region_translate(o->region, dx, dy);
  }
  return kindOf(o->region);
}

int GetRgnBox(HRGN handle, RECT* box) {
  GdiObjectPtr o = regionOf(handle);
  if (!o || !box)
    return ERROR_REGION;
  cairo_rectangle_int_t e;
  cairo_region_get_extents(o->region, &e);
  *box = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
  if (cairo_region_is_empty(o->region))
    SetRectEmpty(box);
  return kindOf(o->region);
}

BOOL PtInRegion(HRGN handle, int x, int y) {
  GdiObjectPtr o = regionOf(handle);
  return o && cairo_region_contains_point(o->region, x, y);
}

BOOL RectInRegion(HRGN handle, const RECT* rect) {
  GdiObjectPtr o = regionOf(handle);
  if (!o || !rect)
    return FALSE;
  cairo_rectangle_int_t r = normalised(rect->left, rect->top, rect->right, rect->bottom);
  return cairo_region_contains_rectangle(o->region, &r) != CAIRO_REGION_OVERLAP_OUT;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  GdiObjectPtr ra = regionOf(a), rb = regionOf(b);
  return ra && rb && cairo_region_equal(ra->region, rb->region);
}

BOOL FillRgn(HDC hdc, HRGN handle, HBRUSH brush) {
  DeviceContext* dc = findDc(hdc);
  GdiObjectPtr o = dc ? regionOf(handle) : nullptr;
  if (!o)
    return FALSE;
  return fillRegion(*dc, o->region, brush);
}

BOOL PaintRgn(HDC hdc, HRGN handle) {
  DeviceContext* dc = findDc(hdc);
  GdiObjectPtr o = dc ? regionOf(handle) : nullptr;
  if (!o)
    return FALSE;
  return fillRegion(*dc, o->region, static_cast<HBRUSH>(dc->brush));
}

BOOL FrameRgn(HDC hdc, HRGN handle, HBRUSH brush, int width, int height) {
  DeviceContext* dc = findDc(hdc);
  GdiObjectPtr o = dc ? regionOf(handle) : nullptr;
  if (!o)
    return FALSE;
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A frame wider than the region is the whole region: no need to shrink it further.
  cairo_rectangle_int_t e;
  cairo_region_get_extents(o->region, &e);
  width = std::min(width, e.width + 1);
  height = std::min(height, e.height + 1);
  // The frame is what the region loses when shrunk by `width` sideways and, apart, by `height`
  // up and down: a pixel stays inside when the region holds it moved by up to that much along
  // either axis. Each axis shrinks by steps that double (by a then b is by a + b), so that a
  // wide frame takes few steps: one step per pixel held the thread for minutes.
  auto shrunk = [&](int by, bool horizontal) {
    cairo_region_t* inner = cairo_region_copy(o->region);
    for (int done = 0, step = 1; done < by; done += step, step *= 2) {
      step = std::min(step, by - done);
      cairo_region_t* start = cairo_region_copy(inner);
      for (int sign : {-1, 1}) {
        cairo_region_t* moved = cairo_region_copy(start);
        cairo_region_translate(moved, horizontal ? sign * step : 0, horizontal ? 0 : sign * step);
        cairo_region_intersect(inner, moved);
        cairo_region_destroy(moved);
      }
      cairo_region_destroy(start);
    }
    return inner;
  };
  cairo_region_t* inner = shrunk(width, true);
  cairo_region_t* vertical = shrunk(height, false);
  cairo_region_intersect(inner, vertical);
  cairo_region_destroy(vertical);
  cairo_region_t* frame = cairo_region_copy(o->region);
  cairo_region_subtract(frame, inner);
  bool ok = fillRegion(*dc, frame, brush);
  cairo_region_destroy(frame);
  cairo_region_destroy(inner);
  return ok;
}
