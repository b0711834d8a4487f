// The COMBOBOX control beside plain work: 10,000 CB_ADDSTRING after a reset beside pushing the
// same strings into a vector (goal: at most 2x, the message costs little beside the string),
// and dropping the list of 10,000 rows beside one of 100 (goal: at most 1.2x, because only the
// rows in view are drawn and nothing is measured per row).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace {

void setUp() {
  static bool done = [] {
    platform::headless::install();
    std::string error;
    return platform::pinTestFonts(&error);
  }();
  (void)done;
}

std::vector<std::u16string> names(int n) {
  std::vector<std::u16string> out;
  for (int i = 0; i < n; ++i) {
    std::string s = "device " + std::to_string(i * 7919 % 100000) + " in rack " + std::to_string(i % 40);
    out.emplace_back(s.begin(), s.end());
  }
  return out;
}

HWND makeCombo(HWND* holder) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"combobench";
  RegisterClassW(&wc);
  *holder = CreateWindowExW(0, u"combobench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                            nullptr, nullptr);
  HWND c = CreateWindowExW(0, u"COMBOBOX", u"",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 10, 10,
                           200, 24 + 400, *holder, nullptr, nullptr, nullptr);
  SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  SendMessageW(c, CB_SETEXTENDEDUI, TRUE, 0);
  SetActiveWindow(*holder);
  SetFocus(c);
  return c;
}

void BM_ComboAddString10k(benchmark::State& state) {
  setUp();
  HWND holder = nullptr;
  HWND c = makeCombo(&holder);
  std::vector<std::u16string> rows = names(10000);
  for (auto _ : state) {
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    for (const std::u16string& row : rows)
      SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  DestroyWindow(holder);
}
BENCHMARK(BM_ComboAddString10k)->Unit(benchmark::kMillisecond);

void BM_VectorPush10k(benchmark::State& state) {
  std::vector<std::u16string> rows = names(10000);
  std::vector<std::u16string> into;
  for (auto _ : state) {
    into.clear();
    for (const std::u16string& row : rows)
      into.emplace_back(row.c_str());
    benchmark::DoNotOptimize(into.data());
  }
}
BENCHMARK(BM_VectorPush10k)->Unit(benchmark::kMillisecond);

// One drop: the list opens (placed and drawn), then closes.
void BM_ComboDrop(benchmark::State& state) {
  setUp();
  HWND holder = nullptr;
  HWND c = makeCombo(&holder);
  for (const std::u16string& row : names(int(state.range(0))))
    SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  SendMessageW(c, CB_SETCURSEL, WPARAM(state.range(0) / 2), 0);
  for (auto _ : state) {
    SendMessageW(c, WM_KEYDOWN, VK_DOWN, 0);
    if (HWND list = GetCapture())
      UpdateWindow(list);
    SendMessageW(c, WM_KEYDOWN, VK_ESCAPE, 0);
  }
  DestroyWindow(holder);
}
BENCHMARK(BM_ComboDrop)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
