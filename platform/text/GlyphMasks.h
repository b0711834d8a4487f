// The coverage of each glyph of one scaled font as cairo draws it at a whole-pixel pen position
// (internal), made once per glyph, so that runs of text can be laid onto image pixels without
// cairo's work per run (see GlyphBlit.h). Any thread may ask; a mask, once made, never changes.
#pragma once

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

struct GlyphMask {
  // False when cairo draws the glyph as more than a coverage mask (a face's colour bitmaps) or
  // past the box its extents give: runs with such a glyph are left to cairo.
  bool plain = false;
  int left = 0;  // the first column and row with ink, from the pen position
  int top = 0;
  int width = 0;  // 0: no ink (a space)
  int height = 0;
  // Rows top down, `stride` apart: the width rounded up to whole groups of eight, the rest zero,
  // so that a row can be added eight coverages at a time.
  int stride = 0;
  std::vector<std::uint8_t> coverage;
};

class GlyphMasks {
 public:
  GlyphMasks() = default;
  ~GlyphMasks();
  GlyphMasks(const GlyphMasks&) = delete;
  GlyphMasks& operator=(const GlyphMasks&) = delete;

  // The mask of glyph `index` of `font` (the one font this table serves); null for an index
  // past the table.
  const GlyphMask* find(cairo_scaled_font_t* font, std::uint32_t index) {
    if (index >= pageCount * pageSize)
      return nullptr;
    const Page* page = pages_[index / pageSize].load(std::memory_order_acquire);
    const GlyphMask* mask = page ? page->masks[index % pageSize].load(std::memory_order_acquire) : nullptr;
    return mask ? mask : make(font, index);
  }

 private:
  static constexpr std::uint32_t pageSize = 256;
  static constexpr std::uint32_t pageCount = 256;
  struct Page {
    std::atomic<const GlyphMask*> masks[pageSize] = {};
  };
  const GlyphMask* make(cairo_scaled_font_t* font, std::uint32_t index);

  std::mutex lock_;  // held while a mask is made
  std::atomic<Page*> pages_[pageCount] = {};
};

}  // namespace platform
