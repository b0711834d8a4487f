// Opening a popup menu of 2,000 text items (measuring every item, placing the level on the
// monitor, painting what shows, then Escape) beside DrawTextW of the texts a level as tall as
// the monitor shows. Goal: at most 2x, because a level taller than its monitor scrolls and only
// its visible items are drawn.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/WinMenu.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace {

constexpr int itemCount = 2000;

void setUp() {
  static bool done = [] {
    platform::headless::install();
    std::string error;
    return platform::pinTestFonts(&error);
  }();
  (void)done;
}

std::u16string itemText(int i) {
  std::string s = "Interface " + std::to_string(i) + " on router " + std::to_string(i * 7 % 113);
  return std::u16string(s.begin(), s.end());
}

HWND owner() {
  static HWND window = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"menubench";
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"menubench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                           nullptr, nullptr);
  }();
  return window;
}

void BM_MenuOpen2000Items(benchmark::State& state) {
  setUp();
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < itemCount; ++i)
    AppendMenuW(menu, MF_STRING, UINT(i + 1), itemText(i).c_str());
  HWND window = owner();
  for (auto _ : state) {
    platform::headless::pressKey(VK_ESCAPE);
    benchmark::DoNotOptimize(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, window, nullptr));
  }
  DestroyMenu(menu);
}
BENCHMARK(BM_MenuOpen2000Items)->Unit(benchmark::kMicrosecond);

// The floor: the texts a level as tall as the monitor shows, drawn once each.
void BM_MenuShownTextsDrawn(benchmark::State& state) {
  setUp();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 800);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int rowHeight = std::max<int>(tm.tmHeight + 6, GetSystemMetrics(SM_CYMENU));
  int shown = (GetSystemMetrics(SM_CYSCREEN) - 4 - 32) / rowHeight + 1;
  std::vector<std::u16string> texts;
  for (int i = 0; i < shown; ++i)
    texts.push_back(itemText(i));
  SetBkMode(dc, TRANSPARENT);
  for (auto _ : state) {
    for (int i = 0; i < shown; ++i) {
      RECT r{22, i * rowHeight, 290, (i + 1) * rowHeight};
      DrawTextW(dc, texts[std::size_t(i)].c_str(), int(texts[std::size_t(i)].size()), &r,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    }
    benchmark::ClobberMemory();
  }
  state.counters["texts"] = shown;
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_MenuShownTextsDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
