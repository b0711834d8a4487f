// The event loop's filters and the form pane beside their plain equivalents, in one run: 100,000
// posted messages through HandleManager with the dialog key and tooltip filters beside the same
// without filters (goal: at most 1.2 times), and the layout of a 200-row FormPane beside one
// preferred-size question and one placement per child (goal: at most 3 times).
#include <benchmark/benchmark.h>

#include <vector>

#include "base/HandleManager.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "bench/runtime/SideBySide.h"
#include "gui/layout/FormPane.h"
#include "gui/window/DeferredPositions.h"
#include "gui/window/Focus.h"
#include "gui/window/Tooltip.h"
#include "gui/window/WindowClasses.h"
#include "platform/headless/Headless.h"

namespace {

long delivered = 0;

LRESULT CALLBACK countingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 7) {
    ++delivered;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void PostedMessagesThroughBothFilters(benchmark::State& state) {
  platform::headless::install();
  WNDCLASSW wc{};
  wc.lpfnWndProc = countingProc;
  wc.lpszClassName = u"bench_loop";
  RegisterClassW(&wc);
  HWND target =
      CreateWindowExW(0, u"bench_loop", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HandleManager filtered, bare;
  filtered.addFilter(dialogKeyFilter);
  filtered.addFilter(tooltipMessageFilter);
  // Posted in rounds that stay well inside a queue's limit; each is taken out before the next.
  constexpr int count = 100000, round = 1000;
  auto run = [target](HandleManager& loop) {
    for (int done = 0; done < count; done += round) {
      int posted = 0;
      for (int i = 0; i < round; ++i)
        posted += PostMessageW(target, WM_USER + 7, WPARAM(i), 0) ? 1 : 0;
      for (int i = 0; i < posted; ++i)
        loop.runOnce();
    }
  };
  sideBySide(
      state, [&] { run(filtered); }, [&] { run(bare); });
  state.SetLabel("goal: ratio <= 1.2");
  benchmark::DoNotOptimize(delivered);
  DestroyWindow(target);
}
BENCHMARK(PostedMessagesThroughBothFilters)->UseManualTime()->Unit(benchmark::kMillisecond);

class Field : public RefCountedAs<IWindowHandler> {
 public:
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  Point getPreferredSize(int w, int h) override { return Point{w >= 1 && w < unboundedSize ? w : 60, 18}; }
  ref_ptr<Window> window;
};

class Host : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int) override { return Point{}; }
};

void FormOfTwoHundredRowsBesideOneQuestionAndPlacementPerChild(benchmark::State& state) {
  platform::headless::install();
  ref_ptr<Host> host = new Host;
  ref_ptr<Window> top = createCanvasWindow(nullptr, host, WS_POPUP | WS_VISIBLE, 0, false, false);
  top->setRect(nullptr, Rect(0, 0, 500, 6000), 0);
  ref_ptr<FormPane> form = createFormPane(top);
  std::vector<ref_ptr<Field>> fields;
  std::vector<IWindow*> children;
  auto make = [&] {
    fields.push_back(new Field);
    fields.back()->window = createCanvasWindow(form, fields.back(), WS_CHILD | WS_VISIBLE, 0, false, false);
    children.push_back(fields.back()->window);
    return fields.back()->window.get();
  };
  for (int row = 0; row < 200; ++row) {
    Window* label = make();
    Window* control = make();
    form->insertRowAfter(label, control, nullptr, nullptr);
  }
  form->getWindow()->setRect(nullptr, Rect(0, 0, 500, 6000), 0);
  form->layout();
  // The least a layout does: ask each child its size once and place it, through one batch, where
  // it already stands. A reference that only asks the sizes leaves out the placing that no layout
  // can skip, and with children that answer a constant it measured a few nanoseconds a child.
  std::vector<Rect> placed;
  for (IWindow* child : children)
    placed.push_back(child->getRect());
  long sum = 0;
  sideBySide(
      state, [&] { form->layout(); },
      [&] {
        ref_ptr<DeferredPositions> batch = createDeferredPositions();
        for (std::size_t i = 0; i < children.size(); ++i) {
          sum += children[i]->getPreferredSize(0, 0).x;
          children[i]->setRect(batch, placed[i], 0);
        }
      });
  benchmark::DoNotOptimize(sum);
  state.SetLabel("goal: ratio <= 3");
  top->destroy();
}
BENCHMARK(FormOfTwoHundredRowsBesideOneQuestionAndPlacementPerChild)->UseManualTime();

}  // namespace
