// GDI objects: the handle table, stock and system objects, pens and brushes, selection into
// contexts, deletion and GetObject.
#include <cstring>

#include "platform/gdi/GdiInternal.h"
#include "platform/handle/HandleTable.h"

namespace platform {
namespace {

// Built at the first call, so it can serve static initialisers that run before this file's own.
// Brushes, pens, bitmaps, regions and fonts share this one table, so a handle that resolves says
// nothing of its kind; callers that need one kind must check it.
HandleTable<GdiObject, HGDIOBJ>& objects() {
  static auto* t = new HandleTable<GdiObject, HGDIOBJ>(0x100000);  // stock objects outlive exit
  return *t;
}

// GetStockObject accepts 0 to 19. Slot 20 lies just past that range, so the default bitmap can be
// had only through defaultBitmap().
constexpr int stockCount = 20;
constexpr int defaultBitmapIndex = stockCount;  // a memory context's first bitmap (1 x 1, mono)

// Objects made once and shared: the system colour brushes and the stock objects.
struct SharedHandles {
  HBRUSH sysBrushes[31];
  HGDIOBJ stock[stockCount + 1] = {};
  // Runs while the static in shared() is being initialised, so nothing called from here may reach
  // shared(), GetStockObject included. addGdiObject and makeBitmap are fine, as neither calls it.
  SharedHandles() {
    for (int i = 0; i < 31; ++i) {
      auto o = std::make_shared<GdiObject>(GdiObject::Kind::Brush);
      // The index is kept, not the colour: brushColor and GetObjectW ask GetSysColor at each use,
      // so the brush follows a change of the system colours.
      o->sysColor = i;
      o->shared = true;
      sysBrushes[i] = static_cast<HBRUSH>(addGdiObject(o));
    }
    // Indexed by the stock brush number. The last entry only fills the NULL_BRUSH place, since
    // brushColor refuses a hollow brush before it looks at the colour.
    static const COLORREF brushColors[6] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                            RGB(64, 64, 64),    RGB(0, 0, 0),       0};
    for (int i = 0; i <= NULL_BRUSH; ++i) {
      auto o = std::make_shared<GdiObject>(GdiObject::Kind::Brush);
      o->color = brushColors[i];
      o->hollow = i == NULL_BRUSH;
      add(i, o);
    }
    static const COLORREF penColors[3] = {RGB(255, 255, 255), RGB(0, 0, 0), 0};
    for (int i = WHITE_PEN; i <= NULL_PEN; ++i) {
      auto o = std::make_shared<GdiObject>(GdiObject::Kind::Pen);
      o->color = penColors[i - WHITE_PEN];
      o->penStyle = i == NULL_PEN ? PS_NULL : PS_SOLID;
      add(i, o);
    }
    // Stock fonts carry only their index; the text code realises them.
    for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                  SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT})
      add(i, std::make_shared<GdiObject>(GdiObject::Kind::Font));
    GdiObjectPtr bitmap = makeBitmap(1, 1, 1);
    cairo_t* cr = cairo_create(bitmap->surface);  // a monochrome bitmap starts black
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    add(defaultBitmapIndex, bitmap);
  }
  // The flags are set before the handle exists. `shared` makes DeleteObject leave the object in
  // place and keeps selectInto from tying the default bitmap to a single context.
  void add(int index, GdiObjectPtr o) {
    o->shared = true;
    o->stockIndex = index;
    stock[index] = addGdiObject(std::move(o));
  }
};

SharedHandles& shared() {
  static SharedHandles* s = new SharedHandles;
  return *s;
}

// Goes by handle, so an empty slot or a handle that no longer resolves is skipped. The counter is
// atomic because contexts on several threads may hold the same stock object.
void countSelection(HGDIOBJ handle, int delta) {
  if (GdiObject* o = findGdiObjectPlain(handle))
    o->selections += delta;
}

}  // namespace

// Runs when the last counted reference goes, which may be after DeleteObject if a findGdiObject
// result is still held. It gives up only the object's own reference to the surface; a context that
// selected the bitmap has another.
GdiObject::~GdiObject() {
  if (surface)
    cairo_surface_destroy(surface);
  if (region)
    cairo_region_destroy(region);
}

GdiObjectPtr findGdiObject(HGDIOBJ handle) {
  return objects().find(handle);
}

GdiObjectPtr findGdiObject(HGDIOBJ handle, GdiObject::Kind kind) {
  GdiObjectPtr o = objects().find(handle);
  return o && o->kind == kind ? o : nullptr;
}

GdiObject* findGdiObjectPlain(HGDIOBJ handle) {
  return objects().findPlain(handle);
}

GdiObject* findGdiObjectPlain(HGDIOBJ handle, GdiObject::Kind kind) {
  GdiObject* o = objects().findPlain(handle);
  return o && o->kind == kind ? o : nullptr;
}

HGDIOBJ addGdiObject(GdiObjectPtr object) {
  return objects().add(std::move(object));
}

// `bitsPixel` is only recorded; the surface is RGB24 for every depth. A zero side still gets one
// pixel of surface while the object keeps the size asked for: 0 x 5 reports width 0 over a 1 x 5
// surface. On failure the object's destructor disposes of the error surface.
GdiObjectPtr makeBitmap(int width, int height, int bitsPixel) {
  auto o = std::make_shared<GdiObject>(GdiObject::Kind::Bitmap);
  o->width = width;
  o->height = height;
  o->bitsPixel = bitsPixel;
  o->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
  if (cairo_surface_status(o->surface) != CAIRO_STATUS_SUCCESS)
    return nullptr;
  return o;
}

HGDIOBJ defaultBitmap() {
  return shared().stock[defaultBitmapIndex];
}

// Puts `object` into the context and answers the handle it replaced (null when refused).
HGDIOBJ selectInto(DeviceContext& dc, HDC handle, HGDIOBJ object, GdiObject& o) {
  // Pens, brushes and fonts only choose a slot here and share the exchange after the switch.
  // Bitmaps and regions return from inside it.
  HGDIOBJ* slot = nullptr;
  switch (o.kind) {
    case GdiObject::Kind::Pen:
      slot = &dc.pen;
      break;
    case GdiObject::Kind::Brush:
      slot = &dc.brush;
      break;
    case GdiObject::Kind::Font:
      slot = &dc.font;
      break;
    case GdiObject::Kind::Bitmap: {
      // The same handle in `selectedIn` is let through, so that selecting a bitmap again where it
      // already is does not count as an error.
      if (dc.kind != DeviceContext::Kind::Memory || (o.selectedIn && o.selectedIn != handle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      HGDIOBJ old = dc.bitmap;
      // Nothing changes here, neither the counts nor a clip the caller has set.
      if (old == object)
        return old;
      if (GdiObject* previous = findGdiObjectPlain(old))
        previous->selectedIn = nullptr;
      // The shared default bitmap sits in many memory contexts at once, so it gets no owner.
      if (!o.shared)
        o.selectedIn = handle;
      // The cairo context draws on the old surface and has to go before that is replaced;
      // contextCairo makes another on demand.
      dc.dropCairo();
      if (dc.surface)
        cairo_surface_destroy(dc.surface);
      dc.surface = cairo_surface_reference(o.surface);
      // The whole new bitmap becomes drawable: one of 100 x 50 gives the rectangle (0, 0, 100,
      // 50). A clip chosen for the previous bitmap is lost. setClip takes ownership, so it gets a
      // copy and `visible` remains the context's own.
      cairo_rectangle_int_t all{0, 0, o.width, o.height};
      if (dc.visible)
        cairo_region_destroy(dc.visible);
      dc.visible = cairo_region_create_rectangle(&all);
      dc.setClip(cairo_region_copy(dc.visible));
      dc.bitmap = object;
      countSelection(old, -1);
      ++o.selections;
      return old;
    }
    case GdiObject::Kind::Region:
      return nullptr;
  }
  HGDIOBJ old = *slot;
  *slot = object;
  // Count the new object before releasing the old one. When both are the same, the count goes 1,
  // 2, 1; the other order would pass through 0, where a DeleteObject on another thread could
  // remove it.
  ++o.selections;
  countSelection(old, -1);
  return old;
}

// Fills the slots directly, so each handle is counted by hand to balance releaseSelection. For a
// memory context only the bitmap's handle and count are set; surface and regions are not touched
// here.
void initialSelection(DeviceContext& dc) {
  dc.pen = GetStockObject(BLACK_PEN);
  dc.brush = GetStockObject(WHITE_BRUSH);
  dc.font = GetStockObject(SYSTEM_FONT);
  for (HGDIOBJ h : {dc.pen, dc.brush, dc.font})
    countSelection(h, 1);
  if (dc.kind == DeviceContext::Kind::Memory) {
    dc.bitmap = defaultBitmap();
    countSelection(dc.bitmap, 1);
  }
}

void releaseSelection(DeviceContext& dc) {
  for (HGDIOBJ h : {dc.pen, dc.brush, dc.font, dc.bitmap})
    countSelection(h, -1);
  // Without this the bitmap could neither be deleted nor selected into another context.
  if (GdiObject* b = findGdiObjectPlain(dc.bitmap))
    b->selectedIn = nullptr;
  // With the slots empty, a second call would find nothing to count down.
  dc.pen = dc.brush = dc.font = dc.bitmap = nullptr;
}

bool brushColor(HBRUSH brush, COLORREF* color) {
  std::uintptr_t v = reinterpret_cast<std::uintptr_t>(brush);
  // Such small values are colour numbers, not handles, and must be caught before the table lookup:
  // 6 yields GetSysColor(5).
  if (v >= 1 && v <= 31) {  // COLOR_x + 1 in a class background
    *color = GetSysColor(int(v - 1));
    return true;
  }
  GdiObject* o = findGdiObjectPlain(brush, GdiObject::Kind::Brush);
  // `*color` is left unwritten on this path, so callers must test the result first.
  if (!o || o->hollow || o->pattern)
    return false;
  *color = o->sysColor >= 0 ? GetSysColor(o->sysColor) : o->color;
  return true;
}

bool classBrushColor(HBRUSH brush, COLORREF* color) {
  return brushColor(brush, color);
}

}  // namespace platform

using namespace platform;

HBRUSH CreateSolidBrush(COLORREF color) {
  auto o = std::make_shared<GdiObject>(GdiObject::Kind::Brush);
  // Keeps the three colour bytes and drops the top one: 0x02FFFFFF is stored as 0x00FFFFFF.
  o->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(addGdiObject(o));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  // A counted reference, so the source survives the copying even if another thread deletes its
  // handle.
  GdiObjectPtr b = findGdiObject(bitmap, GdiObject::Kind::Bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A private copy: the caller may delete the bitmap right after.
  GdiObjectPtr copy = makeBitmap(b->width, b->height, b->bitsPixel == 1 ? 1 : 24);
  if (!copy) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  cairo_t* cr = cairo_create(copy->surface);
  cairo_set_source_surface(cr, b->surface, 0, 0);
  // Replaces pixels instead of blending. With cairo's default operator, the alpha bytes of an
  // ARGB32 DIB section would mix its pixels with the cleared copy.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto o = std::make_shared<GdiObject>(GdiObject::Kind::Brush);
  // The copy never gets a handle; it lives and dies with the brush.
  o->pattern = copy;
  return static_cast<HBRUSH>(addGdiObject(o));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL &&
      style != PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_shared<GdiObject>(GdiObject::Kind::Pen);
  o->penStyle = style;
  o->penWidth = std::max(width, 1);  // 0 and negative widths draw one pixel wide
  o->color = color & 0xFFFFFF;
  return static_cast<HPEN>(addGdiObject(o));
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= 31)
    return nullptr;
  return shared().sysBrushes[index];
}

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= stockCount)
    return nullptr;
  return shared().stock[index];
}

BOOL DeleteObject(HGDIOBJ object) {
  // The counted reference keeps the object alive through the checks and past take(), which drops
  // the table's own. It is destroyed when the last holder lets go.
  GdiObjectPtr o = findGdiObject(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->shared)
    return TRUE;
  // A selected object is refused and its handle stays valid. The caller has to select something
  // else in its place first, usually the handle SelectObject returned earlier.
  if (o->selections > 0 || o->selectedIn)
    return FALSE;
  (void)objects().take(object);  // a concurrent delete of the same handle took it already
  return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return nullptr;
  GdiObject* o = findGdiObjectPlain(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A region is not held by the context but becomes its clip. The result is then the region kind
  // cast to a handle, not an object to select back.
  if (o->kind == GdiObject::Kind::Region)
    return reinterpret_cast<HGDIOBJ>(std::intptr_t(SelectClipRgn(hdc, static_cast<HRGN>(object))));
  return selectInto(*dc, hdc, object, *o);
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return nullptr;
  switch (type) {
    case OBJ_PEN:
      return dc->pen;
    case OBJ_BRUSH:
      return dc->brush;
    case OBJ_FONT:
      return dc->font;
    case OBJ_BITMAP:
      return dc->bitmap;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

DWORD GetObjectType(HGDIOBJ object) {
  if (GdiObject* o = findGdiObjectPlain(object)) {
    switch (o->kind) {
      case GdiObject::Kind::Pen:
        return OBJ_PEN;
      case GdiObject::Kind::Brush:
        return OBJ_BRUSH;
      case GdiObject::Kind::Font:
        return OBJ_FONT;
      case GdiObject::Kind::Bitmap:
        return OBJ_BITMAP;
      case GdiObject::Kind::Region:
        return OBJ_REGION;
    }
  }
  // Not a GDI object, so the handle is tried as a context. Window and screen contexts both answer
  // OBJ_DC.
  if (DeviceContext* dc = findDc(static_cast<HDC>(object)))
    return dc->kind == DeviceContext::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

namespace {

// Follows GetObject's convention: a null buffer asks for the size, a short one gets nothing
// written and 0, a larger one is filled only as far as the structure goes. T must be plain data,
// as it is copied bytewise.
template <class T>
int answer(const T& value, int size, void* buffer) {
  if (!buffer)
    return int(sizeof(T));
  if (size < int(sizeof(T))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(buffer, &value, sizeof(T));
  return int(sizeof(T));
}

}  // namespace

int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  GdiObject* o = findGdiObjectPlain(object);
  if (!o || size < 0) {
    SetLastError(o ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case GdiObject::Kind::Pen:
      // The width is the one CreatePen stored, so a pen made with width 0 reads back as 1.
      return answer(LOGPEN{UINT(o->penStyle), POINT{o->penWidth, 0}, o->color}, size, buffer);
    case GdiObject::Kind::Brush: {
      COLORREF c = o->sysColor >= 0 ? GetSysColor(o->sysColor) : o->color;
      UINT style = o->hollow ? BS_NULL : o->pattern ? BS_PATTERN : BS_SOLID;
      // A pattern brush reports colour 0 and no bitmap handle, its copy having none.
      return answer(LOGBRUSH{style, o->pattern ? 0 : c, 0}, size, buffer);
    }
    case GdiObject::Kind::Bitmap: {
      BITMAP bm{};
      bm.bmWidth = o->width;
      bm.bmHeight = o->height;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = WORD(o->bitsPixel);
      // Bytes per row, rounded up to whole 16-bit words: 17 pixels at 1 bit give (17 + 15) / 16 *
      // 2 = 4, and 10 pixels at 24 bits give 30.
      bm.bmWidthBytes = ((o->width * o->bitsPixel + 15) / 16) * 2;
      // Points into the object's own storage, so it is valid only while the bitmap lives; null for
      // a bitmap that is not a DIB section.
      bm.bmBits = o->dibBits.empty() ? nullptr : o->dibBits.data();
      return answer(bm, size, buffer);
    }
    case GdiObject::Kind::Font:
      return o->payload ? o->payload->describe(size, buffer) : 0;
    case GdiObject::Kind::Region:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
  return 0;
}
