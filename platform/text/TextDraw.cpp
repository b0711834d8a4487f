// Text runs on cairo at the measured whole-pixel positions, and DrawTextW's lines.
#include "platform/text/TextDraw.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/GdiInternal.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextMeasure.h"

namespace platform {
namespace {

void setColour(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void box(cairo_t* cr, int x, int y, int w, int h, COLORREF c) {
  // cairo would fill a rectangle of negative size on the other side of its corner, so such boxes
  // are dropped here. An empty opaque run thus paints no background.
  if (w <= 0 || h <= 0)
    return;
  setColour(cr, c);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

}  // namespace

RunColours runColours(const DeviceContext& dc) {
  return RunColours{dc.text, dc.bkMode == OPAQUE, dc.background};
}

int drawRun(cairo_t* cr, FontFace& face, const char16_t* text, int count, int x, int y,
            const RunColours& colours, const GlyphTarget* direct) {
  const TEXTMETRICW& m = face.metrics();
  // Kept per thread so that their storage is reused from run to run; their contents last only
  // until the next drawRun on the same thread.
  thread_local std::vector<cairo_glyph_t> glyphs;
  thread_local std::vector<std::uint32_t> faces;
  // Glyphs are placed on the baseline, while y is the top of the cell: y = 20 with an ascent of 10
  // puts them at 30.
  int width = placeGlyphs(face, text, count, x, y + m.tmAscent, &glyphs, &faces);
  if (colours.opaque)
    box(cr, x, y, width, m.tmHeight, colours.background);
  // When blitGlyphs answers false, the whole run goes through cairo, not a remainder of it.
  if (!glyphs.empty() &&
      !(direct && blitGlyphs(*direct, face, glyphs.data(), faces.data(), glyphs.size(), colours.text))) {
    setColour(cr, colours.text);
    // One run per face: characters the face lacks draw from the fallback that measured them.
    std::size_t start = 0;
    // Only neighbours are joined, which keeps the text's order: faces 0, 0, 1, 0 give three runs,
    // of two, one and one glyphs.
    while (start < glyphs.size()) {
      std::size_t end = start + 1;
      while (end < glyphs.size() && faces[end] == faces[start])
        ++end;
      FontFace::Glyph which{0, 0, faces[start]};
      cairo_set_scaled_font(cr, face.faceOf(which).scaledFont());
      cairo_show_glyphs(cr, glyphs.data() + start, int(end - start));
      start = end;
    }
  }
  if (m.tmUnderlined)
    box(cr, x, y + face.underlineY(), width, face.lineThickness(), colours.text);
  if (m.tmStruckOut)
    box(cr, x, y + face.strikeY(), width, face.lineThickness(), colours.text);
  return width;
}

int drawText(DeviceContext* dc, FontFace& face, const char16_t* text, int count, RECT* rect, UINT format) {
  PrefixedText shown = takePrefixes(text, count, (format & DT_NOPREFIX) != 0);
  // The prefix characters are still taken out of the text; only their underlines are left off.
  if (format & DT_HIDEPREFIX)
    shown.underlined.clear();
  std::vector<int> extents(shown.shown.size());
  // Measured once over the whole text, so the extents run on across lines, and a position within a
  // line needs the extent before that line subtracted.
  measureText(face, shown.shown.data(), int(shown.shown.size()), extents.data());
  LineBreakRules rules;
  rules.singleLine = (format & DT_SINGLELINE) != 0;
  rules.wordBreak = (format & DT_WORDBREAK) != 0;
  rules.maxWidth = rect->right - rect->left;
  std::vector<TextLine> lines = breakLines(shown.shown, extents, rules);
  const TEXTMETRICW& m = face.metrics();
  int lineHeight = m.tmHeight + ((format & DT_EXTERNALLEADING) ? m.tmExternalLeading : 0);
  int height = int(lines.size()) * lineHeight;
  int top = rect->top;
  if (rules.singleLine && (format & DT_VCENTER))
    top = rect->top + (rect->bottom - rect->top - height) / 2;
  else if (rules.singleLine && (format & DT_BOTTOM))
    top = rect->bottom - height;
  // For a single line placed in the middle or at the bottom, the answer is the distance from the
  // rectangle's top to the text's lower edge. A rectangle from 10 to 50 and a height of 16 give a
  // top of 22 and an answer of 12 + 16 = 28.
  int answer = (format & (DT_VCENTER | DT_BOTTOM)) && rules.singleLine ? top - rect->top + height : height;
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const TextLine& l : lines)
      widest = std::max(widest, l.width);
    // Only right and bottom change. The width may exceed the one given, as a character wider than
    // the line still takes one.
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return answer;
  }
  cairo_t* cr = dc ? contextCairo(*dc) : nullptr;
  if (!cr)
    return answer;
  RunColours colours = runColours(*dc);
  GlyphTarget direct;
  bool plain = plainGlyphTarget(cr, dc->surface, dc->clip, &direct);
  if (plain && !(format & DT_NOCLIP)) {
    // The clip below, which cairo takes whichever way round the rectangle is given.
    direct.limited = true;
    // The target was taken before the clip is set below, so it needs the same rectangle itself: a
    // run may go either way and must be cut alike. Left 50, right 20 and a dx of 5 give 25 to 55.
    direct.limit =
        RECT{std::min(rect->left, rect->right) + direct.dx, std::min(rect->top, rect->bottom) + direct.dy,
             std::max(rect->left, rect->right) + direct.dx, std::max(rect->top, rect->bottom) + direct.dy};
  }
  cairo_save(cr);
  if (!(format & DT_NOCLIP)) {
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_clip(cr);
  }
  // Underline positions ascend, as do the lines, so one index walks them across all lines.
  std::size_t nextUnderline = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& l = lines[i];
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (rect->right - rect->left - l.width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - l.width;
    int y = top + int(i) * lineHeight;
    drawRun(cr, face, shown.shown.data() + l.start, l.length, x, y, colours, plain ? &direct : nullptr);
    // With extents 5, 12, 20, 26 and a line starting at unit 2, base is 12; an underline at unit 3
    // runs from x + 8 to x + 14.
    int base = l.start > 0 ? extents[std::size_t(l.start - 1)] : 0;
    while (nextUnderline < shown.underlined.size() && shown.underlined[nextUnderline] < l.start + l.length) {
      int at = shown.underlined[nextUnderline++];
      if (at < l.start)
        continue;  // dropped at a wrap
      int left = x + (at > 0 ? extents[std::size_t(at - 1)] : 0) - base;
      box(cr, left, y + face.underlineY(), x + extents[std::size_t(at)] - base - left, face.lineThickness(),
          colours.text);
    }
  }
  // Undoes the clip along with the colour and font the runs have set.
  cairo_restore(cr);
  return answer;
}

}  // namespace platform
