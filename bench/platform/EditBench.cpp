// The EDIT control beside the text calls it is built on: a keystroke amid 100 KB of wrapped
// text (insert, then repaint of the visible lines) beside DrawTextW of those visible lines
// (goal: at most 2x, because only the changed paragraph is measured and wrapped again), and
// WM_SETTEXT of 1 MB beside GetTextExtentExPointW over the same text (goal: at most 1.5x).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace {

constexpr int editWidth = 400;
constexpr int editHeight = 300;

void setUp() {
  static bool done = [] {
    platform::headless::install();
    std::string error;
    return platform::pinTestFonts(&error);
  }();
  (void)done;
}

// Paragraphs of 40 to 400 units of words, each ending in CR LF, up to `units` in all.
std::u16string paragraphs(std::size_t units) {
  std::u16string out;
  std::uint32_t seed = 4242;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const char16_t* words[] = {u"alpha", u"router", u"link", u"interface", u"up",       u"down",  u"latency",
                             u"12.5",  u"ms",     u"the",  u"probe",     u"answered", u"after", u"retries"};
  while (out.size() < units) {
    std::size_t length = 40 + next() % 360, start = out.size();
    while (out.size() - start < length) {
      out += words[next() % (sizeof words / sizeof *words)];
      out += u' ';
    }
    out += u"\r\n";
  }
  out.resize(units);
  return out;
}

HWND makeEdit(HWND* holder) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"editbench";
  RegisterClassW(&wc);
  *holder = CreateWindowExW(0, u"editbench", u"", WS_POPUP | WS_VISIBLE, 0, 0, editWidth + 40,
                            editHeight + 40, nullptr, nullptr, nullptr, nullptr);
  HWND e = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", u"",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                           0, 0, editWidth, editHeight, *holder, nullptr, nullptr, nullptr);
  SendMessageW(e, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return e;
}

void BM_EditKeystrokeAmid100KB(benchmark::State& state) {
  setUp();
  HWND holder = nullptr;
  HWND e = makeEdit(&holder);
  std::u16string text = paragraphs(100 * 1024);
  SetWindowTextW(e, text.c_str());
  SendMessageW(e, EM_SETSEL, text.size() / 2, text.size() / 2);
  SendMessageW(e, WM_CHAR, 'x', 1);  // scrolls the caret into view
  UpdateWindow(e);
  bool insert = false;
  for (auto _ : state) {
    // Typing and taking it back keeps the text the same size from round to round.
    SendMessageW(e, WM_CHAR, insert ? 'x' : 8, 1);
    insert = !insert;
    UpdateWindow(e);
  }
  DestroyWindow(holder);
}
BENCHMARK(BM_EditKeystrokeAmid100KB)->Unit(benchmark::kMicrosecond);

void BM_DrawTextOfTheVisibleLines(benchmark::State& state) {
  setUp();
  HWND holder = nullptr;
  HWND e = makeEdit(&holder);
  std::u16string text = paragraphs(100 * 1024);
  // What a full edit shows: from the middle, as many units as fill its lines.
  RECT client;
  GetClientRect(e, &client);
  HDC dc = GetDC(e);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  std::u16string shown = text.substr(text.size() / 2);
  RECT probe{0, 0, client.right - 2, 0};
  std::size_t take = 0;
  while (take < shown.size()) {
    RECT r = probe;
    DrawTextW(dc, shown.c_str(), int(take + 64), &r, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    if (r.bottom > client.bottom)
      break;
    take += 64;
  }
  shown.resize(take);
  for (auto _ : state) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    RECT r{1, 0, client.right - 1, client.bottom};
    benchmark::DoNotOptimize(DrawTextW(dc, shown.c_str(), int(shown.size()), &r, DT_WORDBREAK | DT_NOPREFIX));
  }
  ReleaseDC(e, dc);
  DestroyWindow(holder);
}
BENCHMARK(BM_DrawTextOfTheVisibleLines)->Unit(benchmark::kMicrosecond);

void BM_EditSetText1MB(benchmark::State& state) {
  setUp();
  HWND holder = nullptr;
  HWND e = makeEdit(&holder);
  std::u16string one = paragraphs(1024 * 1024), other = paragraphs(1024 * 1024 - 1);
  bool flip = false;
  for (auto _ : state) {
    SetWindowTextW(e, (flip ? one : other).c_str());
    flip = !flip;
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(one.size() * sizeof(char16_t)));
  DestroyWindow(holder);
}
BENCHMARK(BM_EditSetText1MB)->Unit(benchmark::kMillisecond);

void BM_GetTextExtentExPointOver1MB(benchmark::State& state) {
  setUp();
  HWND holder = nullptr;
  HWND e = makeEdit(&holder);
  std::u16string one = paragraphs(1024 * 1024);
  std::vector<int> extents(one.size());
  HDC dc = GetDC(e);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  for (auto _ : state) {
    SIZE size;
    int fit = 0;
    GetTextExtentExPointW(dc, one.data(), int(one.size()), editWidth, &fit, extents.data(), &size);
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(one.size() * sizeof(char16_t)));
  ReleaseDC(e, dc);
  DestroyWindow(holder);
}
BENCHMARK(BM_GetTextExtentExPointOver1MB)->Unit(benchmark::kMillisecond);

}  // namespace
