// One run of the picture helper (drawing/PictureProcess.h), from its start to its end: a request
// it refuses at once (the start, confinement and end alone), a small PNG and a small SVG with
// text drawn. Each picture a map shows costs one such run for its size and one per rendering.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstring>

#include "drawing/PictureProcess.h"
#include "drawing/PictureWire.h"

namespace {

cairo_status_t appendPng(void* closure, unsigned char const* data, unsigned int length) {
  auto* out = static_cast<vector<uint8_t>*>(closure);
  for (unsigned int i = 0; i < length; ++i)
    out->push_back(data[i]);
  return CAIRO_STATUS_SUCCESS;
}

vector<uint8_t> smallPng() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0.2, 0.4, 0.8, 0.9);
  cairo_paint(cr);
  cairo_destroy(cr);
  vector<uint8_t> png;
  cairo_surface_write_to_png_stream(s, appendPng, &png);
  cairo_surface_destroy(s);
  return png;
}

vector<uint8_t> textSvg() {
  char const* text =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"60\"><rect width=\"200\" "
      "height=\"60\" "
      "fill=\"#fff\"/><text x=\"4\" y=\"48\" font-family=\"sans-serif\" font-size=\"40\">Wag</text></svg>";
  vector<uint8_t> svg;
  for (size_t i = 0; i < std::strlen(text); ++i)
    svg.push_back(uint8_t(text[i]));
  return svg;
}

void runHelper(benchmark::State& state, vector<uint8_t> const& bytes, uint32_t kind, int width, int height,
               PictureOutcome expected) {
  for (auto _ : state) {
    PictureAnswer answer = runPictureHelper(bytes, kind, width, height);
    if (answer.surface)
      cairo_surface_destroy(answer.surface);
    if (answer.outcome != expected) {
      state.SkipWithError(answer.why.c_str());
      break;
    }
  }
}

void BM_PictureHelperStartAndEnd(benchmark::State& state) {
  // No kind the helper reads: it answers once it has read the request.
  runHelper(state, vector<uint8_t>(), 0, 0, 0, PictureOutcome::refused);
}
BENCHMARK(BM_PictureHelperStartAndEnd)->Unit(benchmark::kMillisecond);

void BM_PictureHelperSmallPng(benchmark::State& state) {
  runHelper(state, smallPng(), picture_wire::raster, 64, 64, PictureOutcome::drawn);
}
BENCHMARK(BM_PictureHelperSmallPng)->Unit(benchmark::kMillisecond);

void BM_PictureHelperSmallSvgWithText(benchmark::State& state) {
  runHelper(state, textSvg(), picture_wire::svg, 200, 60, PictureOutcome::drawn);
}
BENCHMARK(BM_PictureHelperSmallSvgWithText)->Unit(benchmark::kMillisecond);

}  // namespace
