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

struct FT_FaceRec_;

namespace platform {

class FontFace {
 public:
  struct Glyph {
    std::uint32_t index;  // 0: the font lacks the character (drawn as its missing-glyph box)
    std::int32_t advance;
  };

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

  Glyph glyph(char32_t codePoint) {
    if (codePoint < 0x10000) {
      const Glyph* page = pages_[codePoint >> 8].load(std::memory_order_acquire);
      if (!page)
        page = fillPage(codePoint >> 8);
      return page[codePoint & 0xFF];
    }
    return astralGlyph(codePoint);
  }

 private:
  FontFace() = default;
  const Glyph* fillPage(unsigned page);
  Glyph astralGlyph(char32_t codePoint);
  Glyph load(char32_t codePoint);  // under lock_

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
};

// The one font-options record of the layer: grey anti-aliasing, slight hinting, whole-pixel
// metrics. Measuring and drawing both follow it.
const cairo_font_options_t* textFontOptions();

}  // namespace platform
