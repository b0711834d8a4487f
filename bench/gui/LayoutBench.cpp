// Layout and buffered painting beside their plain equivalents, in one run: 200 leaves nested six
// panes deep beside the same leaves in one FlowPane (goal: at most 2 times, with a bounded
// number of size questions per leaf), and a 1600x1000 repaint through BitmapDC beside painting
// the paint DC directly (goal: at most 1.2 times, no allocation per repaint).
#include <benchmark/benchmark.h>

#include <vector>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "bench/runtime/SideBySide.h"
#include "gui/draw/BitmapDC.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/layout/FlowPane.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "runtime/Alloc.h"

namespace {

long asked = 0;

class Leaf : public RefCountedAs<IWindowHandler> {
 public:
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  Point getPreferredSize(int w, int h) override {
    ++asked;
    return Point{w >= 1 && w < unboundedSize ? w : w == 0 ? 4 : w, 8};
  }
  ref_ptr<Window> window;
};

class Host : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int) override { return Point{}; }
};

void NestedPanesBesideOneFlow(benchmark::State& state) {
  platform::headless::install();
  constexpr int leafCount = 200, depth = 6;
  ref_ptr<Host> host = new Host;
  ref_ptr<Window> top = createCanvasWindow(nullptr, host, WS_POPUP | WS_VISIBLE, 0, false, false);
  top->setRect(nullptr, Rect(0, 0, 1500, 40), 0);
  std::vector<ref_ptr<Leaf>> leaves;
  auto addLeaf = [&leaves](FlowPane* pane) {
    leaves.push_back(new Leaf);
    leaves.back()->window = createCanvasWindow(pane, leaves.back(), WS_CHILD | WS_VISIBLE, 0, false, false);
    pane->add(leaves.back()->window);
  };
  // Six levels, each a row of leaves ending in the next level.
  std::vector<ref_ptr<FlowPane>> nested{createFlowPane(top, 1)};
  for (int level = 0; level < depth; ++level) {
    FlowPane* pane = nested.back();
    for (int i = 0; i < leafCount / depth + (level < leafCount % depth ? 1 : 0); ++i)
      addLeaf(pane);
    if (level + 1 < depth) {
      nested.push_back(createFlowPane(pane, 1));
      pane->add(nested.back()->getWindow());
    }
  }
  ref_ptr<FlowPane> flat = createFlowPane(top, 1);
  for (int i = 0; i < leafCount; ++i)
    addLeaf(flat);
  nested.front()->getWindow()->setRect(nullptr, Rect(0, 0, 1500, 20), 0);
  flat->getWindow()->setRect(nullptr, Rect(0, 20, 1500, 40), 0);
  long nestedAsked = 0, flatAsked = 0, rounds = 0;
  sideBySide(
      state,
      [&] {
        long before = asked;
        nested.front()->layout();
        nestedAsked += asked - before;
        ++rounds;
      },
      [&] {
        long before = asked;
        flat->layout();
        flatAsked += asked - before;
      });
  state.counters["questions_per_leaf"] =
      benchmark::Counter(rounds ? double(nestedAsked) / rounds / leafCount : 0);
  state.counters["flat_questions_per_leaf"] =
      benchmark::Counter(rounds ? double(flatAsked) / rounds / leafCount : 0);
  state.SetLabel("goal: ratio <= 2, questions per leaf bounded");
  top->destroy();
}
BENCHMARK(NestedPanesBesideOneFlow)->UseManualTime();

// Fills, outlines and a line of text over the whole area, as a busy widget paints.
void paintScene(DC* dc, Brush* ground, Brush* cell, Pen* pen) {
  dc->fillRect(Rect(0, 0, 1600, 1000), ground);
  dc->selectPen(pen);
  for (int y = 0; y < 1000; y += 40)
    for (int x = 0; x < 1600; x += 200) {
      dc->fillRect(Rect(x + 2, y + 2, x + 198, y + 38), cell);
      dc->drawRectLines(Rect(x, y, x + 200, y + 40));
    }
  dc->setBkMode(TRANSPARENT);
  dc->textOut(10, 10, "interface ether1 up 1000 Mbps");
}

void RepaintThroughBitmapDcBesidePaintDc(benchmark::State& state) {
  platform::headless::install();
  ref_ptr<Host> host = new Host;
  ref_ptr<Window> window = createCanvasWindow(nullptr, host, WS_POPUP | WS_VISIBLE, 0, false, false);
  window->setRect(nullptr, Rect(0, 0, 1600, 1000), 0);
  platform::pumpUntilIdle();
  ref_ptr<Brush> ground = createSolidBrush(Color::rgb(250, 250, 250));
  ref_ptr<Brush> cell = createSolidBrush(Color::rgb(200, 220, 240));
  ref_ptr<Pen> pen = createSolidPen(Color::rgb(40, 40, 40));
  Rect all(0, 0, 1600, 1000);
  uint64_t allocations = 0, repaints = 0;
  sideBySide(
      state,
      [&] {
        window->invalidate(false);
        ref_ptr<DC> paint = createPaintDC(window);
        // What the buffer costs, apart from what the scene's own drawing allocates.
        AllocProbe making;
        ref_ptr<DC> buffered = createBitmapDC(paint, all);
        allocations += making.allocs();
        paintScene(buffered, ground, cell, pen);
        AllocProbe releasing;
        buffered = nullptr;
        allocations += releasing.allocs();
        ++repaints;
      },
      [&] {
        window->invalidate(false);
        ref_ptr<DC> paint = createPaintDC(window);
        paintScene(paint, ground, cell, pen);
      });
  state.counters["buffer_allocs_per_repaint"] =
      benchmark::Counter(repaints ? double(allocations) / repaints : 0);
  state.SetLabel("goal: ratio <= 1.2, no allocation per repaint");
  window->destroy();
}
BENCHMARK(RepaintThroughBitmapDcBesidePaintDc)->UseManualTime();

}  // namespace
