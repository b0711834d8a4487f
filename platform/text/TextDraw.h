// Drawing text runs and DrawTextW's layout onto a context (internal).
#pragma once

#include <cairo.h>

#include "platform/WinFont.h"
#include "platform/text/FontFace.h"
#include "platform/text/GlyphBlit.h"

namespace platform {

struct DeviceContext;

struct RunColours {
  COLORREF text = 0;
  bool opaque = false;
  COLORREF background = 0;
};
RunColours runColours(const DeviceContext& dc);

// Draws `count` units with the cell's top-left corner at (x, y) in logical units of `cr`: the
// cell box first when opaque, then the glyphs, then the font's underline and strike-out. Answers
// the width. Given `direct` (from plainGlyphTarget on `cr`), the glyphs go straight onto its
// pixels where they can.
int drawRun(cairo_t* cr, FontFace& face, const char16_t* text, int count, int x, int y,
            const RunColours& colours, const GlyphTarget* direct = nullptr);

// DrawTextW after its arguments were checked; `dc`'s cairo context may be missing (the screen),
// which measures without drawing.
int drawText(DeviceContext* dc, FontFace& face, const char16_t* text, int count, RECT* rect, UINT format);

}  // namespace platform
