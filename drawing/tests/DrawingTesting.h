// Shared pieces of the drawing tests: the pinned DejaVu font files, a font of fixed metrics for
// layout arithmetic, and the sample drawer whose exports the outside readers check.
#pragma once

#include <cairo.h>

#include <cmath>
#include <string>

#include "base/RefPtr.h"
#include "common/tests/ScratchDir.h"
#include "drawing/Drawer.h"
#include "drawing/FontManager.h"
#include "drawing/TextOps.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace drawing_testing {

inline std::string const dejavuDir = "/usr/share/fonts/truetype/dejavu/";

inline vector<string> samplerFontFiles() {
  return {string((dejavuDir + "DejaVuSans.ttf").c_str()), string((dejavuDir + "DejaVuSans-Bold.ttf").c_str()),
          string((dejavuDir + "DejaVuSans-Oblique.ttf").c_str()),
          string((dejavuDir + "DejaVuSansMono.ttf").c_str())};
}

// Every code point `advance` pixels wide and inked all over, except blanks, which have no ink;
// the height as given.
class FixedFont final : public ScaledFont {
 public:
  FixedFont(double height, double advance) : ScaledFont(nullptr), height_(height), advance_(advance) {}
  double getAscent() override { return height_ * 0.8; }
  double getHeight() override { return height_; }
  double getTextWidth(string const& text) override {
    vector<ClusterInk> ink;
    (void)clusterInk(text, ink);
    double left = 1e300, right = -1e300;
    for (ClusterInk const& c : ink) {
      left = c.left < left ? c.left : left;
      right = c.right > right ? c.right : right;
    }
    return right > left ? right - left : 0;
  }
  bool clusterInk(string const& text, vector<ClusterInk>& out) override {
    out.clear();
    double x = 0;
    for (unsigned i = 0; i < text.size(); ++i) {
      // Continuation bytes belong to the code point before them.
      if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        continue;
      bool blank = text[i] == ' ';
      out.push_back(ClusterInk{i, blank ? INFINITY : x, blank ? -INFINITY : x + advance_});
      x += advance_;
    }
    return true;
  }

 private:
  double height_;
  double advance_;
};

// White, a red and a blue rectangle, and a line of text in the given font.
class SampleDrawer final : public Drawer {
 public:
  explicit SampleDrawer(ScaledFont* font) : font_(font) {}
  void draw(cairo_t* cr, Point size) override {
    ++draws;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 20, 20, 100, 60);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 140, 20, 100, 60);
    cairo_fill(cr);
    if (font_) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_scaled_font(cr, font_->getCairoFont());
      showTextCentered(cr, Point{0, 100}, Point{300, 30}, "Sample Text");
    }
  }
  int draws = 0;

 private:
  ref_ptr<ScaledFont> font_;
};

using testing_files::runCommand;
using testing_files::ScratchDir;

}  // namespace drawing_testing
