// The drawing page: the drawing base at work on a 400x260 canvas. A drawer paints white ground,
// a red and a blue rectangle, "Sample Text" centred, a wrapped text block and a vertical value
// axis from 0 to 1000; the page prints the font families, the font's metrics, a measured text,
// the block's lines and the axis labels, and with --export DIR saves the drawer in the six
// formats as DIR/drawing.<extension>.
#include <cstdio>
#include <string>

#include "Page.h"
#include "drawing/Drawer.h"
#include "drawing/FontManager.h"
#include "drawing/FontRecord.h"
#include "drawing/TextBlock.h"
#include "drawing/TextOps.h"
#include "drawing/ValueAxisLabelLayout.h"

namespace {

std::string const fontDir = "/usr/share/fonts/truetype/dejavu/";

class SampleDrawer final : public Drawer {
 public:
  SampleDrawer() {
    fonts_ = new FontManager(vector<string>{
        (fontDir + "DejaVuSans.ttf").c_str(), (fontDir + "DejaVuSans-Bold.ttf").c_str(),
        (fontDir + "DejaVuSans-Oblique.ttf").c_str(), (fontDir + "DejaVuSansMono.ttf").c_str()});
    font_ = fonts_->getFontForRecord(FontRecord::make(-11, 400, false, "DejaVu Sans"));
    (void)block_.setText(font_, "the quick brown fox jumps over the lazy dog", 150, TextBlock::noLimit);
    axis_ = new ValueAxisLabelLayout("", false, false, false);
    (void)axis_->layout(0, 1000, 6, 200, 6, font_, false);
  }

  void draw(cairo_t* cr, Point size) override {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 20, 20, 100, 60);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 140, 20, 100, 60);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_scaled_font(cr, font_->getCairoFont());
    showTextCentered(cr, Point{0, 100}, Point{300, 30}, "Sample Text");
    block_.draw(cr, 10, 140, 0);
    // The axis runs down from y 30 for 200 pixels, 1000 at the top.
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 340.5, 30);
    cairo_line_to(cr, 340.5, 230);
    cairo_stroke(cr);
    cairo_set_scaled_font(cr, font_->getCairoFont());
    for (unsigned i = 0; i < axis_->getCount(); ++i) {
      AxisLabel label = axis_->getLabel(i);
      double y = 230 - (label.value - axis_->getMin()) * axis_->getScale();
      cairo_move_to(cr, 336, y + 0.5);
      cairo_line_to(cr, 341, y + 0.5);
      cairo_stroke(cr);
      cairo_move_to(cr, 344, y + font_->getAscent() / 2);
      cairo_show_text(cr, label.text.c_str());
    }
  }

  void print() {
    IEnum* families = fonts_->getFamilies();
    for (BaseObject* e = families->next(nullptr); e; e = families->next(e))
      std::printf("family %u %u %s\n", e->getId(), static_cast<FontFamily*>(e)->styles, e->name().c_str());
    std::printf("font %g %g\n", font_->getHeight(), font_->getAscent());
    Point measured = font_->measure("Sample Text\r\nZorv");
    std::printf("measure %d %d\n", measured.x, measured.y);
    for (string const& line : block_.lines())
      std::printf("line %s\n", line.c_str());
    for (unsigned i = 0; i < axis_->getCount(); ++i) {
      AxisLabel label = axis_->getLabel(i);
      std::printf("label %g %s\n", label.value, label.text.c_str());
    }
    std::fflush(stdout);
  }

 private:
  ref_ptr<FontManager> fonts_;
  ref_ptr<ScaledFont> font_;
  TextBlock block_;
  ref_ptr<ValueAxisLabelLayout> axis_;
};

ref_ptr<SampleDrawer> drawer;

void setup(sampler::SamplerWidget* root) {
  drawer = new SampleDrawer;
  drawer->print();
  sampler::SamplerWidget* canvas = sampler::makeWidget("canvas");
  canvas->createCanvas(root->window(), WS_CHILD | WS_VISIBLE);
  canvas->window()->setRect(nullptr, Rect(0, 0, 400, 260), 0);
  canvas->paint = [](HDC dc, Rect const&) { drawer->paint(dc, Point{400, 260}); };
  std::string dir = sampler::pageOption("--export");
  if (!dir.empty()) {
    for (int format = 1; format <= 6; ++format) {
      std::string path = dir + "/drawing." + export_format::extension(format);
      if (drawer->saveAs(path.c_str(), format, Point{400, 260}))
        std::printf("export %d %s\n", format, path.c_str());
    }
    std::fflush(stdout);
  }
}

void exit() {
  drawer = nullptr;
}

ZORV_SAMPLER_PAGE({"drawing", 400, 260, setup, nullptr, exit});

}  // namespace
