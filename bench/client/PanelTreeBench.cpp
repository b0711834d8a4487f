// The panel tree's two hot paths. Layout: a tree of 64 leaves, each with a panel window, placed
// in a canvas that changes size every round, beside DeferWindowPos of the same 64 rectangles (the
// floor: what moving the windows costs anyway). Goal 1.3x. Following the server: 100 element
// notifications in one burst (the divider shares of the splits change) applied by a server panel
// view, with its repaint, beside one rebuild of the tree from the final elements. Goal 1.5x and
// one repaint for the burst (the counter paints_per_burst).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "base/BaseContext.h"
#include "bench/support/ContextHold.h"
#include "client/panel/AllObjects.h"
#include "client/panel/PanelBase.h"
#include "client/panel/PanelLeaf.h"
#include "client/panel/PanelSplit.h"
#include "client/panel/PanelView.h"
#include "common/mirror/Mirror.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "gui/window/DeferredPositions.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "message/Message.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

class BenchPanel final : public PanelBase {
 public:
  explicit BenchPanel(IBase* parent) : PanelBase(parent) {}
  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }
  string getTitle() override { return "devices"; }

 private:
  ~BenchPanel() override = default;
  int count_ = 0;
};

class BenchOwner final : public IPanelTreeOwner {
 public:
  bool isLocked() override { return false; }
  void redraw() override {}
  void saveElement(IPanel*, PanelElement*) override {}
  void onButton(PanelLeaf*, int) override {}
  void onShowRequest(ShowRequest*) override {}
  IWindow* canvas() override { return window; }
  Session* session() override { return nullptr; }
  bool titleBars() override { return true; }
  PanelNode* root() override { return top; }
  IWindow* window = nullptr;
  PanelNode* top = nullptr;
};

// The process's display and frame, made once.
struct Desk {
  Desk() {
    platform::headless::install();
    installToolkitServices();
    registerObjectTypes();
    context.emplace();
    frame = createTopWindow(nullptr, "bench", nullptr, 0, 0, true, Point(1100, 800));
    frame->getWindow()->setRect(nullptr, Rect(0, 0, 1100, 800), 0);
  }
  std::optional<bench_support::BaseHold> context;
  ref_ptr<TopWindow> frame;
};
Desk& desk() {
  static Desk* d = new Desk;
  return *d;
}

ref_ptr<PanelNode> balancedTree(BenchOwner* owner, int leaves, int depth = 0) {
  if (leaves == 1)
    return ref_ptr<PanelNode>(new PanelLeaf(owner, ref_ptr<IPanel>(new BenchPanel(desk().frame))));
  ref_ptr<PanelSplit> split = new PanelSplit(owner);
  split->element()->split = true;
  split->element()->splitType = uint32_t(depth % 2);
  split->setFirst(balancedTree(owner, leaves / 2, depth + 1));
  split->setSecond(balancedTree(owner, leaves - leaves / 2, depth + 1));
  return ref_ptr<PanelNode>(split.get());
}

Rect const sizes[2] = {Rect(0, 0, 1000, 700), Rect(0, 0, 1003, 702)};

struct LayoutFixture {
  LayoutFixture() {
    owner.window = desk().frame->getWindow();
    root = balancedTree(&owner, 64);
    owner.top = root;
    // The rectangles each size gives the panels' windows, for the floor.
    for (int s = 0; s < 2; ++s) {
      root->setRect(nullptr, sizes[s]);
      vector<PanelLeaf*> leaves;
      root->collectLeaves(BaseObject::noId, leaves);
      for (PanelLeaf* leaf : leaves) {
        if (s == 0)
          windows.push_back(leaf->panelWindow()->getHandle());
        rects[s].push_back(leaf->panelWindow()->getRect());
      }
    }
  }
  BenchOwner owner;
  ref_ptr<PanelNode> root;
  std::vector<HWND> windows;
  std::vector<Rect> rects[2];
};
LayoutFixture& layoutFixture() {
  static LayoutFixture* f = new LayoutFixture;
  return *f;
}

void BM_PanelTreeLayout64(benchmark::State& state) {
  LayoutFixture& f = layoutFixture();
  int round = 0;
  for (auto _ : state) {
    ref_ptr<DeferredPositions> batch = createDeferredPositions();
    f.root->setRect(batch, sizes[++round % 2]);
  }
}
BENCHMARK(BM_PanelTreeLayout64);

void BM_DeferWindowPos64(benchmark::State& state) {
  LayoutFixture& f = layoutFixture();
  int round = 0;
  for (auto _ : state) {
    std::vector<Rect> const& rects = f.rects[++round % 2];
    HDWP batch = BeginDeferWindowPos(int(f.windows.size()));
    for (size_t i = 0; i < f.windows.size(); ++i) {
      Rect const& r = rects[i];
      batch = DeferWindowPos(batch, f.windows[i], nullptr, r.left, r.top, r.width(), r.height(),
                             SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EndDeferWindowPos(batch);
  }
}
BENCHMARK(BM_DeferWindowPos64);

// A server panel of 16 leaves (15 splits) in mirrors fed by hand, as the messenger would feed them.
constexpr uint32_t benchPanel = 5000;
constexpr uint32_t firstElement = 6000;
constexpr int splitCount = 15;

ob::bytes elementRecord(uint32_t id, bool split, uint32_t first, uint32_t second, uint32_t share) {
  ref_ptr<PanelElement> e = new PanelElement;
  e->setId(id);
  e->panelID = benchPanel;
  e->split = split;
  e->splitType = id % 2;
  e->splitShare = share;
  e->firstID = first;
  e->secondID = second;
  ob::message m;
  e->writeFields(m, 7);
  return m.flatten();
}

struct ServerFixture {
  ServerFixture() {
    desk();
    session = new Session;
    panels = session->getListMirror<Panel>(Panel::descriptor->typeId, false);
    elements = session->getListMirror<PanelElement>(PanelElement::descriptor->typeId, false);
    ref_ptr<Panel> panel = new Panel;
    panel->setId(benchPanel);
    panel->type = "Panel Element";
    panel->topElementID = firstElement;
    ob::message p;
    panel->writeFields(p, 7);
    feed(panels, {p.flatten()});
    // Splits 0..14 in heap order: split i has children 2i+1 and 2i+2; 15..30 are the leaves.
    vector<ob::bytes> objs;
    for (uint32_t i = 0; i < 31; ++i) {
      bool split = int(i) < splitCount;
      objs.push_back(elementRecord(firstElement + i, split,
                                   split ? firstElement + 2 * i + 1 : BaseObject::noId,
                                   split ? firstElement + 2 * i + 2 : BaseObject::noId, 50000));
    }
    feed(elements, objs);
    view = new PanelView(session, desk().frame, panels->findAs<Panel>(benchPanel));
    view->paneWindow()->setRect(nullptr, Rect(0, 0, 1000, 700), 0);
    view->pane()->layout();
    if (view->isLoading() || view->leaves().size() != 16)
      std::abort();
    // 100 changes of the splits' shares: the splits in turn, a new share each time.
    for (int i = 0; i < 100; ++i) {
      uint32_t id = firstElement + uint32_t(i % splitCount);
      uint32_t index = id - firstElement;
      burst.push_back(elementRecord(id, true, firstElement + 2 * index + 1, firstElement + 2 * index + 2,
                                    20000 + uint32_t(i) * 500));
    }
  }
  static void feed(AMirror* mirror, vector<ob::bytes> const& objs) {
    ob::message reply;
    reply.set<ob::MessageArray>(ob::STD_OBJS, objs);
    reply.set<ob::U32>(ob::STD_GETALLID, BaseObject::noId);
    mirror->onGetall(reply);
  }
  // The burst as one notification.
  void notify() {
    ob::message n;
    n.set<ob::U32>(ob::SYS_CMD, ob::CMD_NOTIFY);
    n.set<ob::MessageArray>(ob::STD_OBJS, burst);
    elements->onNotify(n);
  }
  ref_ptr<Session> session;
  ref_ptr<AMirror> panels;
  ref_ptr<AMirror> elements;
  ref_ptr<PanelView> view;
  vector<ob::bytes> burst;
};
ServerFixture& serverFixture() {
  static ServerFixture* f = new ServerFixture;
  return *f;
}

void BM_ElementBurst100(benchmark::State& state) {
  ServerFixture& f = serverFixture();
  f.view->canvas()->show(true);
  desk().frame->getWindow()->show(true);
  platform::pumpUntilIdle();
  uint32_t paints = f.view->paintCount();
  uint64_t bursts = 0;
  for (auto _ : state) {
    f.notify();
    platform::pumpUntilIdle();
    ++bursts;
  }
  state.counters["paints_per_burst"] = double(f.view->paintCount() - paints) / double(bursts);
}
BENCHMARK(BM_ElementBurst100);

void BM_RebuildFromElements(benchmark::State& state) {
  ServerFixture& f = serverFixture();
  desk().frame->getWindow()->show(true);
  platform::pumpUntilIdle();
  for (auto _ : state) {
    f.view->onMirrorsReady();
    platform::pumpUntilIdle();
  }
}
BENCHMARK(BM_RebuildFromElements);

}  // namespace
