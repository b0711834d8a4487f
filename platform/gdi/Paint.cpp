// Update regions and painting: invalidation, WM_PAINT in the queue, BeginPaint and EndPaint,
// the backing surfaces of top-level windows, and the frame drawn around a client area.
#include <algorithm>

#include "platform/Display.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/PaintSteps.h"
#include "platform/queue/Queue.h"
#include "platform/scroll/ScrollBars.h"

namespace platform {
namespace {

HWND lockedWindow = nullptr;  // LockWindowUpdate; GUI thread only
thread_local std::uint64_t steps = 0;
CaptionPainter captionPainter = nullptr;

// WM_SETREDRAW off or LockWindowUpdate on this window itself.
bool heldHere(const Wnd& w) {
  return w.redrawOff || (lockedWindow && w.handle == lockedWindow);
}

bool paintingHeld(const Wnd& w) {
  for (const Wnd* p = &w; p; p = p->parent, countPaintStep())
    if (heldHere(*p))
      return true;
  return false;
}

void addToRegion(Wnd& w, const cairo_rectangle_int_t& r, bool erase) {
  if (!w.update) {
    w.update = cairo_region_create();
    if (w.queue)
      ++w.queue->pendingPaints;
  }
  cairo_region_union_rectangle(w.update, &r);
  if (w.queue)
    ++w.queue->paintGeneration;
  if (erase)
    w.erase = true;
}

// The first window of the subtree to paint: parents before children, the bottom sibling first
// (where siblings overlap the upper one paints last). `index` is the window's place among its
// parent's children.
struct Found {
  Wnd* window = nullptr;
  std::size_t index = 0;
};

Found findPaintable(Wnd& w, std::size_t index, HWND filter) {
  countPaintStep();
  if (!(w.style & WS_VISIBLE))
    return {};
  if (w.update && !cairo_region_is_empty(w.update) &&
      (!filter || w.handle == filter || IsChild(filter, w.handle)))
    return {&w, index};
  for (std::size_t i = w.children.size(); i-- > 0;)
    if (Found found = findPaintable(*w.children[i], i, filter); found.window)
      return found;
  return {};
}

// Whether a parent of the window, up to its top-level window, has a paint of its own pending.
bool parentWaits(const Wnd& w) {
  for (const Wnd* p = w.parent; p && p->parent; p = p->parent)
    if (p->update && !cairo_region_is_empty(p->update) && (p->style & WS_VISIBLE))
      return true;
  return false;
}

// Goes on with the walk findPaintable makes after the window painted last: its children, then
// what follows it among its siblings, then what follows its parent, up to its top-level window.
// Restarting at the root for every paint made a deep tree's painting quadratic in its depth.
Found findPaintableAfter(Wnd& from, std::size_t index) {
  for (std::size_t i = from.children.size(); i-- > 0;)
    if (Found found = findPaintable(*from.children[i], i, nullptr); found.window)
      return found;
  Wnd* level = &from;
  while (level->parent && level->parent->parent) {
    Wnd& parent = *level->parent;
    for (std::size_t i = std::min(index, parent.children.size()); i-- > 0;)
      if (Found found = findPaintable(*parent.children[i], i, nullptr); found.window)
        return found;
    level = &parent;
    if (level->parent) {
      auto& up = level->parent->children;
      index = std::size_t(std::find(up.begin(), up.end(), level) - up.begin());
    }
  }
  return {};
}

// The cursor where the last search stopped, when nothing was invalidated since.
Wnd* paintCursor(ThreadQueue& q) {
  if (!q.paintCursor || q.paintCursorGeneration != q.paintGeneration)
    return nullptr;
  WndPtr w = findQuiet(q.paintCursor);
  if (!w || w->destroyed || !w->parent)
    return nullptr;
  auto& siblings = w->parent->children;
  if (q.paintCursorIndex >= siblings.size() || siblings[q.paintCursorIndex] != w.get())
    return nullptr;
  return w.get();
}

void dropHiddenRegions(Wnd& w, ThreadQueue& q) {
  if (w.update && (!isVisible(w) || cairo_region_is_empty(w.update)))
    validateAll(w);
  for (Wnd* c : w.children)
    dropHiddenRegions(*c, q);
}

// The frame drawn by the window system, through a context over the whole window.
void paintNonClient(Wnd& w) {
  if (!hasFrame(w))
    return;
  HDC dc = createWindowDc(w, nullptr, true);
  if (!dc)
    return;
  drawNonClient(dc, w);
  destroyDc(dc);
}

}  // namespace

std::uint64_t paintSteps() {
  return steps;
}

void countPaintStep() {
  ++steps;
}

cairo_surface_t* ensureSurface(Wnd& top) {
  int width = top.rect.right - top.rect.left, height = top.rect.bottom - top.rect.top;
  if (width <= 0 || height <= 0 || top.messageOnly)
    return nullptr;
  auto* surface = reinterpret_cast<cairo_surface_t*>(top.surface);
  if (surface && cairo_image_surface_get_width(surface) == width &&
      cairo_image_surface_get_height(surface) == height)
    return surface;
  if (surface)
    cairo_surface_destroy(surface);
  surface = createWindowSurface(width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // Sizes are clamped where they enter, so only memory can run out here. An error surface
    // has no size: kept, it was made again by the frame painting below, for ever.
    cairo_surface_destroy(surface);
    top.surface = nullptr;
    display().surfaceChanged(top.handle, nullptr);
    return nullptr;
  }
  top.surface = reinterpret_cast<_cairo_surface*>(surface);
  // A new surface starts as the face colour, with the frame drawn.
  cairo_t* cr = cairo_create(surface);
  fillSurfaceRect(cr, RECT{0, 0, width, height}, GetSysColor(COLOR_3DFACE));
  cairo_destroy(cr);
  paintNonClient(top);
  display().surfaceChanged(top.handle, top.surface);
  return surface;
}

void releasePaintState(Wnd& w) {
  validateAll(w);
  if (w.surface) {
    cairo_surface_destroy(reinterpret_cast<cairo_surface_t*>(w.surface));
    w.surface = nullptr;
    display().surfaceChanged(w.handle, nullptr);
  }
}

void topLevelResized(Wnd& w) {
  if (!w.surface)
    return;
  if (!isVisible(w)) {
    releasePaintState(w);
    return;
  }
  ensureSurface(w);
}

void paintFrame(Wnd& w) {
  if (isVisible(w))
    paintNonClient(w);
}

bool hasFrame(const Wnd& w) {
  RECT in = frameInsets(w.style, w.exStyle, true);
  return in.left || in.top || in.right || in.bottom;
}

void sendNcPaint(Wnd& w) {
  w.frameDirty = false;
  if (hasFrame(w) && isVisible(w))
    SendMessageW(w.handle, WM_NCPAINT, 1, 0);
}

void setCaptionPainter(CaptionPainter painter) {
  captionPainter = painter;
}

void drawNonClient(HDC hdc, Wnd& w) {
  DeviceContext* dc = findDc(hdc);
  cairo_t* cr = dc ? contextCairo(*dc) : nullptr;
  if (!cr || !hasFrame(w))
    return;
  // Window coordinates: the context's origin is the window's top-left corner.
  RECT r{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  cairo_save(cr);
  // Only the frame: the client area is the window's own. The frame is given as the four bands
  // around the client, side by side: cairo keeps such a clip as boxes, where the window with a
  // hole cut by the even-odd rule made it render a mask of the whole window for every frame
  // painted (a scroll bar set on each line of output repainted it each time).
  RECT in = w.client;
  RECT bands[] = {{r.left, r.top, r.right, in.top},
                  {r.left, in.bottom, r.right, r.bottom},
                  {r.left, in.top, in.left, in.bottom},
                  {in.right, in.top, r.right, in.bottom}};
  for (RECT const& band : bands)
    if (band.right > band.left && band.bottom > band.top)
      cairo_rectangle(cr, band.left, band.top, band.right - band.left, band.bottom - band.top);
  cairo_clip(cr);
  fillSurfaceRect(cr, r, GetSysColor(COLOR_3DFACE));
  if (w.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) {
    COLORREF c = GetSysColor(COLOR_WINDOWFRAME);
    fillSurfaceRect(cr, RECT{r.left, r.top, r.right, r.top + 1}, c);
    fillSurfaceRect(cr, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
    fillSurfaceRect(cr, RECT{r.left, r.top, r.left + 1, r.bottom}, c);
    fillSurfaceRect(cr, RECT{r.right - 1, r.top, r.right, r.bottom}, c);
  }
  if ((w.style & WS_CAPTION) == WS_CAPTION) {
    int edge = (w.style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
    int height = GetSystemMetrics((w.exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    RECT bar{r.left + edge, r.top + edge, r.right - edge, r.top + edge + height - 1};
    fillSurfaceRect(cr, bar, GetSysColor(COLOR_ACTIVECAPTION));
    if (captionPainter)
      captionPainter(cr, bar, w.text);
  }
  if (w.exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
    RECT c = w.client;
    if (w.style & WS_VSCROLL)
      c.right += GetSystemMetrics(SM_CXVSCROLL);
    if (w.style & WS_HSCROLL)
      c.bottom += GetSystemMetrics(SM_CYHSCROLL);
    InflateRect(&c, 1, 1);
    COLORREF dark = GetSysColor((w.exStyle & WS_EX_CLIENTEDGE) ? COLOR_3DDKSHADOW : COLOR_3DSHADOW);
    COLORREF light = GetSysColor(COLOR_3DHIGHLIGHT);
    fillSurfaceRect(cr, RECT{c.left, c.top, c.right, c.top + 1}, dark);
    fillSurfaceRect(cr, RECT{c.left, c.top, c.left + 1, c.bottom}, dark);
    fillSurfaceRect(cr, RECT{c.left, c.bottom - 1, c.right, c.bottom}, light);
    fillSurfaceRect(cr, RECT{c.right - 1, c.top, c.right, c.bottom}, light);
  }
  if (w.style & WS_VSCROLL)
    fillSurfaceRect(
        cr,
        RECT{w.client.right, w.client.top, w.client.right + GetSystemMetrics(SM_CXVSCROLL), w.client.bottom},
        GetSysColor(COLOR_SCROLLBAR));
  if (w.style & WS_HSCROLL)
    fillSurfaceRect(cr,
                    RECT{w.client.left, w.client.bottom, w.client.right,
                         w.client.bottom + GetSystemMetrics(SM_CYHSCROLL)},
                    GetSysColor(COLOR_SCROLLBAR));
  cairo_restore(cr);
  paintScrollBars(w);  // arrows and thumb over the bars' ground
}

void validateAll(Wnd& w) {
  if (w.update) {
    cairo_region_destroy(w.update);
    w.update = nullptr;
    if (w.queue && w.queue->pendingPaints > 0)
      --w.queue->pendingPaints;
  }
  w.erase = false;
}

namespace {

// Whether a window can take an invalid region, its ancestors known to be shown and not held:
// asking of every ancestor again for each window made invalidating a deep tree quadratic.
bool invalidatableBelow(const Wnd& w) {
  return !w.destroyed && !w.messageOnly && (w.style & WS_VISIBLE) && !heldHere(w);
}

void invalidateBelow(Wnd& w, const RECT* clientRect, bool erase, bool children) {
  countPaintStep();
  RECT r{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
  if (clientRect && !IntersectRect(&r, &r, clientRect))
    return;
  if (IsRectEmpty(&r))
    return;
  addToRegion(w, cairo_rectangle_int_t{r.left, r.top, r.right - r.left, r.bottom - r.top}, erase);
  // A parent that does not clip its children paints over them: they paint again after it.
  if (children && !(w.style & WS_CLIPCHILDREN)) {
    for (Wnd* c : w.children) {
      RECT cr;
      if (!(c->style & WS_VISIBLE) || !IntersectRect(&cr, &r, &c->rect))
        continue;
      OffsetRect(&cr, -(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
      c->frameDirty = true;  // painted over, frame and all
      if (invalidatableBelow(*c))
        invalidateBelow(*c, &cr, erase, true);
    }
  }
}

// A minimised top-level window has no client area, so nothing inside it shows; restoring it
// invalidates its whole tree. A region taken meanwhile would only be painted unseen: an
// animation in a minimised window kept the loop painting in the dark.
bool insideMinimised(Wnd& w) {
  Wnd* top = topLevelOf(w);
  return top && (top->style & WS_MINIMIZE);
}

// Where nothing takes a region (held, hidden), the frames are marked all the same.
void markFrames(Wnd& w) {
  w.frameDirty = true;
  for (Wnd* c : w.children)
    if (c->style & WS_VISIBLE)
      markFrames(*c);
}

void invalidateTreeBelow(Wnd& w) {
  if (!invalidatableBelow(w)) {
    markFrames(w);
    return;
  }
  w.frameDirty = true;
  invalidateBelow(w, nullptr, true, false);
  for (Wnd* c : w.children)
    if (c->style & WS_VISIBLE)
      invalidateTreeBelow(*c);
}

}  // namespace

void invalidateWindow(Wnd& w, const RECT* clientRect, bool erase, bool children) {
  if (w.destroyed || w.messageOnly || !isVisible(w) || paintingHeld(w) || insideMinimised(w))
    return;
  invalidateBelow(w, clientRect, erase, children);
}

void invalidateTree(Wnd& w) {
  if (w.destroyed || w.messageOnly || !isVisible(w) || paintingHeld(w) || insideMinimised(w)) {
    markFrames(w);
    return;
  }
  w.frameDirty = true;
  invalidateBelow(w, nullptr, true, false);
  for (Wnd* c : w.children)
    if (c->style & WS_VISIBLE)
      invalidateTreeBelow(*c);
}

void invalidateParentArea(Wnd& w, const RECT& rectInParent) {
  if (!w.parent || !w.parent->parent)
    return;  // top-level windows have surfaces of their own
  invalidateWindow(*w.parent, &rectInParent, true, true);
  // Siblings below the old place show through too.
  for (Wnd* s : w.parent->children) {
    RECT sr;
    if (s == &w || !(s->style & WS_VISIBLE) || !IntersectRect(&sr, &rectInParent, &s->rect))
      continue;
    OffsetRect(&sr, -(s->rect.left + s->client.left), -(s->rect.top + s->client.top));
    s->frameDirty = true;
    invalidateWindow(*s, &sr, true, true);
  }
}

bool takePaintMessage(ThreadQueue& q, HWND filter, MSG* msg) {
  std::vector<HWND> tops;
  {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    for (Wnd* t : g.desktop->children)
      if (t->queue.get() == &q)
        tops.push_back(t->handle);
  }
  auto take = [&](const Found& found) {
    *msg = MSG{found.window->handle, WM_PAINT, 0, 0, GetTickCount(), {}};
    if (!filter) {
      std::size_t index = found.index;
      if (isTopLevel(*found.window)) {
        Globals& g = globals();
        std::lock_guard lock(g.mutex);
        auto& list = found.window->parent->children;
        index = std::size_t(std::find(list.begin(), list.end(), found.window) - list.begin());
      }
      q.paintCursor = found.window->handle;
      q.paintCursorIndex = index;
      q.paintCursorGeneration = q.paintGeneration;
    }
    return true;
  };
  if (!filter) {
    if (Wnd* cursor = paintCursor(q)) {
      // Everything before the cursor in the walk had nothing to paint and nothing grew since:
      // a window whose WM_PAINT left its region invalid is first still, and is asked again
      // before its children, as on Win32.
      if (cursor->update && !cairo_region_is_empty(cursor->update) && isVisible(*cursor))
        return take(Found{cursor, q.paintCursorIndex});
      if (Found found = findPaintableAfter(*cursor, q.paintCursorIndex); found.window)
        return take(found);
    }
  }
  for (HWND h : tops) {
    WndPtr t = findQuiet(h);
    if (!t)
      continue;
    if (Found found = findPaintable(*t, 0, filter); found.window) {
      // No window is painted before a parent of it that waits for its own paint, as on Win32:
      // a loop for the child alone took the child's WM_PAINT first, and the parent then painted
      // over it.
      if (filter && parentWaits(*found.window))
        return false;
      return take(found);
    }
  }
  q.paintCursor = nullptr;
  if (!filter) {
    // Regions that nobody will paint (hidden since) must not keep the queue awake.
    for (HWND h : tops)
      if (WndPtr t = findQuiet(h))
        dropHiddenRegions(*t, q);
    if (q.pendingPaints < 0)
      q.pendingPaints = 0;
  }
  return false;
}

}  // namespace platform

using namespace platform;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd)
    return FALSE;
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  invalidateWindow(*w, rect, erase != FALSE, true);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  if (!rect) {
    validateAll(*w);
    return TRUE;
  }
  if (w->update) {
    RECT c = clampRect(*rect);
    cairo_rectangle_int_t r{c.left, c.top, c.right - c.left, c.bottom - c.top};
    cairo_region_subtract_rectangle(w->update, &r);
    if (cairo_region_is_empty(w->update))
      validateAll(*w);
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  if (!w->update || cairo_region_is_empty(w->update)) {
    if (rect)
      SetRectEmpty(rect);
    return FALSE;
  }
  if (rect) {
    cairo_rectangle_int_t e;
    cairo_region_get_extents(w->update, &e);
    *rect = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  // No child paints while a parent of it waits for its paint, as on Win32. A parent that paints
  // over its children (no WS_CLIPCHILDREN) paints first, the outermost first: a child painted
  // before it would be covered by it. One that clips them is left to its own turn, the child
  // waiting with it: painting the child at once put its WM_PAINT ahead of the parent's.
  std::vector<HWND> above;
  for (Wnd* p = w.get(); (p->style & WS_CHILD) && p->parent; p = p->parent) {
    Wnd& parent = *p->parent;
    bool waits = parent.update && !cairo_region_is_empty(parent.update) && isVisible(parent);
    if (waits && (parent.style & WS_CLIPCHILDREN))
      return TRUE;
    if (!(parent.style & WS_CLIPCHILDREN))
      above.push_back(parent.handle);
  }
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    WndPtr p = findQuiet(*it);
    if (p && p->update && !cairo_region_is_empty(p->update) && isVisible(*p))
      SendMessageW(*it, WM_PAINT, 0, 0);
    if (w->destroyed)
      return TRUE;
  }
  // What the procedure leaves invalid (or invalidates while painting) the queue paints again.
  if (w->update && !cairo_region_is_empty(w->update) && isVisible(*w))
    SendMessageW(hwnd, WM_PAINT, 0, 0);
  if (w->destroyed)
    return TRUE;
  std::vector<HWND> kids;
  for (Wnd* c : w->children)
    kids.push_back(c->handle);
  // Bottom sibling first, so that the top one ends up on top where they overlap.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    UpdateWindow(*it);
  return TRUE;
}

namespace {

// RDW_ALLCHILDREN: the children under a client rectangle are invalidated, frame and all, even
// where their parent clips them (WS_CLIPCHILDREN), and so on down.
void invalidateAllChildren(Wnd& w, const RECT* clientRect, bool erase) {
  RECT r{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
  if (clientRect && !IntersectRect(&r, &r, clientRect))
    return;
  for (Wnd* c : w.children) {
    RECT cr;
    if (!(c->style & WS_VISIBLE) || !IntersectRect(&cr, &r, &c->rect))
      continue;
    OffsetRect(&cr, -(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
    c->frameDirty = true;
    if (!invalidatableBelow(*c))
      continue;
    // Its own area only: the walk goes down to every child itself, once each.
    invalidateBelow(*c, &cr, erase, false);
    invalidateAllChildren(*c, &cr, erase);
  }
}

// RDW_VALIDATE with RDW_ALLCHILDREN: the children under a client rectangle are validated there
// too, and so on down.
void validateAllChildren(Wnd& w, const RECT* clientRect) {
  RECT r{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
  if (clientRect && !IntersectRect(&r, &r, clientRect))
    return;
  std::vector<HWND> kids;
  for (Wnd* c : w.children)
    kids.push_back(c->handle);
  for (HWND kid : kids) {
    WndPtr c = find(kid);
    RECT cr;
    if (!c || !IntersectRect(&cr, &r, &c->rect))
      continue;
    OffsetRect(&cr, -(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
    ValidateRect(kid, &cr);
    validateAllChildren(*c, &cr);
  }
}

// RDW_ERASENOW on one window: an invalid frame, then the background of what is invalid, the
// region staying invalid for WM_PAINT. The frame is drawn even where there is nothing to erase.
// False when the window went meanwhile.
bool eraseNow(HWND hwnd) {
  WndPtr w = find(hwnd);
  if (!w || !isVisible(*w))
    return w != nullptr;
  if (w->frameDirty) {
    sendNcPaint(*w);
    if (w->destroyed)
      return false;
  }
  if (!w->update || !w->erase)
    return true;
  w->erase = false;
  HDC dc = createWindowDc(*w, w->update);
  if (dc) {
    SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    destroyDc(dc);
  }
  return !w->destroyed;
}

// RDW_ERASENOW down the tree: the children the call covers (all with RDW_ALLCHILDREN, none with
// RDW_NOCHILDREN, else those a parent without WS_CLIPCHILDREN paints over) are erased after
// their parent, as their parent's erase covered them.
void eraseChildrenNow(HWND hwnd, UINT flags) {
  WndPtr w = find(hwnd);
  if (!w || (flags & RDW_NOCHILDREN) || (!(flags & RDW_ALLCHILDREN) && (w->style & WS_CLIPCHILDREN)))
    return;
  std::vector<HWND> kids;
  for (Wnd* c : w->children)
    if (c->style & WS_VISIBLE)
      kids.push_back(c->handle);
  // Bottom sibling first, as UpdateWindow paints them.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (eraseNow(*it))
      eraseChildrenNow(*it, flags);
}

}  // namespace

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  if (flags & RDW_INVALIDATE) {
    invalidateWindow(*w, rect, flags & RDW_ERASE, !(flags & RDW_NOCHILDREN));
    if ((flags & RDW_ALLCHILDREN) && !(flags & RDW_NOCHILDREN) && !w->destroyed && isVisible(*w) &&
        !paintingHeld(*w) && !insideMinimised(*w))
      invalidateAllChildren(*w, rect, flags & RDW_ERASE);
  }
  // An invalid frame is drawn by the BeginPaint of the next WM_PAINT, which RDW_UPDATENOW sends
  // at once; drawn now only where no WM_PAINT will come for it.
  bool frameNow = flags & RDW_FRAME;
  if ((flags & (RDW_FRAME | RDW_INVALIDATE)) == (RDW_FRAME | RDW_INVALIDATE) && w->update &&
      !cairo_region_is_empty(w->update) && isVisible(*w)) {
    w->frameDirty = true;
    frameNow = false;
  }
  if (frameNow) {
    sendNcPaint(*w);
    if (w->destroyed)
      return TRUE;
  }
  if (flags & RDW_ERASENOW) {
    if (!eraseNow(hwnd))
      return TRUE;
    eraseChildrenNow(hwnd, flags);
    if (w->destroyed)
      return TRUE;
  }
  if (flags & RDW_VALIDATE) {
    ValidateRect(hwnd, rect);
    if ((flags & RDW_ALLCHILDREN) && !(flags & RDW_NOCHILDREN))
      validateAllChildren(*w, rect);
  }
  if (flags & RDW_UPDATENOW)
    UpdateWindow(hwnd);
  return TRUE;
}

BOOL LockWindowUpdate(HWND hwnd) {
  if (hwnd && lockedWindow)
    return FALSE;  // one window at a time
  HWND previous = lockedWindow;
  lockedWindow = hwnd;
  if (!hwnd && previous && IsWindow(previous))
    InvalidateRect(previous, nullptr, TRUE);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  WndPtr w = find(hwnd);
  if (!w || !ps)
    return nullptr;
  *ps = PAINTSTRUCT{};
  cairo_region_t* region = w->update ? cairo_region_copy(w->update) : cairo_region_create();
  bool erase = w->erase;
  validateAll(*w);
  if (w->frameDirty && isVisible(*w)) {
    sendNcPaint(*w);
    if (w->destroyed) {
      cairo_region_destroy(region);
      return nullptr;
    }
  }
  HDC dc = createWindowDc(*w, region);
  cairo_rectangle_int_t e;
  cairo_region_get_extents(region, &e);
  cairo_region_destroy(region);
  ps->hdc = dc;
  ps->rcPaint = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
  if (dc && erase)
    ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc)
    destroyDc(ps->hdc);
  return TRUE;
}
