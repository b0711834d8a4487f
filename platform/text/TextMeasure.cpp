// Measuring and placing UTF-16 text: one pass over the units, pairs joined into one character.
#include "platform/text/TextMeasure.h"

namespace platform {
namespace {

bool isHigh(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}

bool isLow(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// The width alone, as a menu or a label measures many short texts: the page of glyphs is looked up
// once per run of characters from one page (a script's letters) rather than for each character.
int advancesOf(FontFace& face, const char16_t* text, int count) {
  int width = 0;
  unsigned pageNumber = 0x100;  // none yet
  const FontFace::Glyph* page = nullptr;
  for (int i = 0; i < count; ++i) {
    char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDFFF) {
      if (isHigh(u) && i + 1 < count && isLow(text[i + 1])) {
        width +=
            face.glyph(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00)).advance;
        ++i;
      } else {
        width += face.glyph(u).advance;
      }
      continue;
    }
    if (unsigned(u >> 8) != pageNumber) {
      pageNumber = u >> 8;
      page = face.bmpPage(pageNumber);
    }
    width += page[u & 0xFF].advance;
  }
  return width;
}

}  // namespace

int measureText(FontFace& face, const char16_t* text, int count, int* extents) {
  if (!extents)
    return advancesOf(face, text, count);
  int width = 0;
  for (int i = 0; i < count; ++i) {
    char16_t u = text[i];
    if (isHigh(u) && i + 1 < count && isLow(text[i + 1])) {
      char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      width += face.glyph(cp).advance;
      extents[i] = width;
      extents[i + 1] = width;
      ++i;
      continue;
    }
    width += face.glyph(u).advance;
    extents[i] = width;
  }
  return width;
}

int fitCount(const int* extents, int count, int maxExtent) {
  // Extents never fall, so the fitting units are a prefix.
  int lo = 0, hi = count;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (extents[mid] <= maxExtent)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int placeGlyphs(FontFace& face, const char16_t* text, int count, double x, double baseline,
                std::vector<cairo_glyph_t>* glyphs, std::vector<std::uint32_t>* faces) {
  int width = 0;
  glyphs->clear();
  glyphs->reserve(std::size_t(count));
  if (faces)
    faces->clear();
  for (int i = 0; i < count; ++i) {
    char32_t cp = text[i];
    if (isHigh(text[i]) && i + 1 < count && isLow(text[i + 1])) {
      cp = 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    }
    FontFace::Glyph g = face.glyph(cp);
    glyphs->push_back(cairo_glyph_t{g.index, x + width, baseline});
    if (faces)
      faces->push_back(g.face);
    width += g.advance;
  }
  return width;
}

}  // namespace platform
