// DC: the drawing operations over the device context, selection with held references, and the
// kinds that wrap, get, begin or create their context and give it back.
#include "gui/draw/DC.h"

#include <iterator>
#include <string>
#include <vector>

#include "base/Debug.h"
#include "base/Utf.h"
#include "gui/window/IWindow.h"
#include "runtime/Ostream.h"

namespace {

// The UTF-16 form of a text, with its length, for the text calls.
struct Utf16 {
  // The conversion is kept in w, so the pointer from data() lives only as long as this object;
  // callers therefore name it as a local that spans the drawing call.
  explicit Utf16(string const& text) : w(text) {}
  char16_t const* data() const { return w.c_str(); }
  // Counts UTF-16 units, not characters: a character outside the basic plane counts as 2.
  int length() const { return int(w.length()); }
  WString w;
};

}  // namespace

bool DC::moveTo(int x, int y) {
  return MoveToEx(dc_, x, y, nullptr);
}

bool DC::lineTo(int x, int y) {
  return LineTo(dc_, x, y);
}

bool DC::line(int x1, int y1, int x2, int y2) {
  return moveTo(x1, y1) && lineTo(x2, y2);
}

// Right and bottom are exclusive: for (0, 0, 10, 5) the corners are (9, 0), (9, 4) and (0, 4). The
// last stroke returns to the start because a line leaves out its end point, and each stroke draws
// the corner where the one before it stopped.
bool DC::drawRectLines(Rect const& r) {
  return moveTo(r.left, r.top) && lineTo(r.right - 1, r.top) && lineTo(r.right - 1, r.bottom - 1) &&
         lineTo(r.left, r.bottom - 1) && lineTo(r.left, r.top);
}

bool DC::drawEdge(Rect const& r, UINT edge, UINT flags) {
  // DrawEdge may shrink the rectangle it is given (BF_ADJUST), so it works on a copy and the
  // caller's stays as it was.
  Rect copy = r;
  return DrawEdge(dc_, copy.asRECT(), edge, flags);
}

bool DC::drawFocusRect(Rect const& r) {
  return DrawFocusRect(dc_, r.asRECT());
}

// For (0, 0, 10, 5) the strokes run from (0, 4) up to (0, 0) and right to (9, 0), which is not
// drawn. drawBottomRightLines starts at that pixel and stops short of (0, 4), so the two together
// cover the border without drawing a pixel twice.
bool DC::drawTopLeftLines(Rect const& r) {
  return moveTo(r.left, r.bottom - 1) && lineTo(r.left, r.top) && lineTo(r.right - 1, r.top);
}

bool DC::drawBottomRightLines(Rect const& r) {
  return moveTo(r.right - 1, r.top) && lineTo(r.right - 1, r.bottom - 1) && lineTo(r.left, r.bottom - 1);
}

bool DC::fillRect(Rect const& r, Brush* brush) {
  // If this is the only reference, the brush goes on return, and the caller must not use it
  // afterwards. The hold comes before the null test and the fill, so it covers a failed call as
  // well.
  ref_ptr<Brush> held = brush;
  return brush && FillRect(dc_, r.asRECT(), brush->getHandle());
}

bool DC::frameRect(Rect const& r, Brush* brush) {
  ref_ptr<Brush> held = brush;
  return brush && FrameRect(dc_, r.asRECT(), brush->getHandle());
}

bool DC::paintRegion(Region* region) {
  return region && PaintRgn(dc_, region->getHandle());
}

bool DC::frameRegion(Region* region, Brush* brush) {
  // Held before the region is tested, so the brush is treated the same when the region is null.
  ref_ptr<Brush> held = brush;
  return region && brush && FrameRgn(dc_, region->getHandle(), brush->getHandle(), 1, 1);
}

bool DC::fillRegion(Region* region, Brush* brush) {
  ref_ptr<Brush> held = brush;
  return region && brush && FillRgn(dc_, region->getHandle(), brush->getHandle());
}

// ---- text -----------------------------------------------------------------------------------

bool DC::getTextMetrics(TEXTMETRICW* metrics) {
  return GetTextMetricsW(dc_, metrics);
}

Point DC::getTextExtent(string const& text) {
  Utf16 w(text);
  SIZE size{0, 0};
  if (!GetTextExtentPoint32W(dc_, w.data(), w.length(), &size))
    return Point{};
  return Point{size.cx, size.cy};
}

Point DC::getTextExtents(string const& text, vector<int>& widths) {
  Utf16 w(text);
  // GetTextExtentExPointW writes one int per unit into the array, so it must have its full size
  // first. With no fit count asked for, the width limit of 0 is ignored and all the entries are
  // filled.
  widths.resize(std::size_t(w.length()), 0);
  SIZE size{0, 0};
  if (!GetTextExtentExPointW(dc_, w.data(), w.length(), 0, nullptr, widths.data(), &size))
    return Point{};
  return Point{size.cx, size.cy};
}

Point DC::measureWrappedText(string const& text, int width) {
  Utf16 w(text);
  // The rectangle starts at (0, 0), so the right and bottom that DT_CALCRECT writes back are the
  // size itself. A single word wider than the width cannot be broken and makes the answer wider
  // than asked.
  Rect r(0, 0, width, 0);
  DrawTextW(dc_, w.data(), w.length(), r.asRECT(), DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return Point{r.right, r.bottom};
}

int DC::getCharWidth(char c) {
  // A plain char may be negative; without the cast, byte 0xE9 would become a huge code instead of
  // 233.
  UINT code = static_cast<unsigned char>(c);
  int width = 0;
  if (GetCharWidth32W(dc_, code, code, &width))
    return width;
  if (GetCharWidthW(dc_, code, code, &width))
    return width;
  return 0;
}

int DC::countFittingChars(string const& text, int width) {
  Utf16 w(text);
  int fit = 0;
  SIZE size{0, 0};
  if (!GetTextExtentExPointW(dc_, w.data(), w.length(), width, &fit, nullptr, &size))
    return 0;
  return fit;
}

bool DC::textOut(int x, int y, string const& text) {
  Utf16 w(text);
  return TextOutW(dc_, x, y, w.data(), w.length());
}

int DC::drawText(Rect const& r, string const& text, UINT format) {
  Utf16 w(text);
  Rect copy = r;
  return DrawTextW(dc_, w.data(), w.length(), copy.asRECT(), format);
}

namespace {

// What of a text shows in a width: its first `units` UTF-16 units, followed by "..." when `dots`,
// `width` pixels in all; nothing at all when width is 0.
struct Fit {
  int units = 0;
  bool dots = false;
  int width = 0;
};

// Measures once: the whole text if it fits, otherwise the longest prefix that leaves room for the
// dots. With width 50, dots 9 and six units of 10 each, fit is 5; the prefix of 5 would need 59,
// the prefix of 4 needs 49, so units is 4 and width 49. A failed measure answers an empty Fit.
Fit fitText(HDC dc, char16_t const* w, int length, int width) {
  Fit f;
  if (width <= 0)
    return f;
  // A cell's text measures in place; only a long one takes its extents from the heap.
  int local[128];
  std::vector<int> heap;
  int* extents = local;
  if (std::size_t(length) > std::size(local)) {
    heap.resize(std::size_t(length), 0);
    extents = heap.data();
  }
  int fit = 0;
  SIZE size{0, 0};
  if (!GetTextExtentExPointW(dc, w, length, width, &fit, extents, &size))
    return f;
  if (fit >= length) {
    f.units = length;
    f.width = size.cx;
    return f;
  }
  SIZE dots{0, 0};
  // Too narrow even for the dots: nothing is shown, rather than cut dots.
  if (!GetTextExtentPoint32W(dc, u"...", 3, &dots) || width < dots.cx)
    return f;
  // Set before the search, so that the dots stand alone when no prefix fits beside them.
  f.dots = true;
  f.width = dots.cx;
  // Only the first fit entries of extents are filled, so the search starts at the last of them.
  for (int i = fit - 1; i >= 0; --i) {
    // A cut between the two halves of a surrogate pair would show a replacement mark instead of
    // the character: such a prefix is passed over for the next shorter one.
    char16_t last = w[i];
    if (last >= 0xD800 && last < 0xDC00)
      continue;
    // The comparison is strict: a prefix that with its dots would fill the width exactly gives way
    // to a shorter one.
    if (dots.cx + extents[i] < width) {
      f.units = i + 1;
      f.width = dots.cx + extents[i];
      break;
    }
  }
  return f;
}

}  // namespace

string DC::ellipsize(string const& text, int width, int* widthOut) {
  Utf16 w(text);
  Fit f = fitText(dc_, w.data(), w.length(), width);
  if (widthOut)
    *widthOut = f.width;
  if (f.dots)
    return utf16ToUtf8(w.data(), f.units) + "...";
  // Without dots, units is either the full length or 0, so this answers the original text
  // untouched or, when there was no room or the measure failed, an empty one.
  return f.units == w.length() ? text : string();
}

int DC::textOutEllipsized(int x, int y, string const& text, int width) {
  // One conversion and one measure: the text as it stands when it fits, otherwise the cut one
  // made in place.
  Utf16 w(text);
  Fit f = fitText(dc_, w.data(), w.length(), width);
  // Covers a width of 0 or less, a failed measure, no room for the dots and an empty text.
  if (f.width == 0)
    return 0;
  if (!f.dots)
    return TextOutW(dc_, x, y, w.data(), w.length()) ? f.width : 0;
  std::u16string cut(w.data(), std::size_t(f.units));
  cut += u"...";
  return TextOutW(dc_, x, y, cut.data(), int(cut.size())) ? f.width : 0;
}

// ---- icons ----------------------------------------------------------------------------------

bool DC::drawIcon(int x, int y, Icon* icon, int size) {
  return icon && DrawIconEx(dc_, x, y, icon->getHandle(), size, size, 0, nullptr, DI_NORMAL);
}

// Always 16 by 16 pixels; an icon of another size is scaled.
bool DC::drawSmallIcon(int x, int y, Icon* icon) {
  return icon && DrawIconEx(dc_, x, y, icon->getHandle(), 16, 16, 0, nullptr, DI_NORMAL);
}

bool DC::drawDisabledIcon(int x, int y, Icon* icon, int size) {
  return icon && DrawStateW(dc_, nullptr, nullptr, reinterpret_cast<LPARAM>(icon->getHandle()), 0, x, y, size,
                            size, DST_ICON | DSS_DISABLED);
}

// ---- selection ------------------------------------------------------------------------------

template <class T>
bool DC::select(T* object, HGDIOBJ handle, ref_ptr<T>& selected, HGDIOBJ& initial) {
  if (!object)
    return false;
  HGDIOBJ previous = SelectObject(dc_, handle);
  if (!previous)
    return false;
  // Only the first selection meets the context's own object; later ones replace objects selected
  // here. If the context starts with P and A then B are selected, initial stays P, which is what
  // restoreObjects needs.
  if (!selected)
    initial = previous;
  // The new one is held before the old one goes, which may be the same object.
  selected = object;
  return true;
}

// The handle is fetched before select can test the object, so null has to be caught here too.
bool DC::selectPen(Pen* pen) {
  return select(pen, pen ? pen->getHandle() : nullptr, pen_, initialPen_);
}

bool DC::selectBrush(Brush* brush) {
  return select(brush, brush ? brush->getHandle() : nullptr, brush_, initialBrush_);
}

bool DC::selectFont(Font* font) {
  if (select(font, font ? font->getHandle() : nullptr, font_, initialFont_))
    return true;
  // A null font also ends here; the font selected before stays in use.
  cout << "WARNING: DC::selectFont failed f=" << static_cast<void const*>(font ? font->getHandle() : nullptr)
       << endl;
  return false;
}

bool DC::selectBitmap(Bitmap* bitmap) {
  if (select(bitmap, bitmap ? bitmap->getHandle() : nullptr, bitmap_, initialBitmap_))
    return true;
  cout << "WARNING: DC::selectBitmap failed f="
       << static_cast<void const*>(bitmap ? bitmap->getHandle() : nullptr) << endl;
  return false;
}

// A held reference marks a kind that was changed; the others are skipped. The kinds that own their
// context call this first in their destructors, so the references dropped afterwards can destroy
// objects that are no longer selected.
void DC::restoreObjects() {
  if (pen_)
    SelectObject(dc_, initialPen_);
  if (brush_)
    SelectObject(dc_, initialBrush_);
  if (font_)
    SelectObject(dc_, initialFont_);
  if (bitmap_)
    SelectObject(dc_, initialBitmap_);
}

// Called before restoreObjects, this could destroy objects still selected and would lose the
// handles needed to restore them. Afterwards the next selection of each kind records a new initial
// object.
void DC::forgetObjects() {
  pen_ = nullptr;
  brush_ = nullptr;
  font_ = nullptr;
  bitmap_ = nullptr;
  initialPen_ = initialBrush_ = initialFont_ = initialBitmap_ = nullptr;
}

// ---- state and copies -----------------------------------------------------------------------

int DC::setROP2(int mode) {
  return SetROP2(dc_, mode);
}

// Answers the previous mode, so that a caller can put it back, or 0 on failure.
int DC::setBkMode(int mode) {
  return SetBkMode(dc_, mode);
}

bool DC::setBkColor(Color color) {
  return SetBkColor(dc_, color.colorRef()) != CLR_INVALID;
}

bool DC::setTextColor(Color color) {
  return SetTextColor(dc_, color.colorRef()) != CLR_INVALID;
}

bool DC::isPointVisible(int x, int y) {
  return PtVisible(dc_, x, y);
}

bool DC::isRectVisible(Rect const& r) {
  return RectVisible(dc_, r.asRECT());
}

Rect DC::getClipBox() {
  Rect r;
  GetClipBox(dc_, r.asRECT());
  return r;
}

// Copies without scaling: the destination gives the size for both sides, sourcePoint only the
// source's corner.
bool DC::bitBlt(Rect const& destination, DC* source, DWORD rop, Point sourcePoint) {
  return source && BitBlt(dc_, destination.left, destination.top, destination.width(), destination.height(),
                          source->getHandle(), sourcePoint.x, sourcePoint.y, rop);
}

bool DC::offsetWindowOrigin(int x, int y) {
  return OffsetWindowOrgEx(dc_, x, y, nullptr);
}

bool DC::offsetViewportOrigin(int x, int y) {
  return OffsetViewportOrgEx(dc_, x, y, nullptr);
}

// ---- the kinds ------------------------------------------------------------------------------

namespace {

// Has no destructor of its own, so its end drops the references but leaves the context as it is,
// with the last selected objects still in it.
class WrapperDC final : public DC {
 public:
  using DC::DC;
};

class WindowDC final : public DC {
 public:
  using DC::DC;

 private:
  ~WindowDC() override {
    if (!dc_)
      return;
    restoreObjects();
    // Needs the same window the context was got for, null for the screen.
    ReleaseDC(window_, dc_);
  }
};

class PaintDC final : public DC {
 public:
  // The base takes the context from the parameter because paint_ is not yet constructed at that
  // point. The copy is kept because EndPaint needs what BeginPaint filled in.
  PaintDC(HWND window, PAINTSTRUCT const& paint) : DC(window, paint.hdc), paint_(paint) {}

 private:
  ~PaintDC() override {
    // Must precede EndPaint, after which the context is no longer ours. No null test is needed:
    // createPaintDC makes this object only after BeginPaint has succeeded.
    restoreObjects();
    EndPaint(window_, &paint_);
  }

  PAINTSTRUCT paint_;
};

class MemoryDC final : public DC {
 public:
  using DC::DC;

 private:
  ~MemoryDC() override {
    if (!dc_)
      return;
    restoreObjects();
    // A created context is deleted, whereas one from GetDC is released.
    DeleteDC(dc_);
  }
};

HWND handleOf(IWindow* window) {
  return window ? window->getHandle() : nullptr;
}

}  // namespace

DC* wrapDC(IWindow* window, HDC dc) {
  return new WrapperDC(handleOf(window), dc);
}

// A null window gives a context for the whole screen, since GetDC takes a null handle that way.
DC* createWindowDC(IWindow* window) {
  HWND hwnd = handleOf(window);
  HDC dc = GetDC(hwnd);
  if (!dc) {
    cout << "GetDC failed error=" << getLastErrorText(GetLastError()) << endl;
    return nullptr;
  }
  return new WindowDC(hwnd, dc);
}

DC* createWindowDCEx(IWindow* window, HRGN region, DWORD flags) {
  HWND hwnd = handleOf(window);
  HDC dc = GetDCEx(hwnd, region, flags);
  if (!dc) {
    cout << "GetDCEx failed error=" << getLastErrorText(GetLastError()) << endl;
    return nullptr;
  }
  return new WindowDC(hwnd, dc);
}

DC* createScreenDC() {
  HDC dc = GetDC(nullptr);
  if (!dc) {
    cout << "createScreenDC failed error=" << getLastErrorText(GetLastError()) << endl;
    return nullptr;
  }
  return new WindowDC(nullptr, dc);
}

DC* createPaintDC(IWindow* window) {
  HWND hwnd = handleOf(window);
  PAINTSTRUCT paint{};
  // Here a null window is refused instead of meaning the screen.
  if (!hwnd || !BeginPaint(hwnd, &paint))
    return nullptr;
  return new PaintDC(hwnd, paint);
}

// The new DC answers the other's window handle but does not draw there. A fresh memory context
// holds a one-pixel monochrome bitmap, so select a bitmap before drawing.
DC* createCompatibleDC(DC* other) {
  HDC dc = CreateCompatibleDC(other ? other->getHandle() : nullptr);
  if (!dc) {
    cout << "createCompatibleDC failed error=" << getLastErrorText(GetLastError()) << endl;
    return nullptr;
  }
  return new MemoryDC(other ? other->getWindowHandle() : nullptr, dc);
}
