// The creators of the toolkit's GDI wrappers. Each answers a new wrapper (count 0) or null; on
// failure it prints one line on cout ("CreatePen failed error=<n>:<text>", ...) and creates
// nothing. Callers treat a null pen, brush, font or image as nothing to draw.
#pragma once

#include <cstdint>

#include "gui/draw/Bitmap.h"
#include "gui/draw/Brush.h"
#include "gui/draw/Font.h"
#include "gui/draw/Geometry.h"
#include "gui/draw/Icon.h"
#include "gui/draw/Pen.h"
#include "platform/Win32.h"

[[nodiscard]] Pen* createPen(int style, int width, Color color);
[[nodiscard]] Pen* createSolidPen(Color color);
[[nodiscard]] Brush* createSolidBrush(Color color);
// The bitmap resource as a pattern; the brush keeps its own copy of the bitmap.
[[nodiscard]] Brush* createPatternBrush(HINSTANCE instance, uint32_t bitmapId);
// A font of `height` pixels of character height: monospaced ("modern") when fixed, else
// proportional ("swiss"); no face name, so the system picks the family.
[[nodiscard]] Font* createFont(int height, bool bold, bool fixedPitch, int charSet);
[[nodiscard]] Font* createStockFont(int stockIndex);
// A font over a handle the program does not own: the wrapper never deletes it.
[[nodiscard]] Font* wrapFont(HFONT handle);

// The one shared DEFAULT_GUI_FONT that nearly every control measures and draws with; made on
// first use and kept until the program ends. Not counted for the caller.
Font* getDefaultFont();
// The one shared ANSI_FIXED_FONT (the terminal view's); made on first use, never released.
Font* getFixedFont();

// A wrapper that owns a handle made elsewhere.
[[nodiscard]] Bitmap* wrapBitmap(HBITMAP handle);
// LoadBitmapW of the resource.
[[nodiscard]] Bitmap* loadBitmap(HINSTANCE instance, uint32_t id);
// An icon resource at 32 by 32.
[[nodiscard]] Icon* loadIcon(HINSTANCE instance, uint32_t id);
// A cursor resource at 32 by 32.
[[nodiscard]] Icon* loadCursor(HINSTANCE instance, uint32_t id);
// A system cursor (IDC_ARROW, IDC_SIZEWE, ...); null without a message when there is none.
[[nodiscard]] Icon* loadSystemCursor(LPCWSTR id);
