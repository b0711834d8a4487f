// One font file at one pixel size (internal): its text metrics, the glyph and advance of each
// code point (cached), and the cairo scaled font that draws it. Advances are whole pixels and
// kerning is never applied, so measuring and drawing place every glyph at the same position.
#pragma once

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/WinFont.h"
#include "platform/text/FontMatch.h"
#include "platform/text/GlyphMasks.h"

struct FT_FaceRec_;

namespace platform {

class FontFace {
 public:
  struct Glyph {
    std::uint32_t index;  // 0: no font has the character (drawn as the face's missing-glyph box)
    std::int32_t advance;
    std::uint32_t face = 0;  // 0: this face; n: fallback(n), which has the character
  };
  // Characters the face lacks are taken from the first font fontconfig offers that has them,
  // at the same pixel size; at most this many such faces stand in for one face.
  static constexpr std::uint32_t maxFallbacks = 8;

  // Opens `file` for the size and style that `request` asks for; null (and why) when FreeType
  // cannot read it.
  static std::shared_ptr<FontFace> open(const FontFile& file, const LOGFONTW& request, std::string* error);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const TEXTMETRICW& metrics() const { return metrics_; }
  const std::u16string& familyName() const { return family_; }
  int pixelSize() const { return em_; }
  // Lines of underline and strike-out: offset from the top of the cell and thickness.
  int underlineY() const { return underlineY_; }
  int strikeY() const { return strikeY_; }
  int lineThickness() const { return lineThickness_; }
  cairo_scaled_font_t* scaledFont() const { return scaled_; }
  // What this face's glyph `index` covers when drawn (see GlyphMasks.h); null past the table.
  const GlyphMask* glyphMask(std::uint32_t index) { return masks_.find(scaled_, index); }
  // The face that draws a glyph: this one or one of its fallbacks.
  FontFace& faceOf(const Glyph& g) {
    if (g.face == 0 || g.face > fallbackCount_.load(std::memory_order_acquire))
      return *this;
    return *fallbacks_[g.face - 1];
  }

  Glyph glyph(char32_t codePoint) {
    if (codePoint < 0x10000)
      return bmpPage(codePoint >> 8)[codePoint & 0xFF];
    return astralGlyph(codePoint);
  }
  // The 256 glyphs of a page of the Basic Multilingual Plane (`page` below 256), for callers
  // that walk a run of characters of one script.
  const Glyph* bmpPage(unsigned page) {
    const Glyph* glyphs = pages_[page].load(std::memory_order_acquire);
    return glyphs ? glyphs : fillPage(page);
  }

 private:
  FontFace() = default;
  const Glyph* fillPage(unsigned page);
  Glyph astralGlyph(char32_t codePoint);
  Glyph load(char32_t codePoint);           // under lock_
  Glyph fallbackGlyph(char32_t codePoint);  // under lock_

  FT_FaceRec_* measure_ = nullptr;  // sized; used only under lock_
  cairo_scaled_font_t* scaled_ = nullptr;
  TEXTMETRICW metrics_{};
  std::u16string family_;
  int em_ = 0;
  int underlineY_ = 0;
  int strikeY_ = 0;
  int lineThickness_ = 1;
  std::mutex lock_;
  // Pages of the Basic Multilingual Plane, each filled once and never changed afterwards, so
  // readers need no lock.
  std::atomic<Glyph*> pages_[256] = {};
  std::unordered_map<char32_t, Glyph> astral_;  // under lock_
  // Fallback faces: looked for under lock_, each published once by fallbackCount_ and never
  // changed afterwards, so readers need no lock.
  LOGFONTW request_{};
  std::string path_;
  bool isFallback_ = false;                    // a stand-in itself: it looks for no stand-ins of its own
  std::unique_ptr<FallbackFonts> candidates_;  // under lock_; made at the first lacking character
  std::shared_ptr<FontFace> fallbacks_[maxFallbacks];
  std::string fallbackPaths_[maxFallbacks];  // under lock_
  std::atomic<std::uint32_t> fallbackCount_{0};
  GlyphMasks masks_;
};

// The one font-options record of the layer: grey anti-aliasing, slight hinting, whole-pixel
// metrics. Measuring and drawing both follow it.
const cairo_font_options_t* textFontOptions();

}  // namespace platform
