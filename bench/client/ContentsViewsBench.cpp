// Every view of the start-up table made over the sample network, laid out in an 800x600 frame,
// painted once and closed, beside a list panel with one name column made, laid out, painted and
// closed over the same list: the floor any view of a collection costs. Goal: ratio <= 2.
// live_after: the runtime's blocks still allocated once every view is closed and the loop idle,
// counted from after a first round (which fills the session's mirrors): 0.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/AppHold.h"
#include "bench/support/ContextHold.h"
#include "client/panel/ListPanel.h"
#include "client/panel/ViewRegistry.h"
#include "client/views/Registrations.h"
#include "common/app/AppContext.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/table/ColumnFactories.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"
#include "gui/window/WindowClasses.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TestPeer.h"
#include "message/tests/TransportFakes.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "runtime/Alloc.h"

namespace {

class ViewsBenchFrame final : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int) override { return {800, 600}; }
};

class ViewsBenchSession : public Session {};

void* benchName(BaseObject* o) {
  return BaseObject::nameMember(o);
}

struct ViewsWorld {
  ViewsWorld() {
    platform::headless::install();
    context.emplace();
    app.emplace();
    registerObjectTypes();
    registerClientViews();
    peer = std::make_unique<testing_transport::TestPeer>(std::vector<std::string>{"--password", "secret"});
    frameHandler = new ViewsBenchFrame;
    frame = createCanvasWindow(nullptr, frameHandler, WS_POPUP, 0, false, true);
    frame->setRect(nullptr, Rect(0, 0, 800, 600), 0);
    ref_ptr<ServerInfo> info = new ServerInfo;
    info->mode = ServerInfo::modePlain;
    info->address = "127.0.0.1";
    info->port = peer->port();
    info->password = "secret";
    session = new ViewsBenchSession;
    bool connected = false;
    session->connect(*info, [&](int s) { connected = connected || s == 2; });
    ok = testing_transport::runUntil([&] { return connected; }, 60);
    AMirror* root = session->rootMirror();
    ok = ok && root && testing_transport::runUntil([root] { return root->isFresh(); }, 60);
    for (ViewTableRow const& row : clientViewTable())
      collections.push_back(collectionOf(row.typeName));
  }
  ~ViewsWorld() {
    collections.clear();
    if (session)
      session->disconnect();
    session = nullptr;
    frame->destroy();
    platform::pumpUntilIdle();
    peer.reset();
    app.reset();
    context.reset();
  }
  template <class T>
  ref_ptr<ObjectList> firstOf() {
    AMirror* m = session->getMirror<T>();
    if (!m || !testing_transport::runUntil([m] { return m->isFresh(); }, 60))
      return nullptr;
    return dynamic_cast<ObjectList*>(m->next(nullptr));
  }
  // As the sampler's tour: the first map, chart or panel for their views, the server's list of
  // the type, else a list made here.
  ref_ptr<ObjectList> collectionOf(std::string const& type) {
    ref_ptr<ObjectList> found;
    if (type == "Network Map Element")
      found = firstOf<NetworkMap>();
    else if (type == "Chart Line")
      found = firstOf<Chart>();
    else if (type == "Panel Element")
      found = firstOf<Panel>();
    AMirror* root = session->rootMirror();
    for (BaseObject* o = found ? nullptr : root->next(nullptr); o; o = root->next(o)) {
      auto* list = dynamic_cast<ObjectList*>(o);
      if (list && list->type == type.c_str())
        found = list;
    }
    if (!found) {
      found = new ObjectList;
      found->setId(type == "Object List" ? 1 : BaseObject::noId);
      found->type = type.c_str();
    }
    return found;
  }
  // The list the floor shows for the collection: the server's list of it, else the list of lists.
  AMirror* floorMirror(ObjectList* collection) {
    AMirror* root = session->rootMirror();
    if (collection->getId() != BaseObject::noId && root->find(collection->getId()))
      return session->getListMirror<BaseObject>(collection->getId(), collection->ordered);
    return root;
  }
  void show(IPanel* panel) {
    if (auto* window = static_cast<IWindow*>(panel->getInterface(iid::window))) {
      window->setRect(nullptr, frame->getClientRect(), 0);
      platform::pumpUntilIdle();
      window->destroy();
    }
    platform::pumpUntilIdle();
  }
  void eachView() {
    for (ref_ptr<ObjectList> const& c : collections) {
      ref_ptr<IPanel> view = ViewRegistry::instance()->createView(session, frame, c);
      if (view)
        show(view);
    }
  }
  void eachFloor() {
    for (ref_ptr<ObjectList> const& c : collections) {
      ref_ptr<ListPanel> list = new ListPanel(frame, session, floorMirror(c), nullptr);
      list->addColumn(createTextColumn(benchName), "Name", 160, true, false);
      show(list);
    }
  }

  testing_transport::CoutCapture quiet;
  std::optional<bench_support::BaseHold> context;
  std::optional<bench_support::AppHold> app;
  std::unique_ptr<testing_transport::TestPeer> peer;
  ref_ptr<ViewsBenchFrame> frameHandler;
  ref_ptr<Window> frame;
  ref_ptr<ViewsBenchSession> session;
  std::vector<ref_ptr<ObjectList>> collections;
  bool ok = false;
};

void OpenEachViewBesidePlainListPanel(benchmark::State& state) {
  ViewsWorld world;
  if (!world.ok) {
    state.SkipWithError("no session");
    return;
  }
  // A first round fills the session's mirrors, which stay for the session's life. A panel's
  // elements arrive after its view has gone, and went into the measured rounds' count as blocks
  // the views left: rounds go on until one leaves nothing behind (at most five).
  int warmRounds = 0;
  for (bool settled = false; !settled && warmRounds < 5; ++warmRounds) {
    AllocProbe round;
    world.eachView();
    world.eachFloor();
    settled = warmRounds > 0 && round.live() <= 0;
  }
  AllocProbe probe;
  sideBySide(
      state, [&] { world.eachView(); }, [&] { world.eachFloor(); });
  platform::pumpUntilIdle();
  state.counters["views"] = double(world.collections.size());
  state.counters["live_after"] = double(probe.live());
  state.counters["warm_rounds"] = double(warmRounds);
  state.SetLabel("goal: ratio <= 2, live_after 0");
}

}  // namespace

BENCHMARK(OpenEachViewBesidePlainListPanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
