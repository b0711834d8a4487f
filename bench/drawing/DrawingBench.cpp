// The drawing base beside the plain work it adds to, in one run: wrapping 1 KB of text at 200
// pixels beside measuring each resulting line once; 10,000 value-axis layouts beside a log10
// step and snprintf of the same labels; saving a drawer to PDF and PNG beside bare cairo
// writing the same picture.
#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/RefPtr.h"
#include "drawing/Cairo.h"
#include "drawing/Drawer.h"
#include "drawing/FontManager.h"
#include "drawing/FontRecord.h"
#include "drawing/TextBlock.h"
#include "drawing/ValueAxisLabelLayout.h"

namespace {

// Times text wrapping, value-axis layout and picture saving, with a plain counterpart registered
// right after each; no ratio is computed, so the two reported times have to be compared. The font
// and the sample text are built on first use and shared from then on. Both sides of a save pair
// paint through paintPicture, the drawer by way of PictureDrawer::draw and the cairo side
// directly, so what differs is the work around the painting.
FontManager* fonts() {
  static ref_ptr<FontManager> manager =
      new FontManager(vector<string>{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
  return manager;
}

// The static reference keeps the font alive behind the plain pointer. Its initialiser calls
// fonts(), so the manager is complete first and, as statics go in reverse order, is released after
// the font.
ScaledFont* font() {
  static ref_ptr<ScaledFont> f = fonts()->getFontForRecord(FontRecord::make(-12, 400, false, "DejaVu Sans"));
  return f;
}

string const& kilobyte() {
  static string text = [] {
    char const* words[] = {"network", "of", "devices", "polled", "every", "minute", "with", "their", "links"};
    string t;
    // Stepping by 7 modulo 9 visits all nine words (0, 7, 5, 3, 1, 8, 6, 4, 2) before repeating,
    // as 7 and 9 share no factor. The loop stops at 1029 characters, so the cut below falls inside
    // the last word.
    for (unsigned i = 0; t.size() < 1024; ++i) {
      t += words[(i * 7) % 9];
      t += ' ';
    }
    return t.substr(0, 1024);
  }();
  return text;
}

void BM_WrapKilobyteAt200(benchmark::State& state) {
  TextBlock block;
  for (auto _ : state) {
    benchmark::DoNotOptimize(block.setText(font(), kilobyte(), 200, -1));
  }
  // Left from the last wrap; BM_MeasureWrappedLinesOnce adds up this many widths per lap, as it
  // wraps the same text with the same font and width.
  state.counters["lines"] = block.lines().size();
}
BENCHMARK(BM_WrapKilobyteAt200);

void BM_MeasureWrappedLinesOnce(benchmark::State& state) {
  TextBlock block;
  (void)block.setText(font(), kilobyte(), 200, -1);
  vector<string> lines = block.lines();
  for (auto _ : state) {
    double sum = 0;
    for (string const& line : lines)
      sum += font()->getTextWidth(line);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MeasureWrappedLinesOnce);

constexpr int layouts = 10000;

void BM_ValueAxisLayouts(benchmark::State& state) {
  ref_ptr<ValueAxisLabelLayout> layout = new ValueAxisLabelLayout("", false, false, false);
  for (auto _ : state) {
    unsigned labels = 0;
    for (int i = 0; i < layouts; ++i) {
      if (layout->layout(0, 1000 + i, 6, 200, 6, font(), false))
        for (unsigned k = 0; k < layout->getCount(); ++k)
          labels += layout->getLabel(k).text.size();
    }
    benchmark::DoNotOptimize(labels);
  }
}
BENCHMARK(BM_ValueAxisLayouts);

void BM_Log10StepAndSnprintf(benchmark::State& state) {
  for (auto _ : state) {
    unsigned labels = 0;
    for (int i = 0; i < layouts; ++i) {
      double max = 1000 + i;
      // The power of ten at or below a fifth of the maximum: 1000 / 5 = 200 gives a step of 100
      // and 11 labels, while 4999 / 5 = 999.8 also gives 100 and so 50 labels.
      double step = std::pow(10, std::floor(std::log10(max / 5)));
      char text[32];
      for (double v = 0; v <= max; v += step)
        labels += unsigned(std::snprintf(text, sizeof text, "%.6G", v));
    }
    benchmark::DoNotOptimize(labels);
  }
}
BENCHMARK(BM_Log10StepAndSnprintf);

// The picture of the save benchmarks: a white ground, rectangles, a line of text.
void paintPicture(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (int i = 0; i < 20; ++i) {
    cairo_set_source_rgb(cr, i / 20.0, 0, 1 - i / 20.0);
    // The last of the 20 bars spans x 371 to 386, inside the 400 by 260 area that both sides of a
    // pair ask for.
    cairo_rectangle(cr, 10 + i * 19, 20, 15, 200);
    cairo_fill(cr);
  }
  cairo_set_scaled_font(cr, font()->getCairoFont());
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 20, 240);
  cairo_show_text(cr, "Sample Text");
}

class PictureDrawer final : public Drawer {
 public:
  void draw(cairo_t* cr, Point) override { paintPicture(cr); }
};

// The process id keeps two runs at the same time from writing to one file.
std::string target(char const* extension) {
  return "/tmp/zorv-bench-drawing-" + std::to_string(getpid()) + "." + extension;
}

void BM_SaveAsPdf(benchmark::State& state) {
  ref_ptr<PictureDrawer> drawer = new PictureDrawer;
  std::string path = target("pdf");
  for (auto _ : state)
    benchmark::DoNotOptimize(drawer->saveAs(path.c_str(), export_format::pdf, Point{400, 260}));
  unlink(path.c_str());
}
BENCHMARK(BM_SaveAsPdf);

void BM_BareCairoPdf(benchmark::State& state) {
  std::string path = target("pdf");
  for (auto _ : state) {
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 400, 260);
    cairo_t* cr = createCairo(s);
    paintPicture(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Destroying the surface finishes the PDF, so that write is part of the timed lap. The context
    // goes first because it holds a reference that would keep the surface open.
    cairo_surface_destroy(s);
  }
  unlink(path.c_str());
}
BENCHMARK(BM_BareCairoPdf);

void BM_SaveAsPng(benchmark::State& state) {
  ref_ptr<PictureDrawer> drawer = new PictureDrawer;
  std::string path = target("png");
  for (auto _ : state)
    benchmark::DoNotOptimize(drawer->saveAs(path.c_str(), export_format::png, Point{400, 260}));
  unlink(path.c_str());
}
BENCHMARK(BM_SaveAsPng);

void BM_BareCairoPng(benchmark::State& state) {
  std::string path = target("png");
  for (auto _ : state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 260);
    cairo_t* cr = createCairo(s);
    paintPicture(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
  }
  unlink(path.c_str());
}
BENCHMARK(BM_BareCairoPng);

}  // namespace
