// The terminal screen's feed beside the floor of any byte-stream consumer: splitting the same bytes
// into lines with memchr and copying each line. Plain log text and coloured directory listings,
// 10 MB each, as a device's console sends them. The goals are throughputs (bytes_per_second); the
// floor runs at memory speed and is printed as std_ns for scale.
// The view: a repaint of a full 80x24 screen of coloured text beside bare TextOutW of the same
// runs in the same font and colours (goal: at most 1.5 times), and 4 KB writes (goal: one update
// of the window per write, however many lines a write holds).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/ContextHold.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/terminal/TerminalScreen.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

std::string plainLog(size_t bytes) {
  std::string s;
  for (unsigned i = 0; s.size() < bytes; ++i)
    s += "Dec 15 10:00:" + std::to_string(i % 60) + " router-" + std::to_string(i % 17) +
         " system,info link up on ether" + std::to_string(i % 8) + " at 1Gbps full duplex\r\n";
  return s;
}

std::string colouredListing(size_t bytes) {
  std::string s;
  for (unsigned i = 0; s.size() < bytes; ++i)
    s += "\033[0m-rw-r--r--  1 admin admin  " + std::to_string(1000 + i % 90000) + " Dec 15 \033[01;34mdir" +
         std::to_string(i) + "\033[0m  \033[01;32mscript" + std::to_string(i % 100) + ".rsc\033[0m\r\n";
  return s;
}

// The floor: every line found with memchr and copied once.
size_t splitLines(std::string const& bytes, std::vector<char>& line) {
  size_t lines = 0;
  char const* p = bytes.data();
  char const* end = p + bytes.size();
  while (p < end) {
    auto* nl = static_cast<char const*>(std::memchr(p, '\n', size_t(end - p)));
    char const* stop = nl ? nl + 1 : end;
    line.assign(p, stop);
    benchmark::DoNotOptimize(line.data());
    ++lines;
    p = stop;
  }
  return lines;
}

void feedSideBySide(benchmark::State& state, std::string const& bytes, char const* goal) {
  std::vector<char> line;
  ref_ptr<TerminalScreen> screen = new TerminalScreen;
  sideBySide(
      state,
      [&] {
        // 4 KB writes, as the view hands them on.
        for (size_t at = 0; at < bytes.size(); at += 4096) {
          size_t n = bytes.size() - at < 4096 ? bytes.size() - at : 4096;
          benchmark::DoNotOptimize(screen->feed(bytes.data() + at, unsigned(n)));
        }
      },
      [&] { benchmark::DoNotOptimize(splitLines(bytes, line)); });
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.SetLabel(goal);
}

void TerminalFeedPlainText(benchmark::State& state) {
  static std::string const bytes = plainLog(10u << 20);
  feedSideBySide(state, bytes, "goal: >= 20 MB/s");
}
BENCHMARK(TerminalFeedPlainText)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void TerminalFeedColouredListing(benchmark::State& state) {
  static std::string const bytes = colouredListing(10u << 20);
  feedSideBySide(state, bytes, "goal: >= 5 MB/s");
}
BENCHMARK(TerminalFeedColouredListing)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// A top-level canvas holding one view placed at its 80x24 size.
class ViewHost : public RefCountedAs<IWindowHandler> {
 public:
  ViewHost() {
    platform::headless::install();
    top = createCanvasWindow(nullptr, this, WS_POPUP | WS_VISIBLE, 0, false, false);
    top->setRect(nullptr, Rect(0, 0, 1000, 700), 0);
    view = createTerminalView(top);
    view->getWindow()->setRect(nullptr, Rect(Point{0, 0}, view->getPreferredSize(-1, -1)), 0);
    view->layout();
    platform::pumpUntilIdle();
  }
  ~ViewHost() override {
    view = nullptr;
    top->destroy();
  }
  Point getPreferredSize(int, int) override { return Point{}; }

  ref_ptr<Window> top;
  ref_ptr<TerminalView> view;
};

// One run of cells of one look, as the view paints it.
struct Run {
  int x, y;
  std::u16string text;
  COLORREF textColour, ground;
};

void TerminalRepaintBesideTextOutOfItsRuns(benchmark::State& state) {
  bench_support::BaseHold context;
  ref_ptr<ViewHost> host = new ViewHost;
  TerminalView* view = host->view;
  std::string listing = colouredListing(8000);
  view->write(string(listing.data(), unsigned(listing.size())));
  platform::pumpUntilIdle();
  // The reference: the screen's runs of one style and background, cut and coloured beforehand.
  TerminalScreen* screen = view->getScreen();
  std::vector<Run> runs;
  for (int row = 0; row < screen->rows(); ++row) {
    TerminalLine const& line = screen->lineAt(int(screen->history()) + row);
    for (unsigned column = 0; column < line.size();) {
      unsigned end = column + 1;
      while (end < line.size() && line[end].style == line[column].style &&
             (line[end].colours & 0x0F) == (line[column].colours & 0x0F))
        ++end;
      Run run{int(column) * view->cellWidth(),
              row * view->cellHeight(),
              {},
              terminalColor(line[column].style >> termstyle::foregroundShift).colorRef(),
              terminalBackground(line[column].colours & 0x0F).colorRef()};
      for (unsigned c = column; c < end; ++c)
        run.text += line[c].character;
      runs.push_back(std::move(run));
      column = end;
    }
  }
  Window* window = view->getWindow();
  ref_ptr<Font> font = createFont(11, false, true, DEFAULT_CHARSET);
  sideBySide(
      state,
      [&] {
        window->invalidate(false);
        window->update();
      },
      [&] {
        window->invalidate(false);
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window->getHandle(), &paint);
        HGDIOBJ before = SelectObject(dc, font->getHandle());
        SetBkMode(dc, OPAQUE);
        for (Run const& run : runs) {
          SetTextColor(dc, run.textColour);
          SetBkColor(dc, run.ground);
          TextOutW(dc, run.x, run.y, reinterpret_cast<LPCWSTR>(run.text.data()), int(run.text.size()));
        }
        SelectObject(dc, before);
        EndPaint(window->getHandle(), &paint);
      });
  state.counters["runs"] = benchmark::Counter(double(runs.size()));
  state.SetLabel("goal: ratio <= 1.5");
}
BENCHMARK(TerminalRepaintBesideTextOutOfItsRuns)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Counts the view window's paints, passing every message on.
WNDPROC viewProc = nullptr;
long paints = 0;
LRESULT CALLBACK countingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT)
    ++paints;
  return CallWindowProcW(viewProc, hwnd, msg, wParam, lParam);
}

void TerminalWriteOf4KB(benchmark::State& state) {
  bench_support::BaseHold context;
  ref_ptr<ViewHost> host = new ViewHost;
  HWND hwnd = host->view->getWindow()->getHandle();
  viewProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingProc)));
  // Whole lines of a listing up to 4 KB, so that every write starts outside a sequence.
  std::string listing = colouredListing(8192);
  std::string whole = listing.substr(0, listing.rfind('\n', 4095) + 1);
  string chunk(whole.data(), unsigned(whole.size()));
  paints = 0;
  long writes = 0;
  for (auto _ : state) {
    host->view->write(chunk);
    ++writes;
  }
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(viewProc));
  state.counters["updates_per_write"] = benchmark::Counter(writes ? double(paints) / double(writes) : 0);
  state.SetBytesProcessed(int64_t(writes) * int64_t(whole.size()));
  state.SetLabel("goal: one update per write");
}
BENCHMARK(TerminalWriteOf4KB)->Unit(benchmark::kMicrosecond);

}  // namespace
