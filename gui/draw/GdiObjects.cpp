// The creators of the GDI wrappers and the two shared fonts.
#include "gui/draw/GdiObjects.h"

#include "base/Debug.h"
#include "base/RefPtr.h"
#include "base/Text.h"
#include "runtime/Ostream.h"

namespace {

// Reads the calling thread's last error code, which a later system call may overwrite, so it
// belongs right after the call that failed.
string lastError() {
  return getLastErrorText(GetLastError());
}

}  // namespace

Pen* createPen(int style, int width, Color color) {
  HPEN pen = CreatePen(style, width, color.colorRef());
  if (!pen) {
    cout << "CreatePen failed error=" << lastError() << endl;
    return nullptr;
  }
  // From here the wrapper owns the handle and deletes it with its last reference, so the handle
  // must not be deleted elsewhere.
  return new Pen(pen);
}

Pen* createSolidPen(Color color) {
  return createPen(PS_SOLID, 1, color);
}

Brush* createSolidBrush(Color color) {
  HBRUSH brush = CreateSolidBrush(color.colorRef());
  if (!brush) {
    cout << "CreateSolidBrush failed error=" << lastError() << endl;
    return nullptr;
  }
  return new Brush(brush);
}

Brush* createPatternBrush(HINSTANCE instance, uint32_t bitmapId) {
  // A resource number has 16 bits, so only the low word of the id counts: 0x10005 would look up
  // resource 5.
  HBITMAP bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(WORD(bitmapId)));
  if (!bitmap) {
    cout << "Bitmap not found id=" << bitmapId << endl;
    return nullptr;
  }
  HBRUSH brush = CreatePatternBrush(bitmap);
  // The brush does not need the bitmap any more, and deleting it before the test below lets it go
  // on the failure path too.
  DeleteObject(bitmap);
  if (!brush) {
    cout << "CreatePatternBrush failed error=" << lastError() << endl;
    return nullptr;
  }
  return new Brush(brush);
}

Font* createFont(int height, bool bold, bool fixedPitch, int charSet) {
  // A negative height asks for character height, without the internal leading that a positive one
  // would include: 12 is passed as -12.
  HFONT font = CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DWORD(charSet),
                           OUT_STROKE_PRECIS, CLIP_DEFAULT_PRECIS, DRAFT_QUALITY,
                           fixedPitch ? (FF_MODERN | FIXED_PITCH) : (FF_SWISS | VARIABLE_PITCH), nullptr);
  if (!font) {
    cout << "CreateFont failed error=" << lastError() << endl;
    return nullptr;
  }
  return new Font(font, true);
}

Font* createStockFont(int stockIndex) {
  HGDIOBJ font = GetStockObject(stockIndex);
  if (!font) {
    cout << "GetStockObject for Font error=" << lastError() << endl;
    return nullptr;
  }
  return new Font(static_cast<HFONT>(font), true);
}

Font* wrapFont(HFONT handle) {
  return new Font(handle, false);
}

// The static is set on the first call only, so a failed creation stays null and is not tried
// again.
Font* getDefaultFont() {
  // Kept by a counted reference that goes at the end of the program.
  static ref_ptr<Font> font = createStockFont(DEFAULT_GUI_FONT);
  return font;
}

Font* getFixedFont() {
  // Counted once and never released: the terminal may draw with it while the program ends.
  static Font* font = [] {
    Font* made = createStockFont(ANSI_FIXED_FONT);
    // A new font starts at count 0. Without this extra reference, the first caller to take and
    // drop one would delete the font while the static still pointed at it.
    if (made)
      made->addRef();
    return made;
  }();
  return font;
}

Bitmap* wrapBitmap(HBITMAP handle) {
  return new Bitmap(handle);
}

Bitmap* loadBitmap(HINSTANCE instance, uint32_t id) {
  HBITMAP bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(WORD(id)));
  if (!bitmap) {
    cout << "Bitmap not found id=" << id << endl;
    return nullptr;
  }
  return new Bitmap(bitmap);
}

Icon* loadIcon(HINSTANCE instance, uint32_t id) {
  // The image is scaled to 32 by 32 whatever sizes the resource holds. It is loaded without
  // LR_SHARED, so the handle is the wrapper's to destroy.
  HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(WORD(id)), IMAGE_ICON, 32, 32, LR_CREATEDIBSECTION);
  if (!icon) {
    cout << "Icon not found instance=" << static_cast<void const*>(instance)
         << ", id=" << formatString("%x", id) << endl;
    return nullptr;
  }
  // The flag must match the kind loaded: false here leads to DestroyIcon, while the cursor loaders
  // pass true for DestroyCursor.
  return new Icon(static_cast<HICON>(icon), false);
}

Icon* loadCursor(HINSTANCE instance, uint32_t id) {
  HANDLE cursor = LoadImageW(instance, MAKEINTRESOURCEW(WORD(id)), IMAGE_CURSOR, 32, 32, LR_VGACOLOR);
  if (!cursor) {
    cout << "Cursor not found instance=" << static_cast<void const*>(instance)
         << ", id=" << formatString("%x", id) << endl;
    return nullptr;
  }
  // Win32 cursor and icon handles share one type, so Icon can hold either.
  return new Icon(static_cast<HICON>(cursor), true);
}

Icon* loadSystemCursor(LPCWSTR id) {
  HCURSOR cursor = LoadCursorW(nullptr, id);
  if (!cursor)
    return nullptr;
  return new Icon(cursor, true);
}
