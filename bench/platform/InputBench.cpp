// Input routing against direct calls of the same window procedure in the same run: pointer
// moves routed through a tree of 300 windows (hit walk, WM_NCHITTEST, WM_SETCURSOR, then the
// move) and key presses through the queue and TranslateMessage. Goal: under 2 us added per event.
#include <benchmark/benchmark.h>

#include "platform/Input.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

namespace {

long seen = 0;
// Events per drain: the drain's last, empty PeekMessage polls the descriptors once, a cost of
// the loop and not of routing, so it is shared by a batch as a busy loop shares it.
constexpr int batch = 16;

LRESULT CALLBACK countingProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MOUSEMOVE || m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR) {
    ++seen;
    return 0;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

// A frame of 20 panes holding 14 cells each: 300 windows under the pointer's walk.
struct Tree {
  HWND top = nullptr;
  HWND deepest = nullptr;  // the last cell of the last pane, where the pointer goes
  Tree() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = countingProc;
      wc.lpszClassName = u"benchinput";
      RegisterClassW(&wc);
      registered = true;
    }
    platform::headless::install();
    top = CreateWindowExW(0, u"benchinput", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 1000, nullptr, nullptr,
                          nullptr, nullptr);
    for (int p = 0; p < 20; ++p) {
      HWND pane = CreateWindowExW(0, u"benchinput", u"", WS_CHILD | WS_VISIBLE, 0, p * 50, 1000, 50, top,
                                  nullptr, nullptr, nullptr);
      for (int c = 0; c < 14; ++c)
        deepest = CreateWindowExW(0, u"benchinput", u"", WS_CHILD | WS_VISIBLE, c * 70, 0, 70, 50, pane,
                                  nullptr, nullptr, nullptr);
    }
    SetActiveWindow(top);
    SetFocus(deepest);
    drain();
  }
  ~Tree() { DestroyWindow(top); }
  static void drain() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
};

void PointerMoveRouted(benchmark::State& state) {
  Tree tree;
  int x = 0;
  for (auto _ : state) {
    // Within the last cell (x 910..979, y 950..999), a new point each time.
    for (int i = 0; i < batch; ++i)
      platform::inputPointerMove(POINT{915 + (x++ & 31), 975});
    Tree::drain();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(PointerMoveRouted);

void PointerMoveDirect(benchmark::State& state) {
  Tree tree;
  int x = 0;
  for (auto _ : state) {
    LRESULT r =
        CallWindowProcW(countingProc, tree.deepest, WM_MOUSEMOVE, 0, MAKELPARAM(WORD(5 + (x++ & 31)), 25));
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PointerMoveDirect);

void KeyPressRouted(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      platform::inputKey('A', true, U'a');
      platform::inputKey('A', false);
    }
    Tree::drain();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(KeyPressRouted);

void KeyPressDirect(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) {
    CallWindowProcW(countingProc, tree.deepest, WM_KEYDOWN, 'A', 0x001E0001);
    CallWindowProcW(countingProc, tree.deepest, WM_CHAR, 'a', 0x001E0001);
    LRESULT r = CallWindowProcW(countingProc, tree.deepest, WM_KEYUP, 'A', LPARAM(0xC01E0001u));
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KeyPressDirect);

}  // namespace
