// Painting a full-HD window against the bare operations it is made of, in one run: a repaint
// (erase, 650 cells of fills and lines, BitBlt of a reused back buffer), a 15-pixel
// ScrollWindowEx, a cairo fill of the same surface and a memcpy of its bytes.
#include <cairo.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/Win32.h"
#include "platform/headless/Headless.h"

namespace {

// The window benchmarks share one window, which window() creates on first use and keeps for the
// rest of the run, together with the brushes, the pen and the back buffer its procedure draws
// with. A repaint pass invalidates that window and forces WM_PAINT, which draws the whole table
// into the back buffer and copies it over in one blit. The cairo fill and the memcpy use no window
// but report the same width * height * 4 bytes per pass, so the byte rates can be compared.
constexpr int width = 1920, height = 1080;
constexpr int rows = 65, columns = 10;  // 650 cells

// One back buffer per window, made once: a steady repaint allocates no surface.
struct BackBuffer {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
} buffer;

HBRUSH cellBrushes[2];
HPEN gridPen;

LRESULT CALLBACK tableProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT)
    return DefWindowProcW(hwnd, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // Made on the first paint, because the bitmap has to be compatible with the window's own
  // context. Later paints find dc set and reuse it.
  if (!buffer.dc) {
    buffer.dc = CreateCompatibleDC(dc);
    buffer.bitmap = CreateCompatibleBitmap(dc, width, height);
    buffer.old = SelectObject(buffer.dc, buffer.bitmap);
  }
  HDC b = buffer.dc;
  RECT all{0, 0, width, height};
  FillRect(b, &all, GetSysColorBrush(COLOR_WINDOW));  // the erase
  SelectObject(b, gridPen);
  // Integer division gives cells of 1920 / 10 = 192 by 1080 / 65 = 16 pixels. The rows cover 65 *
  // 16 = 1040 pixels, so the bottom 40 show only the erase.
  int cw = width / columns, ch = height / rows;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // One pixel is left free at the right and bottom for the grid. Cell (0, 0) is {0, 0, 191,
      // 15}: the fill covers x 0..190 and y 0..14, and the lines run along y = 15 and x = 191.
      RECT cell{c * cw, r * ch, c * cw + cw - 1, r * ch + ch - 1};
      FillRect(b, &cell, cellBrushes[(r + c) & 1]);
      MoveToEx(b, cell.left, cell.bottom, nullptr);
      LineTo(b, cell.right, cell.bottom);
      // LineTo leaves out its end point, so the line aims one pixel above the cell to include the
      // top row.
      LineTo(b, cell.right, cell.top - 1);
    }
  BitBlt(dc, 0, 0, width, height, b, 0, 0, SRCCOPY);
  EndPaint(hwnd, &ps);
  return 0;
}

HWND window() {
  static HWND hwnd = [] {
    platform::headless::install({platform::Monitor{{0, 0, width, height}, {0, 0, width, height}, true}});
    WNDCLASSW wc{};
    wc.lpfnWndProc = tableProc;
    wc.lpszClassName = u"bench table";
    RegisterClassW(&wc);
    cellBrushes[0] = CreateSolidBrush(RGB(255, 255, 255));
    cellBrushes[1] = CreateSolidBrush(RGB(230, 240, 255));
    gridPen = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
    HWND w = CreateWindowExW(0, u"bench table", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                             nullptr, nullptr, nullptr);
    // Paints now, so that buffer.dc exists before BM_BitBltBackBuffer reads it and its creation
    // stays out of the timed loops.
    UpdateWindow(w);
    return w;
  }();
  return hwnd;
}

void BM_Repaint(benchmark::State& state) {
  HWND w = window();
  for (auto _ : state) {
    // No erase is requested, because tableProc fills the whole area itself.
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height * 4);
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

void BM_Scroll15(benchmark::State& state) {
  HWND w = window();
  int dy = -15;
  for (auto _ : state) {
    ScrollWindowEx(w, 0, dy, nullptr, nullptr, nullptr, nullptr, 0);
    // Alternating up and down keeps the distance the same; with flags of 0 the scroll asks for no
    // repaint of the uncovered strip.
    dy = -dy;
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height * 4);
}
BENCHMARK(BM_Scroll15)->Unit(benchmark::kMillisecond);

void BM_BareCairoFill(benchmark::State& state) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(s);
  double shade = 0;
  for (auto _ : state) {
    cairo_set_source_rgb(cr, shade, 1, 1);
    cairo_paint(cr);
    cairo_surface_flush(s);
    shade = shade > 0 ? 0 : 0.5;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height * 4);
}
BENCHMARK(BM_BareCairoFill)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
  std::vector<unsigned char> from(std::size_t(width) * height * 4, 1), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(from.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// BitBlt of the back buffer alone, to set beside memcpy.
void BM_BitBltBackBuffer(benchmark::State& state) {
  HWND w = window();
  HDC dc = GetDC(w);
  for (auto _ : state)
    BitBlt(dc, 0, 0, width, height, buffer.dc, 0, 0, SRCCOPY);
  ReleaseDC(w, dc);
  state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height * 4);
}
BENCHMARK(BM_BitBltBackBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
