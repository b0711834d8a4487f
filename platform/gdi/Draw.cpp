// Drawing with pens and brushes: rectangles, lines under raster operations, edges, focus
// rectangles, single pixels, pattern blits and gradients, all pixel-exact.
#include <cmath>
#include <cstdlib>

#include "platform/gdi/Raster.h"

using namespace platform;
using platform::raster::pixelOf;
using platform::raster::Pixels;

namespace {

// The pen's colour and width, or false for the null pen.
bool penOf(const DeviceContext& dc, std::uint32_t* pixel, int* width) {
  // A handle that is not a pen gives the same answer as the null pen, so drawLine then draws
  // nothing. Both outputs are set only when the result is true.
  GdiObject* pen = findGdiObjectPlain(dc.pen, GdiObject::Kind::Pen);
  if (!pen || pen->penStyle == PS_NULL)
    return false;
  *pixel = pixelOf(pen->color);
  *width = pen->penWidth;
  return true;
}

// Cuts the segment a-b to the surface, with a margin for the pen, when it reaches past it;
// false when nothing of it is left. Segments within reach are left as they are, so that lines
// on the surface stay pixel-exact.
bool clipToSurface(const DeviceContext& dc, int width, POINT* a, POINT* b) {
  if (!dc.surface)
    return false;
  // The margin keeps the cut ends far enough outside that a wide pen's body still covers the edge
  // pixels it should.
  int margin = width + 2;
  double minX = -margin, minY = -margin;
  double maxX = cairo_image_surface_get_width(dc.surface) + margin;
  double maxY = cairo_image_surface_get_height(dc.surface) + margin;
  auto inside = [&](const POINT& p) { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; };
  // Most of the work below is avoided when both ends are within reach, and no rounding can alter
  // the line's pixels.
  if (inside(*a) && inside(*b))
    return true;
  double x0 = a->x, y0 = a->y, dx = double(b->x) - a->x, dy = double(b->y) - a->y;
  double t0 = 0, t1 = 1;
  // Describes the line as a + t(b - a) with t from 0 to 1. For each border, p is the direction
  // across it and q the distance to it, in the order left, right, top, bottom.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - minX, maxX - x0, y0 - minY, maxY - y0};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this border: it is either wholly outside, or the border sets no
    // limit on t. This also avoids a division by zero.
    if (p[i] == 0) {
      if (q[i] < 0)
        return false;
      continue;
    }
    double t = q[i] / p[i];
    // A negative p means the line enters across this border and raises t0; a positive one means it
    // leaves and lowers t1. From 0, 0 to 1000, 1000 with width 1 on a 100 x 100 surface, the
    // margin is 3, t0 stays 0, t1 becomes 0.103 and the end moves to 103, 103.
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  // The line leaves one border before it enters another, so it passes the surface by.
  if (t0 > t1)
    return false;
  POINT from{LONG(std::lround(x0 + t0 * dx)), LONG(std::lround(y0 + t0 * dy))};
  POINT to{LONG(std::lround(x0 + t1 * dx)), LONG(std::lround(y0 + t1 * dy))};
  // The end point is left out of a line: keep it only where the original end was kept.
  *a = from;
  *b = to;
  return true;
}

// Surface pixels from (x0, y0) up to, but not including, (x1, y1).
template <class F>
void walkLine(int x0, int y0, int x1, int y1, F&& plot) {
  // Integer error stepping: err tracks the distance from the ideal line, and each round moves
  // along x, y or both. From 0, 0 to 4, 2 it plots 0, 0, then 1, 1, then 2, 1, then 3, 2 and stops
  // at the end point unplotted. Equal ends plot nothing.
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    plot(x0, y0);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void drawLine(DeviceContext& dc, POINT from, POINT to) {
  std::uint32_t pen;
  int width;
  if (!penOf(dc, &pen, &width))
    return;
  // From here on positions are in surface coordinates; the ends passed in are logical.
  POINT o = dc.offset();
  Pixels px(dc);
  if (px.empty())
    return;
  if (width == 1 && (from.x == to.x || from.y == to.y)) {
    // Straight along a row or a column: one rectangle, the end point left out.
    RECT r{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y)};
    if (from.y == to.y) {
      // Going left, the excluded end is the lower one, so both edges shift by 1: from x 5 to x 1
      // fills columns 2 to 5. Going right from 1 to 5 fills 1 to 4.
      if (to.x < from.x)
        r = RECT{to.x + 1, from.y, from.x + 1, from.y};
      ++r.bottom;
    } else {
      // The same shift for a line going up, so that the starting row is drawn and the end row is
      // not.
      if (to.y < from.y)
        r = RECT{from.x, to.y + 1, from.x, from.y + 1};
      ++r.right;
    }
    OffsetRect(&r, o.x, o.y);
    px.apply(r, pen, dc.rop2);
    return;
  }
  POINT a{from.x + o.x, from.y + o.y}, b{to.x + o.x, to.y + o.y};
  // A line reaching far outside the surface is cut to it first: walked whole, one of a few
  // hundred million pixels held the thread for seconds.
  if (!clipToSurface(dc, width, &a, &b))
    return;
  walkLine(a.x, a.y, b.x, b.y, [&](int x, int y) {
    if (width == 1) {
      px.plot(x, y, pen, dc.rop2);
      return;
    }
    // A wide pen stamps a square at each step. Width 3 covers one pixel either side of the line;
    // width 2 covers the pixel before and the pixel itself.
    int half = width / 2;
    for (int yy = y - half; yy < y - half + width; ++yy)
      for (int xx = x - half; xx < x - half + width; ++xx)
        px.plot(xx, yy, pen, dc.rop2);
  });
}

void fillSolid(DeviceContext& dc, const RECT& logical, COLORREF color) {
  raster::fillSolid(dc, dc.toSurface(logical), color);
}

// Swaps reversed edges, so callers may rely on left <= right and top <= bottom.
RECT ordered(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

}  // namespace

namespace platform {

void fillSurfaceRect(cairo_t* cr, const RECT& r, COLORREF c) {
  // Keeps reversed rectangles from reaching cairo, which would fill a negative width as well.
  if (IsRectEmpty(&r))
    return;
  // Cairo takes channels from 0 to 1, so 255 becomes 1.0. The rectangle is in the units of the
  // context's current matrix.
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
}

}  // namespace platform

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = findDc(hdc);
  if (!dc || !rect)
    return 0;
  // Checked before the brush, so an empty rectangle succeeds whatever brush is passed.
  if (IsRectEmpty(rect))
    return 1;
  if (!raster::fillWithBrush(*dc, *rect, brush)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = findDc(hdc);
  if (!dc || !rect)
    return 0;
  const RECT r = clampRect(*rect);
  if (r.right <= r.left || r.bottom <= r.top)
    return 1;
  // The frame lies inside the rectangle and is one pixel thick. The side strips leave out the
  // corner rows that the top and bottom strips cover. In a rectangle one pixel high both side
  // strips come out empty or reversed and are skipped.
  const RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                         {r.left, r.bottom - 1, r.right, r.bottom},
                         {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                         {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
  for (const RECT& s : sides)
    if (!IsRectEmpty(&s) && !raster::fillWithBrush(*dc, s, brush)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
  return 1;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return FALSE;
  if (previous)
    *previous = dc->position;
  // The position is kept in logical units, so an origin changed before the next LineTo moves that
  // line's start too.
  dc->position = POINT{clampCoordinate(x), clampCoordinate(y)};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* position) {
  DeviceContext* dc = findDc(hdc);
  if (!dc || !position)
    return FALSE;
  *position = dc->position;
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return FALSE;
  POINT to{clampCoordinate(x), clampCoordinate(y)};
  drawLine(*dc, dc->position, to);
  // The position advances even when the null pen drew nothing. Since a line omits its end point, a
  // following LineTo draws that pixel as its own start.
  dc->position = to;
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return FALSE;
  RECT r = ordered(clampRect(RECT{left, top, right, bottom}));
  // There is no room for an outline with distinct sides, so nothing is drawn and the call still
  // succeeds.
  if (r.right - r.left < 2 || r.bottom - r.top < 2)
    return TRUE;
  // The inside is filled before the outline, so a wide pen's strokes lie on top. The fill's result
  // is ignored, and the outline is drawn even where the brush cannot paint.
  raster::fillWithBrush(*dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                        static_cast<HBRUSH>(dc->brush));
  // Right and bottom are exclusive: a rectangle 0, 0, 4, 3 has corners at x 0 and 3, y 0 and 2.
  // Each side leaves its end to the next one, so under an inverting raster operation a one-pixel
  // pen touches each corner once.
  POINT corners[5] = {{r.left, r.top},
                      {r.right - 1, r.top},
                      {r.right - 1, r.bottom - 1},
                      {r.left, r.bottom - 1},
                      {r.left, r.top}};
  for (int i = 0; i < 4; ++i)
    drawLine(*dc, corners[i], corners[i + 1]);
  return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return FALSE;
  // A negative size extends the other way: x 10 with width -4 covers 6 to 10. The sum is made in
  // long long, so it cannot overflow before it is clamped.
  RECT r = ordered(RECT{clampCoordinate(x), clampCoordinate(y), clampCoordinate((long long)x + width),
                        clampCoordinate((long long)y + height)});
  switch (rop) {
    case PATCOPY:
      return raster::fillWithBrush(*dc, r, static_cast<HBRUSH>(dc->brush)) ? TRUE : FALSE;
    case BLACKNESS:
      fillSolid(*dc, r, RGB(0, 0, 0));
      return TRUE;
    case WHITENESS:
      fillSolid(*dc, r, RGB(255, 255, 255));
      return TRUE;
    case DSTINVERT:
    case PATINVERT: {
      // The mask leaves the top byte alone and flips only colour bits. Applying the same operation
      // twice brings the old pixels back.
      std::uint32_t mask = 0x00FFFFFF;
      if (rop == PATINVERT) {
        COLORREF c;
        // A brush without a colour, such as the hollow one, leaves the destination as it is and
        // counts as success.
        if (!brushColor(static_cast<HBRUSH>(dc->brush), &c))
          return TRUE;
        mask = pixelOf(c) & 0x00FFFFFF;
      }
      Pixels px(*dc);
      // Works on the clipped parts only, so row access stays within what may be drawn.
      px.forEachClipped(dc->toSurface(r), [&](const RECT& part) {
        for (int yy = part.top; yy < part.bottom; ++yy)
          for (int xx = part.left; xx < part.right; ++xx)
            px.row(yy)[xx] ^= mask;
      });
      return TRUE;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return CLR_INVALID;
  POINT o = dc->offset();
  Pixels px(*dc);
  x = clampCoordinate(x) + o.x;
  y = clampCoordinate(y) + o.y;
  // Tested in surface coordinates before the pixel is written; a point outside the clip is
  // reported to the caller as CLR_INVALID.
  if (!px.visible(x, y))
    return CLR_INVALID;
  // Copies the colour whatever raster operation the context has, since SetPixel does not follow
  // SetROP2.
  px.plot(x, y, pixelOf(color), R2_COPYPEN);
  return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return CLR_INVALID;
  POINT o = dc->offset();
  Pixels px(*dc);
  x = clampCoordinate(x) + o.x;
  y = clampCoordinate(y) + o.y;
  // Must come before the row is read, because the coordinates may lie outside the surface.
  if (!px.visible(x, y))
    return CLR_INVALID;
  return raster::colorOf(px.row(y)[x]);
}

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
  DeviceContext* dc = findDc(hdc);
  if (!dc || !rect)
    return FALSE;
  RECT r = clampRect(*rect);
  bool mono = flags & BF_MONO, flat = flags & BF_FLAT;
  // Each ring: the colour of its top and left sides, then of its bottom and right sides.
  struct Ring {
    UINT raised, sunken;
    COLORREF raisedTL, raisedBR, sunkenTL, sunkenBR;
  };
  // The outer ring comes first and the inner one is drawn in the space it leaves.
  const Ring rings[2] = {
      {BDR_RAISEDOUTER, BDR_SUNKENOUTER, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW),
       GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHIGHLIGHT)},
      {BDR_RAISEDINNER, BDR_SUNKENINNER, GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DSHADOW),
       GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT)},
  };
  for (int i = 0; i < 2; ++i) {
    const Ring& ring = rings[i];
    // A ring not asked for does not shrink the rectangle, so an inner ring alone sits on the outer
    // edge.
    if (!(edge & (ring.raised | ring.sunken)))
      continue;
    COLORREF tl, br;
    if (mono || flat) {
      COLORREF c = mono ? GetSysColor(i == 0 ? COLOR_WINDOWFRAME : COLOR_WINDOW)
                        : GetSysColor(i == 0 ? COLOR_3DSHADOW : COLOR_3DFACE);
      // Monochrome takes precedence over flat, and both give the ring one colour on its four
      // sides.
      tl = br = c;
    } else if (edge & ring.raised) {
      tl = ring.raisedTL;
      br = ring.raisedBR;
    } else {
      tl = ring.sunkenTL;
      br = ring.sunkenBR;
    }
    // The previous ring used up the rectangle, so there is no room for another.
    if (r.right <= r.left || r.bottom <= r.top)
      break;
    // The top and left strips stop one pixel short, leaving the top right and bottom left corners
    // to the bottom and right colour.
    if (flags & BF_TOP)
      fillSolid(*dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
    if (flags & BF_LEFT)
      fillSolid(*dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
    if (flags & BF_BOTTOM)
      fillSolid(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (flags & BF_RIGHT)
      fillSolid(*dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
    // Only sides that were requested move inward. A full two-ring edge on 0, 0, 10, 10 leaves 2,
    // 2, 8, 8, which is what BF_MIDDLE fills and BF_ADJUST returns.
    if (flags & BF_LEFT)
      ++r.left;
    if (flags & BF_TOP)
      ++r.top;
    if (flags & BF_RIGHT)
      --r.right;
    if (flags & BF_BOTTOM)
      --r.bottom;
  }
  if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
    fillSolid(*dc, r, GetSysColor(mono ? COLOR_WINDOW : COLOR_3DFACE));
  if (flags & BF_ADJUST)
    *rect = r;
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  DeviceContext* dc = findDc(hdc);
  if (!dc || !rect)
    return FALSE;
  RECT r = dc->toSurface(*rect);
  // An empty frame or a context without a surface is a success with nothing drawn; the size
  // queries below need a surface.
  if (r.right <= r.left || r.bottom <= r.top || !dc->surface)
    return TRUE;
  Pixels px(*dc);
  // Every other pixel, counted from the context's device origin, so that the dots line up
  // whatever the rectangle; each pixel of the frame is inverted once.
  auto dot = [&](int x, int y) {
    if (((x - dc->deviceOrigin.x + y - dc->deviceOrigin.y) & 1) == 0)
      px.invert(x, y);
  };
  // Only the part on the surface is walked: a frame far larger than it took seconds.
  int width = cairo_image_surface_get_width(dc->surface),
      height = cairo_image_surface_get_height(dc->surface);
  for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, width); ++x) {
    dot(x, r.top);
    // A frame one pixel high has the same top and bottom row. Inverting it twice would undo it, so
    // the second is skipped.
    if (r.bottom - 1 > r.top)
      dot(x, r.bottom - 1);
  }
  // Begins below the top row and ends above the bottom one, because the first loop has already
  // inverted the corners.
  for (int y = std::max<int>(r.top + 1, 0); y < std::min<int>(r.bottom - 1, height); ++y) {
    dot(r.left, y);
    if (r.right - 1 > r.left)
      dot(r.right - 1, y);
  }
  return TRUE;
}

BOOL GradientFill(HDC hdc, const TRIVERTEX* v, ULONG count, const void* mesh, ULONG meshCount, ULONG mode) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return FALSE;
  if (!v || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  // Checks the whole mesh before anything is painted, so a bad index in a later rectangle does not
  // leave the earlier ones drawn.
  for (ULONG m = 0; m < meshCount; ++m) {
    if (rects[m].UpperLeft >= count || rects[m].LowerRight >= count) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  Pixels px(*dc);
  POINT o = dc->offset();
  for (ULONG m = 0; m < meshCount; ++m) {
    const TRIVERTEX& a = v[rects[m].UpperLeft];
    const TRIVERTEX& b = v[rects[m].LowerRight];
    // The colour runs from the first vertex's edge to the second's, whichever lies left.
    bool horizontal = mode == GRADIENT_FILL_RECT_H;
    // Picks the vertex with the smaller coordinate along the gradient as the start, so pos below
    // counts up from its colour.
    const TRIVERTEX& from = (horizontal ? a.x <= b.x : a.y <= b.y) ? a : b;
    const TRIVERTEX& to = &from == &a ? b : a;
    RECT lr = ordered(clampRect(RECT{a.x, a.y, b.x, b.y}));
    long span = horizontal ? lr.right - lr.left : lr.bottom - lr.top;
    // Skips a rectangle without extent along the gradient, which would otherwise divide by zero in
    // channel.
    if (span <= 0)
      continue;
    RECT sr{lr.left + o.x, lr.top + o.y, lr.right + o.x, lr.bottom + o.y};
    auto channel = [&](COLOR16 c0, COLOR16 c1, long pos) {
      // Interpolates in 16 bits and keeps the high byte: from 0 to 0xFF00 over 4 pixels, pos 2
      // gives 32640, stored as 127. The last pos is span - 1, so the end colour itself is not
      // reached.
      return std::uint32_t((long(c0) + (long(c1) - long(c0)) * pos / span) >> 8) & 0xFF;
    };
    px.forEachClipped(sr, [&](const RECT& part) {
      for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) {
          // Counted from the full rectangle and not from the clipped part, so a partial repaint
          // gives the same colours as a whole one.
          long pos = horizontal ? x - sr.left : y - sr.top;
          px.row(y)[x] = 0xFF000000u | (channel(from.Red, to.Red, pos) << 16) |
                         (channel(from.Green, to.Green, pos) << 8) | channel(from.Blue, to.Blue, pos);
        }
    });
  }
  return TRUE;
}
