// The save dialog and the schedule grid beside plain calls, in one run each. The save dialog
// opened on a folder of 10,000 files (listing, sorting and the first paint; closing it is not
// timed) beside readdir, a std::sort of the names and DrawTextW of the rows that show, both sides
// listing as many files; goal: at most 2 times. A drag across the schedule grid, one repaint per
// mouse move, beside FillRect of its 168 cells per move; goal: at most 1.5 times.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Utf.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/ContextHold.h"
#include "gui/dialog/FileDialogWindow.h"
#include "gui/dialog/FileDialogs.h"
#include "gui/draw/GdiObjects.h"
#include "gui/value/ScheduleGrid.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/WinGdi.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"
#include "runtime/Ostream.h"
#include "runtime/tests/TempDir.h"

namespace {

class BenchHost : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int) override { return Point{}; }
};

constexpr int fileCount = 10000;

// A private folder of 10,000 empty files, removed when the benchmark ends.
struct FileFolder {
  FileFolder() {
    if (path.empty())
      return;
    for (int i = 0; i < fileCount; ++i) {
      std::string name = path + "/export-" + std::to_string((i * 7919) % 100003) + ".csv";
      if (FILE* f = std::fopen(name.c_str(), "w"))
        std::fclose(f);
    }
  }
  TempDir dir{"values-bench"};
  std::string path = dir.path();
};

void SaveDialogOnLargeFolderBesideReaddir(benchmark::State& state) {
  platform::headless::install();
  std::string error;
  if (!platform::pinTestFonts(&error))
    state.SkipWithError(error.c_str());
  bench_support::BaseHold context;
  FileFolder folder;
  if (folder.path.empty())
    state.SkipWithError("no temporary folder");
  FileDialogs dialogs;
  dialogs.setStartFolder((folder.path + "/").c_str());
  ref_ptr<BenchHost> host = new BenchHost;
  ref_ptr<Window> top = createCanvasWindow(nullptr, host, WS_POPUP | WS_VISIBLE, 0, false, false);
  top->setRect(nullptr, Rect(0, 0, 480, 360), 0);
  platform::pumpUntilIdle();
  int visibleRows = 0;
  // Closing the dialog is not part of what is compared: each round closes the last one untimed.
  uint32_t open = 0;
  auto closeOpen = [&] {
    if (open)
      dialogs.cancel(open);
    open = 0;
    platform::pumpUntilIdle();
  };
  checkedSideBySide(
      state, closeOpen,
      [&]() -> size_t {
        open = dialogs.saveFile("CSV file", "csv", "report", nullptr);
        platform::pumpUntilIdle();
        FileDialogRequest* request = dialogs.findRequest(open);
        FileDialogWindow* window = request ? fileDialogOf(request->window) : nullptr;
        if (!window)
          return 0;
        visibleRows = window->getTable()->visibleRows();
        // The entries without "..".
        return window->getEntries().size() - 1;
      },
      [&]() -> size_t {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder.path.c_str())) {
          while (dirent* e = readdir(dir)) {
            if (e->d_name[0] != '.')
              names.emplace_back(e->d_name);
          }
          closedir(dir);
        }
        std::sort(names.begin(), names.end());
        HWND hwnd = top->getHandle();
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = SelectObject(dc, getDefaultFont()->getHandle());
        SetBkMode(dc, TRANSPARENT);
        int rows = visibleRows > 0 ? visibleRows : 18;
        for (int i = 0; i < rows && i < int(names.size()); ++i) {
          WString wide(string(names[unsigned(i)].c_str()));
          RECT r{0, i * 15, 400, i * 15 + 15};
          DrawTextW(dc, reinterpret_cast<LPCWSTR>(wide.c_str()), int(wide.length()), &r,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        return names.size();
      },
      [](size_t ours, size_t listed) {
        return ours == listed ? nullptr : "the dialog listed another number of files than readdir";
      },
      "goal: ratio <= 2 (10,000 files listed, sorted and the first page painted)");
  closeOpen();
  top->destroy();
  platform::pumpUntilIdle();
}
BENCHMARK(SaveDialogOnLargeFolderBesideReaddir)->UseManualTime()->Unit(benchmark::kMillisecond);

void ScheduleDragBesideFillRect(benchmark::State& state) {
  platform::headless::install();
  std::string error;
  if (!platform::pinTestFonts(&error))
    state.SkipWithError(error.c_str());
  bench_support::BaseHold context;
  // Each press logs its cell; the log's terminal output is not what is measured here.
  streambuf* log = cout.rdbuf(nullptr);
  ref_ptr<BenchHost> host = new BenchHost;
  ref_ptr<Window> top = createCanvasWindow(nullptr, host, WS_POPUP | WS_VISIBLE, 0, false, false);
  ref_ptr<ScheduleGrid> grid = createScheduleGrid(top);
  Point size = grid->getPreferredSize(0, 0);
  top->setRect(nullptr, Rect(Point{0, 0}, size), 0);
  grid->getWindow()->setRect(nullptr, Rect(Point{0, 0}, size), 0);
  platform::pumpUntilIdle();
  Rect g = grid->gridRect();
  Point cell = grid->cellSize();
  // The cells of a diagonal drag from Sunday 00:00 to Saturday 23:00, one move per hour row.
  std::vector<Point> moves;
  for (int h = 0; h < ScheduleGrid::hourCount; ++h) {
    int d = h * ScheduleGrid::dayCount / ScheduleGrid::hourCount;
    moves.push_back(Point{g.left + cell.x * (d + 1) + cell.x / 2, g.top + cell.y * (h + 1) + cell.y / 2});
  }
  ref_ptr<Brush> active = createSolidBrush(ScheduleGrid::activeColor);
  sideBySide(
      state,
      [&] {
        grid->onLButtonDown(moves[0]);
        for (Point p : moves) {
          grid->onMouseMove(p);
          grid->getWindow()->update();
        }
        grid->onLButtonUp(moves.back());
        grid->getWindow()->update();
      },
      [&] {
        HWND hwnd = grid->getWindow()->getHandle();
        HBRUSH brush = active->getHandle();
        for (size_t m = 0; m < moves.size() + 1; ++m) {
          HDC dc = GetDC(hwnd);
          for (int d = 0; d < ScheduleGrid::dayCount; ++d) {
            for (int h = 0; h < ScheduleGrid::hourCount; ++h) {
              int x = g.left + cell.x * (d + 1), y = g.top + cell.y * (h + 1);
              RECT r{x + 1, y + 1, x + cell.x, y + cell.y};
              FillRect(dc, &r, brush);
            }
          }
          ReleaseDC(hwnd, dc);
        }
      });
  state.SetLabel("goal: ratio <= 1.5 (a drag over 24 cells, one repaint per move)");
  grid = nullptr;
  top->destroy();
  platform::pumpUntilIdle();
  cout.rdbuf(log);
}
BENCHMARK(ScheduleDragBesideFillRect)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
