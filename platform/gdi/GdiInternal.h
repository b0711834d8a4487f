// GDI objects and device contexts (internal). A context draws into a cairo image surface: the
// backing surface of a top-level window (window, paint and window-frame contexts) or the bitmap
// selected into a memory context. Pixels are written directly, so that lines are exact and raster
// operations work bitwise; cairo serves fills of whole rectangles and callers of CairoDc.h.
//
// Threading: objects live in a shared handle table and may be made and deleted on any thread; a
// context is used by the thread that made it (the GUI thread for window contexts).
#pragma once

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/window/Window.h"

namespace platform {

// What another part of the layer keeps with an object or a context: the font realisation of the
// text code, and its per-context text state. `describe` serves GetObject for kinds it owns.
struct GdiPayload {
  virtual ~GdiPayload() = default;
  // Bytes written to `buffer` (up to `size`); with a null buffer, the size needed.
  virtual int describe(int size, void* buffer) const { return 0; }
};

struct GdiObject {
  enum class Kind { Brush, Pen, Bitmap, Region, Font };
  explicit GdiObject(Kind k) : kind(k) {}
  ~GdiObject();
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  const Kind kind;
  bool shared = false;             // stock and system objects: never deleted
  int stockIndex = -1;             // GetStockObject index of a stock object
  std::atomic<int> selections{0};  // contexts that hold it selected

  // Brush: solid colour, a system colour, hollow, or a pattern (a private bitmap copy).
  COLORREF color = 0;
  int sysColor = -1;
  bool hollow = false;
  std::shared_ptr<GdiObject> pattern;

  // Pen: colour above, style and width.
  int penStyle = PS_SOLID;
  int penWidth = 1;

  // Bitmap: an RGB24 surface (monochrome ones hold black and white pixels), or an ARGB32 one
  // over `dibBits` for a DIB section (a negative stride for bottom-up rows). A bitmap is selected into one
  // memory context at most.
  cairo_surface_t* surface = nullptr;
  int width = 0;
  int height = 0;
  int bitsPixel = 32;
  bool monochrome() const { return bitsPixel == 1; }
  std::vector<std::uint8_t> dibBits;  // the caller's view of a DIB section
  bool bottomUp = false;
  HDC selectedIn = nullptr;

  // Region: a list of rectangles in logical units.
  cairo_region_t* region = nullptr;

  // Fonts and anything the GDI core does not interpret.
  std::shared_ptr<GdiPayload> payload;
};
using GdiObjectPtr = std::shared_ptr<GdiObject>;

GdiObjectPtr findGdiObject(HGDIOBJ handle);
GdiObjectPtr findGdiObject(HGDIOBJ handle, GdiObject::Kind kind);  // null for another kind
// The same without a counted reference, for a call that uses the object only until it returns
// and lets no other code run meanwhile (the table keeps it alive for that long).
GdiObject* findGdiObjectPlain(HGDIOBJ handle);
GdiObject* findGdiObjectPlain(HGDIOBJ handle, GdiObject::Kind kind);
HGDIOBJ addGdiObject(GdiObjectPtr object);
// A fresh bitmap object with a cleared RGB24 surface of this size; `bitsPixel` (1, 24 or 32) is
// what it reports and how it converts in blits.
GdiObjectPtr makeBitmap(int width, int height, int bitsPixel);
HGDIOBJ defaultBitmap();

struct DeviceContext {
  enum class Kind { Window, Memory, Screen };
  Kind kind = Kind::Window;
  HWND hwnd = nullptr;
  HWND topLevel = nullptr;             // whose surface a window context draws into; presented on release
  cairo_surface_t* surface = nullptr;  // referenced; null for the screen context
  POINT deviceOrigin{};                // surface position of device (0, 0)
  cairo_region_t* visible = nullptr;   // what the context may touch, surface coordinates
  cairo_region_t* clip = nullptr;      // visible, narrowed by SelectClipRgn
  POINT windowOrg{};
  POINT viewportOrg{};
  POINT position{};  // current position, logical
  POINT brushOrg{};  // device units
  int rop2 = R2_COPYPEN;
  int bkMode = OPAQUE;
  COLORREF background = RGB(255, 255, 255);
  COLORREF text = RGB(0, 0, 0);
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;                 // the text code reads and draws with it
  HGDIOBJ bitmap = nullptr;               // memory contexts
  std::shared_ptr<GdiPayload> textState;  // the text code's own per-context state
  cairo_t* cr = nullptr;  // made on demand (contextCairo); dropped when surface or clip change
  bool presented = true;  // window contexts present their clip extents on release

  ~DeviceContext();
  // Surface position of logical (0, 0).
  POINT offset() const {
    return POINT{deviceOrigin.x + viewportOrg.x - windowOrg.x, deviceOrigin.y + viewportOrg.y - windowOrg.y};
  }
  // Logical coordinates are clamped first: the origins are within limits, a caller's
  // rectangle may be anything.
  RECT toSurface(const RECT& logical) const {
    POINT o = offset();
    RECT r = clampRect(logical);
    return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
  }
  void dropCairo();
  void setClip(cairo_region_t* newClip);  // takes ownership
};
using DcPtr = std::shared_ptr<DeviceContext>;

// Null (and ERROR_INVALID_HANDLE) for a handle that is not a live context.
DeviceContext* findDc(HDC dc);
DcPtr findDcPtr(HDC dc);
HDC addDc(std::unique_ptr<DeviceContext> dc);
// Selection bookkeeping: a new context's stock objects, and letting go of everything selected.
void initialSelection(DeviceContext& dc);
void releaseSelection(DeviceContext& dc);
HGDIOBJ selectInto(DeviceContext& dc, HDC handle, HGDIOBJ object, GdiObject& o);
// A cairo context over the context's target, clipped and translated to logical (0, 0); null
// for the screen context. Owned by the context.
cairo_t* contextCairo(DeviceContext& dc);

// Window contexts: the client area of `w` (or the whole window with `wholeWindow`), clipped
// to what of it is visible and, when given, to `paintRegion` (client coordinates).
HDC createWindowDc(Wnd& w, const cairo_region_t* paintRegion, bool wholeWindow = false);
void destroyDc(HDC dc);
// Ensures the top-level window's backing surface exists; null for an empty window.
cairo_surface_t* ensureSurface(Wnd& top);
// A new RGB24 image surface for a top-level window, in huge pages when it is large; an error
// surface when there is no memory for it.
cairo_surface_t* createWindowSurface(int width, int height);
// Window rectangle of `w` in its top-level surface's coordinates.
RECT windowRectInSurface(const Wnd& w);
RECT clientRectInSurface(const Wnd& w);
// What of `w` can be seen (its client area, or the whole window), surface coordinates.
cairo_region_t* visibleRegion(const Wnd& w, bool wholeWindow, bool clipChildren);
// NULLREGION, SIMPLEREGION or COMPLEXREGION, as the region calls answer.
inline int regionKind(const cairo_region_t* r) {
  int n = cairo_region_num_rectangles(r);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}
// Resolves a brush handle (or a system colour index + 1) to its colour; false for hollow and
// pattern brushes.
bool brushColor(HBRUSH brush, COLORREF* color);
void fillSurfaceRect(cairo_t* cr, const RECT& r, COLORREF color);
// The frame of a window, drawn into a context that covers the whole window.
void drawNonClient(HDC dc, Wnd& w);
// Draws a frame's title into its caption bar. The text code installs it when it is part of the
// program, so the frame painting needs no fonts of its own.
using CaptionPainter = void (*)(cairo_t* cr, const RECT& bar, const std::u16string& title);
void setCaptionPainter(CaptionPainter painter);

}  // namespace platform
