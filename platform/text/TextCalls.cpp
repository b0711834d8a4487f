// The W calls of text: fonts as GDI objects, metrics, measuring, TextOutW and DrawTextW, all on
// the font selected into the context.
#include <cstring>
#include <vector>

#include "platform/WinBase.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/text/CaptionText.h"
#include "platform/text/TextContext.h"
#include "platform/text/TextDraw.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextMeasure.h"

namespace platform {
namespace {

// Frames get their titles as soon as the text code is part of the program.
[[maybe_unused]] const bool captionsInstalled = (setCaptionPainter(&drawCaptionText), true);

// What a font object holds for the text code; GetObjectW reads its LOGFONTW.
struct FontPayload : GdiPayload {
  explicit FontPayload(std::shared_ptr<LogicalFont> f) : font(std::move(f)) {}
  // A null buffer asks for the size needed. Otherwise at most `size` bytes are copied, so a short
  // buffer gets the front of the record, and the number copied is answered.
  int describe(int size, void* buffer) const override {
    if (!buffer)
      return int(sizeof(LOGFONTW));
    int n = size < int(sizeof(LOGFONTW)) ? size : int(sizeof(LOGFONTW));
    if (n > 0)
      std::memcpy(buffer, &font->logFont(), std::size_t(n));
    return n;
  }
  std::shared_ptr<LogicalFont> font;
};

// Answers true, with the last error set, for arguments that cannot be read. Null text is accepted
// with a count of 0, so callers may measure or draw nothing.
bool badText(LPCWSTR text, int count) {
  if (count < 0 || (!text && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<LogicalFont> fontOf(HGDIOBJ handle) {
  GdiObject* o = findGdiObjectPlain(handle, GdiObject::Kind::Font);
  if (!o)
    return nullptr;
  // Fonts made by CreateFontIndirectW carry a FontPayload; an object without one is looked up by
  // its stock index, which gives null when that index is no font.
  if (auto* p = dynamic_cast<FontPayload*>(o->payload.get()))
    return p->font;
  return LogicalFont::stock(o->stockIndex);
}

std::shared_ptr<FontFace> contextFace(HDC handle, DeviceContext** context) {
  DeviceContext* dc = findDc(handle);
  // Stored before the checks, so the caller's pointer is written on failure too. A face in the
  // answer means the context is not null, and TextOutW relies on this when it dereferences it.
  if (context)
    *context = dc;
  if (!dc)
    return nullptr;
  std::shared_ptr<LogicalFont> font = fontOf(dc->font);
  if (!font)
    font = LogicalFont::stock(SYSTEM_FONT);
  // The answer is a shared pointer, so the face stays alive for the caller even if the logical
  // font matches another one meanwhile.
  std::shared_ptr<FontFace> face = font ? font->face() : nullptr;
  if (!face)
    SetLastError(ERROR_FILE_NOT_FOUND);
  return face;
}

}  // namespace platform

using namespace platform;

HFONT CreateFontIndirectW(const LOGFONTW* log) {
  if (!log) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string error;
  // Matching happens now, so a font that cannot be loaded fails here and not at the first drawing
  // call. The text in `error` goes no further; the caller sees just the last error.
  std::shared_ptr<LogicalFont> font = LogicalFont::create(*log, &error);
  if (!font) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto o = std::make_shared<GdiObject>(GdiObject::Kind::Font);
  o->payload = std::make_shared<FontPayload>(std::move(font));
  return static_cast<HFONT>(addGdiObject(std::move(o)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
  // Zeroed first, which also supplies the terminator of the face name: the loop below writes at
  // most LF_FACESIZE - 1 units.
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfEscapement = escapement;
  log.lfOrientation = orientation;
  log.lfWeight = weight;
  // Compared with zero before the cast, because BYTE keeps the low eight bits: a flag of 256 would
  // otherwise become 0.
  log.lfItalic = BYTE(italic != 0);
  log.lfUnderline = BYTE(underline != 0);
  log.lfStrikeOut = BYTE(strikeOut != 0);
  log.lfCharSet = BYTE(charSet);
  log.lfOutPrecision = BYTE(outPrecision);
  log.lfClipPrecision = BYTE(clipPrecision);
  log.lfQuality = BYTE(quality);
  log.lfPitchAndFamily = BYTE(pitchAndFamily);
  for (int i = 0; faceName && faceName[i] && i < LF_FACESIZE - 1; ++i)
    log.lfFaceName[i] = faceName[i];  // a longer name is cut, as the record holds no more
  return CreateFontIndirectW(&log);
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  // The context is checked before the arguments here and in the calls below, so with both wrong
  // the last error is the context's.
  std::shared_ptr<FontFace> face = contextFace(dc, nullptr);
  if (!face)
    return FALSE;
  if (!metrics) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *metrics = face->metrics();
  return TRUE;
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT extents,
                           SIZE* size) {
  std::shared_ptr<FontFace> face = contextFace(dc, nullptr);
  if (!face || badText(text, count))
    return FALSE;
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<int> own;
  int* e = extents;
  // fitCount needs the extents, so a caller that asks for `fit` alone gets them in a local buffer.
  // With neither wanted, measureText is given null.
  if (!e && fit) {
    own.resize(std::size_t(count));
    e = own.data();
  }
  // The size and the extents cover all `count` units; maxExtent limits nothing but `fit`.
  size->cx = measureText(*face, text, count, e);
  size->cy = face->metrics().tmHeight;
  // A negative maxExtent fits no units.
  if (fit)
    *fit = maxExtent < 0 ? 0 : fitCount(e, count, maxExtent);
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  // With `fit` null the maxExtent of 0 is never looked at.
  return GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths) {
  std::shared_ptr<FontFace> face = contextFace(dc, nullptr);
  if (!face)
    return FALSE;
  // The upper bound also lets the loop end: with `last` at the largest UINT, `c <= last` would
  // hold forever. `widths` must have room for last - first + 1 values.
  if (!widths || first > last || last > 0x10FFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (UINT c = first; c <= last; ++c)
    widths[c - first] = face->glyph(char32_t(c)).advance;
  return TRUE;
}

BOOL GetCharWidthW(HDC dc, UINT first, UINT last, LPINT widths) {
  return GetCharWidth32W(dc, first, last, widths);
}

int GetTextFaceW(HDC dc, int count, LPWSTR name) {
  std::shared_ptr<FontFace> face = contextFace(dc, nullptr);
  if (!face)
    return 0;
  const std::u16string& family = face->familyName();
  // Counts the terminator, and is answered for a null `name` whatever `count` says.
  int needed = int(family.size()) + 1;
  if (!name)
    return needed;
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Leaves room for the terminator: a family name of five units with a count of 4 copies three,
  // ends them with a zero and answers 4.
  int n = std::min(count - 1, int(family.size()));
  std::memcpy(name, family.data(), std::size_t(n) * sizeof(WCHAR));
  name[n] = 0;
  return n + 1;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  DeviceContext* dc = nullptr;
  std::shared_ptr<FontFace> face = contextFace(hdc, &dc);
  if (!face || badText(text, count))
    return FALSE;
  // A context without a cairo context draws nothing, yet the call succeeds.
  if (cairo_t* cr = contextCairo(*dc)) {
    GlyphTarget direct;
    bool plain = plainGlyphTarget(cr, dc->surface, dc->clip, &direct);
    drawRun(cr, *face, text, count, clampCoordinate(x), clampCoordinate(y), runColours(*dc),
            plain ? &direct : nullptr);
  }
  return TRUE;
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  DeviceContext* dc = nullptr;
  std::shared_ptr<FontFace> face = contextFace(hdc, &dc);
  if (!face)
    return 0;
  // A count of -1 means the text ends at a zero. Null text keeps the -1, which badText then
  // refuses.
  if (count == -1 && text) {
    count = 0;
    while (text[count])
      ++count;
  }
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (badText(text, count))
    return 0;
  *rect = clampRect(*rect);
  // The rectangle was clamped in place, so the caller sees the clamped values too, and with
  // DT_CALCRECT the measured right and bottom.
  return drawText(dc, *face, text, count, rect, format);
}
