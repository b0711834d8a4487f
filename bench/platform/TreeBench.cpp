// Painting a tree of 3,000 windows, side by side in one run: a chain of 3,000 nested children
// against 3,000 siblings under one parent. Painting is linear in the windows whatever the
// shape: the goal is a chain at most twice the siblings' time.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

namespace {

constexpr int count = 3000;

LRESULT CALLBACK nodeProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT)
    return DefWindowProcW(hwnd, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  SetPixel(dc, 0, 0, RGB(200, 0, 0));
  EndPaint(hwnd, &ps);
  return 0;
}

HWND makeTree(bool deep) {
  static bool registered = [] {
    platform::headless::install();
    WNDCLASSW wc{};
    wc.lpfnWndProc = nodeProc;
    wc.lpszClassName = u"bench tree node";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  HWND top = CreateWindowExW(0, u"bench tree node", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
  HWND parent = top;
  for (int i = 0; i < count; ++i) {
    int x = deep ? (i < 100 ? 1 : 0) : i % 400, y = deep ? 0 : i / 400;
    HWND child = CreateWindowExW(0, u"bench tree node", u"", WS_CHILD | WS_VISIBLE, x, y, deep ? 150 : 1,
                                 deep ? 150 : 1, parent, nullptr, nullptr, nullptr);
    if (deep)
      parent = child;
  }
  platform::pumpUntilIdle();
  return top;
}

void paintTree(benchmark::State& state, bool deep) {
  HWND top = makeTree(deep);
  for (auto _ : state) {
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    platform::pumpUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * (count + 1));
  DestroyWindow(top);
}

void BM_PaintChain3000(benchmark::State& state) {
  paintTree(state, true);
}
BENCHMARK(BM_PaintChain3000)->Unit(benchmark::kMillisecond);

void BM_PaintSiblings3000(benchmark::State& state) {
  paintTree(state, false);
}
BENCHMARK(BM_PaintSiblings3000)->Unit(benchmark::kMillisecond);

}  // namespace
