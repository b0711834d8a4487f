// The toolkit's hot paths beside their bare equivalents, in one run: a WM_MOUSEMOVE through
// windowProc to a widget's handler beside the same message to a bare window procedure (goal:
// at most 1.3 times), and WindowEvents::fire on one window among 1,000 that have listeners
// beside Dependee::fire of one source (goal: at most 2 times).
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Dependee.h"
#include "base/MemberListener.h"
#include "base/RefCountedAs.h"
#include "bench/runtime/SideBySide.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowEvent.h"
#include "gui/window/WindowEvents.h"
#include "platform/headless/Headless.h"

namespace {

// Each benchmark hands sideBySide a toolkit lambda and a bare one that repeat a single operation
// messagesPerRound times, so the count has to stay equal on both sides for the ratio to mean
// anything. In the first, SendMessageW carries a mouse move to MoveCounter or to bareProc, and
// both add up the x they decode. In the second, one shared WindowEvent is fired through
// getWindowEvents() or at a single Dependee. Windows are created before the lambdas run and
// destroyed after them.
constexpr int messagesPerRound = 1000;

long bareMoves = 0;

LRESULT CALLBACK bareProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEMOVE) {
    Point p = Point::fromLParam(lParam);
    // The sum mirrors MoveCounter::onMessage, so both sides unpack the point and write a counter
    // alike.
    bareMoves += p.x;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class MoveCounter : public RefCountedAs<IWindowHandler> {
 public:
  // Returns true for mouse moves alone; result stays unwritten on either path.
  bool onMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) override {
    if (msg != WM_MOUSEMOVE)
      return false;
    moves += Point::fromLParam(lParam).x;
    return true;
  }
  Point getPreferredSize(int, int) override { return Point{}; }
  long moves = 0;
};

struct Sink {
  long seen = 0;
  // Kept out of line so that delivery ends in a real call on both sides instead of being folded
  // into the firing loop.
  [[gnu::noinline]] void onEvent(IEvent* event) {
    benchmark::DoNotOptimize(event);
    ++seen;
  }
};

void MouseMoveThroughWindowProc(benchmark::State& state) {
  platform::headless::install();
  WNDCLASSW wc{};
  wc.lpfnWndProc = bareProc;
  wc.lpszClassName = u"bench_bare";
  RegisterClassW(&wc);
  HWND bare =
      CreateWindowExW(0, u"bench_bare", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ref_ptr<MoveCounter> widget = new MoveCounter;
  ref_ptr<Window> window = createCanvasWindow(nullptr, widget, WS_POPUP, 0, false, false);
  HWND toolkit = window->getHandle();
  sideBySide(
      state,
      [toolkit] {
        // x runs from 0 to 255 and wraps: i = 256 sends 0 again and i = 999 sends 231, so a round
        // adds 124,716 to the counter. The bare loop must send the same points.
        for (int i = 0; i < messagesPerRound; ++i)
          SendMessageW(toolkit, WM_MOUSEMOVE, 0, MAKELPARAM(i & 0xFF, 3));
      },
      [bare] {
        for (int i = 0; i < messagesPerRound; ++i)
          SendMessageW(bare, WM_MOUSEMOVE, 0, MAKELPARAM(i & 0xFF, 3));
      });
  state.SetLabel("goal: ratio <= 1.3");
  window->destroy();
  DestroyWindow(bare);
}
BENCHMARK(MouseMoveThroughWindowProc)->UseManualTime();

void WindowEventAmongAThousandWindows(benchmark::State& state) {
  platform::headless::install();
  struct Widget : RefCountedAs<IWindowHandler> {
    Point getPreferredSize(int, int) override { return Point{}; }
  };
  ref_ptr<Widget> root = new Widget;
  ref_ptr<Window> parent = createCanvasWindow(nullptr, root, WS_POPUP, 0, false, false);
  std::vector<ref_ptr<Widget>> widgets;
  std::vector<ref_ptr<Window>> windows;
  Sink toolkitSink, bareSink;
  for (int i = 0; i < 1000; ++i) {
    widgets.push_back(new Widget);
    windows.push_back(createCanvasWindow(parent, widgets.back(), WS_CHILD, 0, false, false));
    // Every window has listeners on a few keys, as controls do.
    for (uint32_t code : {uint32_t(WM_COMMAND), uint32_t(WM_NOTIFY), uint32_t(WM_DESTROY)})
      getWindowEvents()
          ->get(windows.back(), code, 0)
          ->addListener(makeListener(&toolkitSink, &Sink::onEvent));
  }
  Window* target = windows[500];
  ref_ptr<Dependee> source = new Dependee;
  source->addListener(makeListener(&bareSink, &Sink::onEvent));
  WindowEvent event(target, WM_COMMAND, 7);
  sideBySide(
      state,
      [target, &event] {
        for (int i = 0; i < messagesPerRound; ++i)
          getWindowEvents()->fire(target, WM_COMMAND, 7, &event);
      },
      [&source, &event] {
        for (int i = 0; i < messagesPerRound; ++i)
          source->fire(&event);
      });
  state.SetLabel("goal: ratio <= 2");
  // Must come before the function returns: the children have WM_DESTROY listeners that point at
  // toolkitSink, a local.
  parent->destroy();
}
BENCHMARK(WindowEventAmongAThousandWindows)->UseManualTime();

}  // namespace
