// Loading a font file with FreeType at a pixel size, its metrics and glyph advances, and the
// cairo font that draws it.
#include "platform/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include <cairo-ft.h>

#include <cmath>
#include <map>

#include "platform/system/Text.h"

namespace platform {
namespace {

// FreeType's library object is shared; opening and closing faces on it is not thread-safe.
std::mutex& libraryLock() {
  // Not freed, so a face that is closed while the program's statics are being destroyed still
  // finds a live mutex.
  static auto* m = new std::mutex;
  return *m;
}

FT_Library library() {  // under libraryLock
  // Tried once: if FreeType fails to start, null is kept and later calls do not try again.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

// cairo tells keys apart by address, so the content does not matter.
const cairo_user_data_key_t faceKey{};

// Run by cairo when its font face is destroyed. It takes libraryLock, which is not recursive, so
// the last reference must not be dropped with that lock held.
void doneFace(void* face) {
  std::lock_guard lock(libraryLock());
  FT_Done_Face(static_cast<FT_Face>(face));
}

// cairo draws from a face of its own (it sets its own sizes on it while rendering), one per
// file and face index, kept for the whole run.
cairo_font_face_t* cairoFace(const FontFile& file) {  // under libraryLock
  // Only successes are stored, so a file that failed to open is tried again next time.
  static auto* faces = new std::map<std::pair<std::string, int>, cairo_font_face_t*>;
  auto key = std::pair(file.path, file.index);
  auto it = faces->find(key);
  if (it != faces->end())
    return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(library(), file.path.c_str(), file.index, &face) != 0)
    return nullptr;
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_set_user_data(cf, &faceKey, face, doneFace) != CAIRO_STATUS_SUCCESS) {
    // The face was not attached to cf, so doneFace will not run for it and it is closed by hand.
    cairo_font_face_destroy(cf);
    FT_Done_Face(face);
    return nullptr;
  }
  faces->emplace(key, cf);
  return cf;
}

// Font units to the nearest pixel: 1000 units at an em of 12 with 2048 units per em are 5.86, so
// 6.
int scale(long units, int em, int unitsPerEm) {
  return int(std::lround(double(units) * em / unitsPerEm));
}

// Rounds up, so that the cell covers the whole glyph: 11.13 becomes 12. The small subtraction
// keeps an exact 12 from turning into 13 through floating-point error.
int scaleUp(long units, int em, int unitsPerEm) {
  return int(std::ceil(double(units) * em / unitsPerEm - 1e-9));
}

}  // namespace

const cairo_font_options_t* textFontOptions() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_subpixel_order(o, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    return o;
  }();
  return options;
}

std::shared_ptr<FontFace> FontFace::open(const FontFile& file, const LOGFONTW& request, std::string* error) {
  // Declared before the lock, so that on an early return the lock is released first: the
  // destructor takes libraryLock itself and would otherwise wait for its own thread.
  std::shared_ptr<FontFace> f(new FontFace);
  std::lock_guard lock(libraryLock());
  if (!library()) {
    *error = "FreeType did not start";
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library(), file.path.c_str(), file.index, &face) != 0 || !FT_IS_SCALABLE(face)) {
    if (face)
      FT_Done_Face(face);
    *error = "FreeType cannot read " + file.path;
    return nullptr;
  }
  f->measure_ = face;
  f->request_ = request;
  f->path_ = file.path;
  int upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  long ascender = face->ascender;
  long descender = -long(face->descender);
  long average = 0;
  // FreeType marks a missing OS/2 table with version 0xFFFF. The Windows ascent and descent, where
  // present, replace the general ones.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      ascender = os2->usWinAscent;
      descender = os2->usWinDescent;
    }
    average = os2->xAvgCharWidth;
  }
  // Keeps the divisor below above zero: with 2048 units per em this gives 1638 and 410.
  if (ascender + descender <= 0) {
    ascender = upem * 8 / 10;
    descender = upem - ascender;
  }
  // A negative height is the character height (the em), a positive one the cell height.
  long long h = request.lfHeight;
  // A cell height of 20 with 2048 units per em and an ascent plus descent of 2400 gives (40960 +
  // 1200) / 2400, an em of 17.
  long long em = h < 0 ? -h : h > 0 ? (h * upem + (ascender + descender) / 2) / (ascender + descender) : 12;
  em = em < 1 ? 1 : em > 2048 ? 2048 : em;
  f->em_ = int(em);
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) {
    *error = "FreeType cannot size " + file.path;
    return nullptr;
  }
  TEXTMETRICW& m = f->metrics_;
  m.tmAscent = scaleUp(ascender, f->em_, upem);
  m.tmDescent = scaleUp(descender, f->em_, upem);
  // Both parts were rounded up and can exceed the request: 16 + 5 for a cell of 20 becomes 16 + 4.
  if (h > 0 && h < 0x10000 && h >= m.tmAscent)
    m.tmDescent = LONG(h) - m.tmAscent;  // the cell is as tall as asked
  m.tmHeight = m.tmAscent + m.tmDescent;
  m.tmInternalLeading = m.tmHeight > f->em_ ? m.tmHeight - f->em_ : 0;
  m.tmExternalLeading = 0;
  m.tmMaxCharWidth = scale(face->max_advance_width, f->em_, upem);
  m.tmWeight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  m.tmOverhang = 0;
  m.tmDigitizedAspectX = 96;
  m.tmDigitizedAspectY = 96;
  m.tmFirstChar = 0x20;
  m.tmLastChar = 0xFFFC;
  m.tmDefaultChar = 0x1F;
  m.tmBreakChar = 0x20;
  m.tmItalic = request.lfItalic ? 1 : 0;
  m.tmUnderlined = request.lfUnderline ? 1 : 0;
  m.tmStruckOut = request.lfStrikeOut ? 1 : 0;
  bool fixed = FT_IS_FIXED_WIDTH(face);
  // TMPF_FIXED_PITCH is set for fonts of variable pitch, the reverse of its name.
  m.tmPitchAndFamily =
      BYTE((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | (fixed ? FF_MODERN : FF_SWISS));
  m.tmCharSet = request.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : request.lfCharSet;
  f->lineThickness_ = std::max(1, scale(face->underline_thickness, f->em_, upem));
  f->underlineY_ = m.tmAscent + std::max(1, scale(-long(face->underline_position), f->em_, upem));
  // An underline that would fall below the cell is moved up to its last rows.
  if (f->underlineY_ + f->lineThickness_ > m.tmHeight)
    f->underlineY_ = m.tmHeight - f->lineThickness_;
  f->strikeY_ = m.tmAscent - f->em_ * 3 / 10;
  f->family_ = toU16(face->family_name ? face->family_name : "");

  cairo_font_face_t* cf = cairoFace(file);
  if (!cf) {
    *error = "cairo cannot draw " + file.path;
    return nullptr;
  }
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, f->em_, f->em_);
  cairo_matrix_init_identity(&identity);
  f->scaled_ = cairo_scaled_font_create(cf, &size, &identity, textFontOptions());
  if (cairo_scaled_font_status(f->scaled_) != CAIRO_STATUS_SUCCESS) {
    *error = "cairo cannot size " + file.path;
    return nullptr;
  }
  // Without an average in the font's table, that of a lower-case x.
  m.tmAveCharWidth = average > 0 ? scale(average, f->em_, upem) : f->load('x').advance;
  return f;
}

FontFace::~FontFace() {
  // Relaxed loads are enough, since no other thread may still use the object here.
  for (auto& p : pages_)
    delete[] p.load(std::memory_order_relaxed);
  if (scaled_)
    cairo_scaled_font_destroy(scaled_);
  if (measure_) {
    std::lock_guard lock(libraryLock());
    FT_Done_Face(measure_);
  }
}

FontFace::Glyph FontFace::load(char32_t codePoint) {
  Glyph g{FT_Get_Char_Index(measure_, codePoint), 0};
  // isFallback_ ends the recursion: a fallback face does not search for fallbacks of its own.
  if (g.index == 0 && !isFallback_ && codePoint >= 0x20) {
    // A character of another script (a CJK device name) drew as a box: another font has it.
    Glyph other = fallbackGlyph(codePoint);
    if (other.index != 0)
      return other;
  }
  // Advances are 16.16 fixed point; adding 0x8000 before the shift rounds to nearest, so 6.5
  // becomes 7.
  FT_Fixed advance = 0;
  // Unhinted advances rounded to whole pixels: they do not move with the hinting of the day.
  if (FT_Get_Advance(measure_, g.index, FT_LOAD_NO_HINTING, &advance) == 0)
    g.advance = std::int32_t((advance + 0x8000) >> 16);
  return g;
}

FontFace::Glyph FontFace::fallbackGlyph(char32_t codePoint) {
  // Built at the first missing character, so a face that has all it is asked for does not pay for
  // the search.
  if (!candidates_) {
    FontRequest request;
    request.family = toU8(family_);
    request.weight = request_.lfWeight;
    request.italic = request_.lfItalic != 0;
    request.pitchAndFamily = request_.lfPitchAndFamily;
    candidates_ = std::make_unique<FallbackFonts>(request);
  }
  FontFile file;
  if (!candidates_->find(codePoint, &file) || file.path == path_)
    return Glyph{0, 0};
  std::uint32_t count = fallbackCount_.load(std::memory_order_relaxed);
  std::uint32_t n = 0;
  while (n < count && fallbackPaths_[n] != file.path)
    ++n;
  if (n == count) {
    // With all slots taken, a character that needs yet another file stays a missing glyph.
    if (count == maxFallbacks)
      return Glyph{0, 0};
    // The same pixel size as this face, whatever the other font's proportions.
    LOGFONTW sized = request_;
    sized.lfHeight = -em_;
    sized.lfUnderline = FALSE;
    sized.lfStrikeOut = FALSE;
    std::string error;
    std::shared_ptr<FontFace> other = open(file, sized, &error);
    if (!other)
      return Glyph{0, 0};
    other->isFallback_ = true;
    fallbacks_[n] = std::move(other);
    fallbackPaths_[n] = file.path;
    // Stored last and with release, so that whoever acquires the new count also sees the filled
    // slot.
    fallbackCount_.store(n + 1, std::memory_order_release);
  }
  Glyph g = fallbacks_[n]->glyph(codePoint);
  // Counted from 1: the font in slot 0 is face 1.
  g.face = n + 1;
  return g;
}

const FontFace::Glyph* FontFace::fillPage(unsigned page) {
  std::lock_guard lock(lock_);
  // Looks again under the lock, because another thread may have filled the page while this one
  // waited.
  if (Glyph* done = pages_[page].load(std::memory_order_acquire))
    return done;
  auto* glyphs = new Glyph[256];
  for (unsigned i = 0; i < 256; ++i)
    glyphs[i] = load(char32_t(page << 8 | i));
  // Published only once all 256 glyphs are loaded, so a reader never meets a half-filled page;
  // page 0x4E holds 0x4E00 to 0x4EFF.
  pages_[page].store(glyphs, std::memory_order_release);
  return glyphs;
}

FontFace::Glyph FontFace::astralGlyph(char32_t codePoint) {
  std::lock_guard lock(lock_);
  auto it = astral_.find(codePoint);
  if (it != astral_.end())
    return it->second;
  // Missing glyphs are stored as well, so the search through other fonts runs once per character.
  Glyph g = load(codePoint);
  astral_.emplace(codePoint, g);
  return g;
}

}  // namespace platform
