// DC: the toolkit's drawing context over a device context. One interface serves every kind
// (wrapped, window, paint, memory, bitmap); the kinds differ only in how the context is obtained
// and given back. A DC holds counted references to the pen, brush, font and bitmap selected
// through it, and the kinds that own their context select the context's earlier objects back
// before giving it back, so that nothing is destroyed while still selected.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "gui/Forward.h"
#include "gui/draw/Bitmap.h"
#include "gui/draw/Brush.h"
#include "gui/draw/Font.h"
#include "gui/draw/Geometry.h"
#include "gui/draw/Icon.h"
#include "gui/draw/Pen.h"
#include "gui/draw/Region.h"
#include "platform/Win32.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class DC : public RefCounted {
 public:
  DC(HWND window, HDC dc) : window_(window), dc_(dc) {}
  DC(const DC&) = delete;
  DC& operator=(const DC&) = delete;

  virtual HWND getWindowHandle() const { return window_; }
  virtual HDC getHandle() const { return dc_; }

  virtual bool moveTo(int x, int y);
  virtual bool moveTo(Point p) { return moveTo(p.x, p.y); }
  // With the selected pen; the end point is not drawn.
  virtual bool lineTo(int x, int y);
  virtual bool lineTo(Point p) { return lineTo(p.x, p.y); }
  virtual bool line(int x1, int y1, int x2, int y2);
  virtual bool line(Point from, Point to) { return line(from.x, from.y, to.x, to.y); }
  // The outline just inside the rectangle; stops at the first failing stroke.
  virtual bool drawRectLines(Rect const& r);
  virtual bool drawEdge(Rect const& r, UINT edge, UINT flags);
  virtual bool drawFocusRect(Rect const& r);
  virtual bool drawTopLeftLines(Rect const& r);
  virtual bool drawBottomRightLines(Rect const& r);
  virtual bool fillRect(Rect const& r, Brush* brush);
  virtual bool frameRect(Rect const& r, Brush* brush);
  virtual bool paintRegion(Region* region);
  virtual bool frameRegion(Region* region, Brush* brush);
  virtual bool fillRegion(Region* region, Brush* brush);

  virtual bool getTextMetrics(TEXTMETRICW* metrics);
  virtual Point getTextExtent(string const& text);
  // `widths` becomes one entry per UTF-16 unit: entry i is the width of the first i + 1 units.
  virtual Point getTextExtents(string const& text, vector<int>& widths);
  // The size of the text broken into lines at word boundaries within the width.
  virtual Point measureWrappedText(string const& text, int width);
  virtual int getCharWidth(char c);
  // The number of UTF-16 units of the text that fit in the width.
  virtual int countFittingChars(string const& text, int width);
  virtual bool textOut(int x, int y, string const& text);
  virtual bool textOut(Point p, string const& text) { return textOut(p.x, p.y, text); }
  virtual int drawText(Rect const& r, string const& text, UINT format);
  // The text shortened with "..." to fit the width (see DC.cpp); widthOut gets its width.
  virtual string ellipsize(string const& text, int width, int* widthOut);
  // Draws the ellipsized text; its width, or 0 when nothing was drawn.
  virtual int textOutEllipsized(int x, int y, string const& text, int width);
  virtual int textOutEllipsized(Point p, string const& text, int width) {
    return textOutEllipsized(p.x, p.y, text, width);
  }

  // Size 0 draws the icon in its own size.
  virtual bool drawIcon(int x, int y, Icon* icon, int size);
  virtual bool drawIcon(Point p, Icon* icon) { return drawIcon(p.x, p.y, icon, 0); }
  virtual bool drawSmallIcon(int x, int y, Icon* icon);
  virtual bool drawSmallIcon(Point p, Icon* icon) { return drawSmallIcon(p.x, p.y, icon); }
  virtual bool drawDisabledIcon(int x, int y, Icon* icon, int size);

  // A refused selection changes nothing and answers false.
  virtual bool selectPen(Pen* pen);
  virtual bool selectBrush(Brush* brush);
  virtual bool selectFont(Font* font);
  virtual bool selectBitmap(Bitmap* bitmap);
  // What was selected through this DC (not counted for the caller), or null.
  virtual Pen* getPen() const { return pen_; }
  virtual Brush* getBrush() const { return brush_; }
  virtual Font* getFont() const { return font_; }

  virtual int setROP2(int mode);
  virtual int setBkMode(int mode);
  virtual bool setBkColor(Color color);
  virtual bool setTextColor(Color color);
  virtual bool isPointVisible(int x, int y);
  virtual bool isPointVisible(Point p) { return isPointVisible(p.x, p.y); }
  virtual bool isRectVisible(Rect const& r);
  virtual Rect getClipBox();
  virtual bool bitBlt(Rect const& destination, DC* source, DWORD rop, Point sourcePoint);
  virtual bool offsetWindowOrigin(int x, int y);
  virtual bool offsetWindowOrigin(Point p) { return offsetWindowOrigin(p.x, p.y); }
  virtual bool offsetViewportOrigin(int x, int y);
  virtual bool offsetViewportOrigin(Point p) { return offsetViewportOrigin(p.x, p.y); }

  // Selects back, for pen, brush, font and bitmap in that order, the object each first
  // selection replaced. The references stay until the DC goes.
  virtual void restoreObjects();

 protected:
  // Lets go of the selected objects; a kind that owns its context has restored it before.
  ~DC() override = default;
  // Lets go of the selected objects now and forgets the context's first ones, so that the object
  // can serve another context (after restoreObjects).
  void forgetObjects();

  HWND window_;
  HDC dc_;

 private:
  // SelectObject, and on success the bookkeeping of one kind of object.
  template <class T>
  bool select(T* object, HGDIOBJ handle, ref_ptr<T>& selected, HGDIOBJ& initial);

  HGDIOBJ initialPen_ = nullptr;
  HGDIOBJ initialBrush_ = nullptr;
  HGDIOBJ initialFont_ = nullptr;
  HGDIOBJ initialBitmap_ = nullptr;
  ref_ptr<Pen> pen_;
  ref_ptr<Brush> brush_;
  ref_ptr<Font> font_;
  ref_ptr<Bitmap> bitmap_;
};

// The makers answer a new DC (count 0) or null. Those that fail print one line ("GetDC failed
// error=<n>:<text>", ...); createPaintDC answers null silently when there is nothing to paint.
//
// A context handed in by the system (WM_CTLCOLOR*, owner draw, WM_ERASEBKGND): the system keeps
// it, so nothing is selected back; select only shared objects (the default font) through it.
[[nodiscard]] DC* wrapDC(IWindow* window, HDC dc);
[[nodiscard]] DC* createWindowDC(IWindow* window);
[[nodiscard]] DC* createWindowDCEx(IWindow* window, HRGN region, DWORD flags);
[[nodiscard]] DC* createScreenDC();
// BeginPaint; the DC's release ends the paint.
[[nodiscard]] DC* createPaintDC(IWindow* window);
// A memory context compatible with the other's (with the screen for null).
[[nodiscard]] DC* createCompatibleDC(DC* other);
