// Device contexts: window, paint, window-frame, memory and screen contexts, their attributes,
// origins and clipping.
#include "platform/Display.h"
#include "platform/WinClipRgn.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/PaintSteps.h"
#include "platform/handle/HandleTable.h"

namespace platform {
namespace {

// Keeps device contexts in a handle table and turns window geometry into the clipping and
// translation that drawing uses. A context is built with a visible region and a clip, then entered
// through addDc; later calls look it up with findDc and reach cairo through contextCairo, which
// creates the cairo context on first need. The visible region is the outer limit and the clip the
// part open to drawing now, both in surface coordinates, so a new clip goes through setClip, which
// discards the cairo context built on the old one. destroyDc removes the handle and presents a
// window context's visible area.
HandleTable<DeviceContext, HDC>& dcs() {
  static auto* t = new HandleTable<DeviceContext, HDC>(0x800000);
  return *t;
}

// Edges become position and size: left 10, right 30 gives x 10, width 20.
cairo_rectangle_int_t toCairo(const RECT& r) {
  return cairo_rectangle_int_t{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

// Drops the cairo context before the surface it draws on. The null tests let a context that was
// only partly filled in be destroyed.
DeviceContext::~DeviceContext() {
  dropCairo();
  if (clip)
    cairo_region_destroy(clip);
  if (visible)
    cairo_region_destroy(visible);
  if (surface)
    cairo_surface_destroy(surface);
}

// Clears the pointer as well, because contextCairo takes a null cr as the sign to build a new
// context.
void DeviceContext::dropCairo() {
  if (cr) {
    cairo_destroy(cr);
    cr = nullptr;
  }
}

// Takes ownership of newClip, so callers pass a copy or a region they give up. The cairo context
// goes too, since the old clip is built into it; contextCairo applies the new one at the next
// drawing call.
void DeviceContext::setClip(cairo_region_t* newClip) {
  dropCairo();
  if (clip)
    cairo_region_destroy(clip);
  clip = newClip;
}

// Returns a borrowed pointer that must not be kept past the release of the handle. A failed lookup
// sets the last error, which findDcPtr leaves to its caller.
DeviceContext* findDc(HDC dc) {
  DeviceContext* found = dcs().findPlain(dc);  // the table keeps it alive until released
  if (!found)
    SetLastError(ERROR_INVALID_HANDLE);
  return found;
}

// Shares ownership, so the context stays valid in the caller's hands even after destroyDc has
// taken it out of the table.
DcPtr findDcPtr(HDC dc) {
  return dcs().find(dc);
}

HDC addDc(std::unique_ptr<DeviceContext> dc) {
  // Must run before the context is entered; CreateCompatibleDC relies on the bitmap handle being
  // in place afterwards.
  initialSelection(*dc);
  return dcs().add(DcPtr(std::move(dc)));
}

cairo_t* contextCairo(DeviceContext& dc) {
  // Screen and measuring contexts have no surface, so callers must expect null here.
  if (!dc.surface)
    return nullptr;
  if (!dc.cr) {
    dc.cr = cairo_create(dc.surface);
    // Without antialiasing a filled edge covers whole pixels and does not blend with its
    // neighbours.
    cairo_set_antialias(dc.cr, CAIRO_ANTIALIAS_NONE);
    // The rectangles are added while the fresh context still has its identity matrix, because the
    // clip is in surface coordinates. Translating first would shift the clip by the offset.
    int n = cairo_region_num_rectangles(dc.clip);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(dc.clip, i, &r);
      cairo_rectangle(dc.cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(dc.cr);  // an empty path clips everything away
  }
  // Setting the matrix, even to the one in place, makes cairo look up the text's scaled font
  // again at the next glyphs drawn: a table's cells each paid for that.
  POINT o = dc.offset();
  cairo_matrix_t now;
  cairo_get_matrix(dc.cr, &now);
  // A pure translation has scale 1, no skew and x0, y0 equal to the offset; anything else is
  // replaced by exactly that.
  if (now.xx != 1 || now.yx != 0 || now.xy != 0 || now.yy != 1 || now.x0 != o.x || now.y0 != o.y) {
    cairo_identity_matrix(dc.cr);
    cairo_translate(dc.cr, o.x, o.y);
  }
  return dc.cr;
}

Wnd::~Wnd() {
  // The memoised region belongs to the window; ancestorClip hands it out as a borrowed pointer.
  if (placeClip)
    cairo_region_destroy(placeClip);
}

RECT windowRectInSurface(const Wnd& w) {
  // Brings placeOrigin up to date before it is read. From w.rect only the size is used, since its
  // position is relative to the parent, not to the surface.
  updatePlace(w);
  POINT o = w.placeOrigin;
  return RECT{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
}

RECT clientRectInSurface(const Wnd& w) {
  RECT r = windowRectInSurface(w);
  // The client rectangle is relative to the window's own corner: a window at x 50 with client.left
  // 4 has its client area start at 54.
  return RECT{r.left + w.client.left, r.top + w.client.top, r.left + w.client.right, r.top + w.client.bottom};
}

namespace {

// What the window's ancestors leave of the surface for it: inside every ancestor's client
// area, without siblings above it (WS_CLIPSIBLINGS, at each level). Null for a top-level
// window (all of its surface). Kept in the window's memo, built on its parent's, so that the
// windows of a deep tree each cost one step.
const cairo_region_t* ancestorClip(const Wnd& w) {
  if (!w.parent || !w.parent->parent)
    return nullptr;
  // The memo holds for one geometry generation, so a change of window geometry must advance that
  // number or the old clip is used again.
  std::uint64_t now = geometryGeneration();
  if (w.placeClipGeneration == now && w.placeClip)
    return w.placeClip;
  countPaintStep();
  const Wnd& parent = *w.parent;
  cairo_rectangle_int_t pc = toCairo(clientRectInSurface(parent));
  cairo_region_t* region = cairo_region_create_rectangle(&pc);
  // Null means the parent is a top-level window and adds no limit beyond its client area. The
  // result stays owned by the parent's memo and is not destroyed here.
  if (const cairo_region_t* above = ancestorClip(parent))
    cairo_region_intersect(region, above);
  if (w.style & WS_CLIPSIBLINGS) {
    // Children are stored from the top down, so the siblings ahead of w in the list are the ones
    // covering it.
    for (const Wnd* s : parent.children) {
      if (s == &w)
        break;  // the rest lie below
      if (!(s->style & WS_VISIBLE))
        continue;
      cairo_rectangle_int_t sr = toCairo(windowRectInSurface(*s));
      cairo_region_subtract_rectangle(region, &sr);
    }
  }
  // The old region is freed only now, when its replacement is complete. Pointers handed out
  // earlier end here, so callers use them at once.
  if (w.placeClip)
    cairo_region_destroy(w.placeClip);
  w.placeClip = region;
  w.placeClipGeneration = now;
  return region;
}

}  // namespace

// Inside what the ancestors leave and, when asked, without its own children.
cairo_region_t* visibleRegion(const Wnd& w, bool wholeWindow, bool clipChildren) {
  // The whole window includes the frame, for window contexts; otherwise the start is the client
  // area. The caller owns the region returned.
  cairo_rectangle_int_t cr = toCairo(wholeWindow ? windowRectInSurface(w) : clientRectInSurface(w));
  cairo_region_t* region = cairo_region_create_rectangle(&cr);
  if (const cairo_region_t* clip = ancestorClip(w))
    cairo_region_intersect(region, clip);
  if (clipChildren) {
    for (const Wnd* c : w.children) {
      // A hidden child covers nothing, so its area stays drawable by the parent.
      if (!(c->style & WS_VISIBLE))
        continue;
      cairo_rectangle_int_t r = toCairo(windowRectInSurface(*c));
      cairo_region_subtract_rectangle(region, &r);
    }
  }
  return region;
}

HDC createWindowDc(Wnd& w, const cairo_region_t* paintRegion, bool wholeWindow) {
  // Null here is not an error for GetDC and its relatives: createMeasuringDc then makes a context
  // without a surface.
  if (!isVisible(w) || w.messageOnly)
    return nullptr;
  Wnd* top = topLevelOf(w);
  cairo_surface_t* surface = ensureSurface(*top);
  if (!surface)
    return nullptr;
  auto dc = std::make_unique<DeviceContext>();
  dc->hwnd = w.handle;
  dc->topLevel = top->handle;
  // Takes its own reference, so the surface outlives a replacement in the window for as long as
  // this context is open.
  dc->surface = cairo_surface_reference(surface);
  RECT area = wholeWindow ? windowRectInSurface(w) : clientRectInSurface(w);
  dc->deviceOrigin = POINT{area.left, area.top};
  dc->visible = visibleRegion(w, wholeWindow, w.style & WS_CLIPCHILDREN);
  if (paintRegion) {
    // The paint region is relative to the context's origin and is const, so a copy is moved into
    // surface coordinates before it narrows the visible region. With the origin at 20, 40 a region
    // at 5, 5 lands at 25, 45.
    cairo_region_t* p = cairo_region_copy(paintRegion);
    cairo_region_translate(p, dc->deviceOrigin.x, dc->deviceOrigin.y);
    cairo_region_intersect(dc->visible, p);
    cairo_region_destroy(p);
  }
  // The clip starts out equal to the visible region, a state GetClipRgn reports as 0, no clip
  // selected.
  dc->clip = cairo_region_copy(dc->visible);
  dc->presented = false;
  return addDc(std::move(dc));
}

namespace {

// GetDC's context: a window context, or for a window that cannot be seen (hidden, a child of a
// hidden parent, size 0, message-only) one without a surface and with an empty visible region.
// Controls measure their preferred size through it before their first show: it answered NULL.
HDC createMeasuringDc(Wnd& w, bool wholeWindow) {
  if (HDC dc = createWindowDc(w, nullptr, wholeWindow))
    return dc;
  auto dc = std::make_unique<DeviceContext>();
  dc->hwnd = w.handle;
  dc->topLevel = topLevelOf(w)->handle;
  RECT area = wholeWindow ? windowRectInSurface(w) : clientRectInSurface(w);
  dc->deviceOrigin = POINT{area.left, area.top};
  // Both regions must exist even when empty, because the clip queries pass them straight to cairo.
  // With no surface, destroyDc has nothing to present.
  dc->visible = cairo_region_create();
  dc->clip = cairo_region_create();
  return addDc(std::move(dc));
}

}  // namespace

void destroyDc(HDC handle) {
  // Taking the handle out first makes lookups fail from here on, and a second destroy of the same
  // handle finds nothing and returns.
  DcPtr dc = dcs().take(handle);
  if (!dc)
    return;
  releaseSelection(*dc);
  dc->dropCairo();
  // Memory and screen contexts end here, as do window contexts without a surface. The regions and
  // the surface reference are freed by the destructor when the last owner lets go.
  if (dc->kind != DeviceContext::Kind::Window || !dc->surface)
    return;
  cairo_surface_flush(dc->surface);
  cairo_rectangle_int_t extents;
  // Uses the visible region and not the clip, because drawing may have happened under a wider clip
  // selected earlier. IsWindow guards against a window destroyed while its context was open.
  cairo_region_get_extents(dc->visible, &extents);
  if (extents.width > 0 && extents.height > 0 && IsWindow(dc->topLevel))
    display().present(dc->topLevel,
                      RECT{extents.x, extents.y, extents.x + extents.width, extents.y + extents.height});
}

}  // namespace platform

using namespace platform;

namespace {

HDC screenDc() {
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DeviceContext::Kind::Screen;
  // Covers the virtual screen's size from 0, 0. No surface is set, so contextCairo gives null for
  // this context.
  RECT r{0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  cairo_rectangle_int_t all = toCairo(r);
  dc->visible = cairo_region_create_rectangle(&all);
  dc->clip = cairo_region_copy(dc->visible);
  return addDc(std::move(dc));
}

}  // namespace

HDC GetDC(HWND hwnd) {
  if (!hwnd)
    return screenDc();
  WndPtr w = find(hwnd);
  if (!w)
    return nullptr;
  return createMeasuringDc(*w, false);
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd)
    return screenDc();
  WndPtr w = find(hwnd);
  if (!w)
    return nullptr;
  return createMeasuringDc(*w, true);
}

HDC GetDCEx(HWND hwnd, HRGN region, DWORD flags) {
  if (!hwnd)
    return screenDc();
  WndPtr w = find(hwnd);
  if (!w)
    return nullptr;
  bool whole = flags & DCX_WINDOW;
  // Begins with the same context GetDC or GetWindowDC would give; the flags then change its
  // visible region, and the clip is copied from that at the end.
  HDC handle = createMeasuringDc(*w, whole);
  DeviceContext* dc = handle ? findDc(handle) : nullptr;
  if (!dc)
    return handle;
  // With WS_CLIPCHILDREN the children are already cut out. Without a surface the region must stay
  // empty, so it is not rebuilt for a window that cannot be seen.
  if ((flags & DCX_CLIPCHILDREN) && !(w->style & WS_CLIPCHILDREN) && dc->surface) {
    cairo_region_destroy(dc->visible);
    dc->visible = visibleRegion(*w, whole, true);
  }
  // The region is in screen coordinates; 1 (as WM_NCPAINT passes it) stands for everything.
  if ((flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) && reinterpret_cast<std::uintptr_t>(region) != 1) {
    GdiObjectPtr r = findGdiObject(region, GdiObject::Kind::Region);
    if (r) {
      cairo_region_t* inSurface = cairo_region_copy(r->region);
      Wnd* top = topLevelOf(*w);
      // Surface coordinates begin at the top-level window's outer corner: with that window at
      // screen x 100, a region at 130 moves to 30.
      cairo_region_translate(inSurface, -top->rect.left, -top->rect.top);
      if (flags & DCX_INTERSECTRGN)
        cairo_region_intersect(dc->visible, inSurface);
      else
        cairo_region_subtract(dc->visible, inSurface);
      cairo_region_destroy(inSurface);
    } else if (flags & DCX_INTERSECTRGN) {
      cairo_region_destroy(dc->visible);
      dc->visible = cairo_region_create();  // intersecting with nothing leaves nothing
    }
  }
  // Must follow the changes above, or the clip would still show the visible region as it was at
  // creation.
  dc->setClip(cairo_region_copy(dc->visible));
  return handle;
}

int ReleaseDC(HWND, HDC hdc) {
  DcPtr dc = findDcPtr(hdc);
  // A memory context is refused and stays alive; DeleteDC is the call that ends it.
  if (!dc || dc->kind == DeviceContext::Kind::Memory)
    return 0;
  destroyDc(hdc);
  return 1;
}

HWND WindowFromDC(HDC hdc) {
  DeviceContext* dc = findDc(hdc);
  return dc ? dc->hwnd : nullptr;
}

HDC CreateCompatibleDC(HDC other) {
  // The other context is checked for validity only; nothing is taken over from it.
  if (other && !findDc(other))
    return nullptr;
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DeviceContext::Kind::Memory;
  dc->visible = cairo_region_create();
  dc->clip = cairo_region_create();
  HDC handle = addDc(std::move(dc));
  // The first bitmap is the shared 1 x 1 monochrome one; selecting it sets surface and clip.
  DeviceContext* made = findDc(handle);
  // Empties the bitmap field and takes one off the bitmap's selection count, so that selectInto
  // begins with a context holding no bitmap.
  HGDIOBJ first = made->bitmap;
  made->bitmap = nullptr;
  if (GdiObject* b = findGdiObjectPlain(first)) {
    --b->selections;
    selectInto(*made, handle, first, *b);
  }
  return handle;
}

BOOL DeleteDC(HDC hdc) {
  DcPtr dc = findDcPtr(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  destroyDc(hdc);
  return TRUE;
}

namespace {

// The attribute calls share one shape: a bad handle answers the failure value, a setter
// answers the old value.
COLORREF setColor(HDC hdc, COLORREF DeviceContext::*which, COLORREF color) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return CLR_INVALID;
  COLORREF old = dc->*which;
  // Keeps the three colour bytes and drops the top one: 0x01FF8040 is stored as 0xFF8040. That
  // also keeps a stored colour distinct from CLR_INVALID.
  dc->*which = color & 0xFFFFFF;
  return old;
}

COLORREF getColor(HDC hdc, COLORREF DeviceContext::*which) {
  DeviceContext* dc = findDc(hdc);
  return dc ? dc->*which : CLR_INVALID;
}

// A mode out of range is refused (ERROR_INVALID_PARAMETER) and changes nothing.
int setMode(HDC hdc, int DeviceContext::*which, int mode, bool valid) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return 0;
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // The accepted modes begin at 1, so 0 cannot be mistaken for an old mode.
    return 0;
  }
  int old = dc->*which;
  dc->*which = mode;
  return old;
}

int getMode(HDC hdc, int DeviceContext::*which) {
  DeviceContext* dc = findDc(hdc);
  return dc ? dc->*which : 0;
}

BOOL setOrigin(HDC hdc, POINT DeviceContext::*which, int x, int y, bool relative, POINT* previous) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return FALSE;
  POINT& o = dc->*which;
  if (previous)
    *previous = o;
  // The sum is formed in long long and clamped afterwards, so a large offset cannot overflow:
  // origin 5 moved by -8 gives -3.
  o = relative ? POINT{clampCoordinate((long long)o.x + x), clampCoordinate((long long)o.y + y)}
               : POINT{clampCoordinate(x), clampCoordinate(y)};
  return TRUE;
}

BOOL getOrigin(HDC hdc, POINT DeviceContext::*which, POINT* out) {
  DeviceContext* dc = findDc(hdc);
  if (!dc || !out)
    return FALSE;
  *out = dc->*which;
  return TRUE;
}

}  // namespace

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return setColor(hdc, &DeviceContext::background, color);
}
COLORREF GetBkColor(HDC hdc) {
  return getColor(hdc, &DeviceContext::background);
}
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return setColor(hdc, &DeviceContext::text, color);
}
COLORREF GetTextColor(HDC hdc) {
  return getColor(hdc, &DeviceContext::text);
}
int SetBkMode(HDC hdc, int mode) {
  return setMode(hdc, &DeviceContext::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE);
}
int GetBkMode(HDC hdc) {
  return getMode(hdc, &DeviceContext::bkMode);
}
int SetROP2(HDC hdc, int mode) {
  return setMode(hdc, &DeviceContext::rop2, mode, mode >= R2_BLACK && mode <= R2_WHITE);
}
int GetROP2(HDC hdc) {
  return getMode(hdc, &DeviceContext::rop2);
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) {
  return setOrigin(dc, &DeviceContext::brushOrg, x, y, false, previous);
}
BOOL GetBrushOrgEx(HDC dc, POINT* origin) {
  return getOrigin(dc, &DeviceContext::brushOrg, origin);
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  return setOrigin(dc, &DeviceContext::windowOrg, x, y, false, previous);
}
BOOL GetWindowOrgEx(HDC dc, POINT* origin) {
  return getOrigin(dc, &DeviceContext::windowOrg, origin);
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* previous) {
  return setOrigin(dc, &DeviceContext::windowOrg, dx, dy, true, previous);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  return setOrigin(dc, &DeviceContext::viewportOrg, x, y, false, previous);
}
BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
  return getOrigin(dc, &DeviceContext::viewportOrg, origin);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous) {
  return setOrigin(dc, &DeviceContext::viewportOrg, dx, dy, true, previous);
}

int GetClipBox(HDC hdc, RECT* rect) {
  DeviceContext* dc = findDc(hdc);
  if (!dc || !rect)
    return ERROR_REGION;
  int kind = regionKind(dc->clip);
  // An empty clip has no extents to convert, so the result is the empty rectangle whatever the
  // origins are.
  if (kind == NULLREGION) {
    SetRectEmpty(rect);
    return NULLREGION;
  }
  cairo_rectangle_int_t e;
  cairo_region_get_extents(dc->clip, &e);
  // Turns surface coordinates back into logical ones: extents from 30 to 50 under an offset of 20
  // are reported as 10 to 30.
  POINT o = dc->offset();
  *rect = RECT{e.x - o.x, e.y - o.y, e.x + e.width - o.x, e.y + e.height - o.y};
  return kind;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
  DeviceContext* dc = findDc(hdc);
  if (!dc || !rect)
    return FALSE;
  // Reversed corners are put in order after the conversion, since cairo needs a width and height
  // that are not negative.
  RECT r = dc->toSurface(*rect);
  if (r.left > r.right)
    std::swap(r.left, r.right);
  if (r.top > r.bottom)
    std::swap(r.top, r.bottom);
  cairo_rectangle_int_t c = toCairo(r);
  // Partial overlap counts as visible; only a rectangle wholly outside the clip answers false.
  return cairo_region_contains_rectangle(dc->clip, &c) != CAIRO_REGION_OVERLAP_OUT;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return FALSE;
  POINT o = dc->offset();
  return cairo_region_contains_point(dc->clip, clampCoordinate(x) + o.x, clampCoordinate(y) + o.y);
}

int SelectClipRgn(HDC hdc, HRGN region) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return ERROR_REGION;
  // Starts from the visible region and not from the present clip, so a new selection replaces the
  // old one and cannot reach beyond the visible part. A null region selects all of it.
  cairo_region_t* clip = cairo_region_copy(dc->visible);
  if (region) {
    GdiObjectPtr r = findGdiObject(region, GdiObject::Kind::Region);
    if (!r) {
      cairo_region_destroy(clip);
      SetLastError(ERROR_INVALID_HANDLE);
      return ERROR_REGION;
    }
    // The clip region is in device units: only the device origin applies.
    cairo_region_t* inSurface = cairo_region_copy(r->region);
    cairo_region_translate(inSurface, dc->deviceOrigin.x, dc->deviceOrigin.y);
    cairo_region_intersect(clip, inSurface);
    cairo_region_destroy(inSurface);
  }
  dc->setClip(clip);
  // setClip has taken the region over, but it is still alive as the context's clip and can be
  // examined here.
  return regionKind(clip);
}

int GetClipRgn(HDC hdc, HRGN region) {
  DeviceContext* dc = findDc(hdc);
  GdiObjectPtr r = findGdiObject(region, GdiObject::Kind::Region);
  if (!dc || !r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // With no narrower clip selected the answer is 0 and the caller's region is left untouched.
  if (cairo_region_equal(dc->clip, dc->visible))
    return 0;
  // The clip lies within the visible part, so selecting this copy again gives the same clip.
  cairo_region_t* copy = cairo_region_copy(dc->clip);
  cairo_region_translate(copy, -dc->deviceOrigin.x, -dc->deviceOrigin.y);
  // The region object keeps its handle and only its contents are exchanged, so the old contents
  // are freed first.
  cairo_region_destroy(r->region);
  r->region = copy;
  return 1;
}
