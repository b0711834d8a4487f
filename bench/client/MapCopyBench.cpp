// Copying and pasting 1,000 map items through the map window ("C", the copy's replies up to the
// clipboard, "V" in a second map's window and the paste answered) beside the Confirmer's copy and
// paste of the same elements called directly (the floor), against the test server in one run:
// copy_over_confirmer, goal 1.2.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/HeadlessClient.h"
#include "bench/support/MapServer.h"
#include "client/map/NetMapWindow.h"
#include "common/confirm/Confirmer.h"
#include "common/session/ServerInfo.h"
#include "common/session/Session.h"
#include "common/xml/XmlStore.h"
#include "drawing/FontManager.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "message/Ids.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TestPeer.h"
#include "platform/Loop.h"

namespace {

// The map that startMapServer's generated items are expected under; the constructor fails with "a
// map is missing" if no map has this id.
constexpr uint32_t copiedMap = 1040;
// Must equal the id written out in the "add" request below, since the new map is looked up by this
// number.
constexpr uint32_t pasteMap = 900000;
constexpr size_t copiedItems = 1000;
using copyClock = std::chrono::steady_clock;

// The world both measurements share. The constructor stops at the first failure and leaves its
// reason in error, with the later members still null, so error must be empty before the windows or
// the session are used.
struct CopyWorld {
  CopyWorld() {
    // The process id keeps two runs at the same time from sharing one store file.
    store = "/tmp/zorv-bench-mapcopy-" + std::to_string(getpid()) + ".json";
    error = bench_support::startMapServer(store, copiedItems, 0, &peer, &info);
    if (!error.empty())
      return;
    (void)peer->control(
        "{\"op\": \"add\", \"object\": {\"type\": \"Network Map\", \"name\": \"Pasted\", \"id\": 900000}}");
    session = new Session;
    if (!bench_support::connectMapSession(session, *info)) {
      error = "not connected to the test server";
      return;
    }
    session->setConfirmer(new Confirmer(session));
    AMirror* maps = session->getMirror<NetworkMap>();
    if (!maps || !testing_transport::runUntil([&] { return maps->isFresh(); }, 300)) {
      error = "the maps did not arrive";
      return;
    }
    frame = createTopWindow(nullptr, "map", nullptr, 0, 0, true, Point(1200, 800));
    frame->getWindow()->setRect(nullptr, Rect(0, 0, 1200, 800), 0);
    frame->getWindow()->show(true);
    // Both windows are made on the one frame and loaded before any timing, so the loading of a map
    // is in neither measurement.
    for (uint32_t id : {copiedMap, pasteMap}) {
      auto* map = static_cast<NetworkMap*>(maps->find(id));
      if (!map) {
        error = "a map is missing";
        return;
      }
      ref_ptr<NetMapWindow> w = new NetMapWindow(session, frame, map, false);
      if (!testing_transport::runUntil([&] { return !w->loading(); }, 300)) {
        error = "a map did not load";
        return;
      }
      (id == copiedMap ? source : target) = w;
    }
    // Only the source becomes the frame's center; the target is driven by direct calls.
    frame->setCenter(static_cast<PanelBase*>(source.get()));
    frame->getWindow()->layout();
    vector<ref_ptr<MapElementDrawable>> all;
    for (ref_ptr<MapElementDrawable> const& d : source->nodes())
      all.push_back(d);
    source->replaceSelection(all);
    source->onSelectionChanged();
  }
  // Every batch answered.
  bool settle() {
    return testing_transport::runUntil([&] { return session->confirmer()->pendingCount() == 0; }, 120);
  }
  // The copy's document on the clipboard.
  bool waitForCopy() {
    // The clipboard has to be cleared before the copy starts: text left from an earlier copy would
    // end the first wait at once. The second wait lets the Confirmer's pending batches run out.
    Clipboard* clipboard = getClipboard();
    return testing_transport::runUntil([&] { return !clipboard->getText().empty(); }, 120) && settle();
  }
  // Clearing the path makes a second call harmless.
  void closeServer() {
    peer.reset();
    if (!store.empty())
      unlink(store.c_str());
    store.clear();
  }

  bench_support::HeadlessClient client;
  std::string store;
  std::string error;
  std::unique_ptr<testing_transport::TestPeer> peer;
  ref_ptr<ServerInfo> info;
  ref_ptr<Session> session;
  ref_ptr<TopWindow> frame;
  ref_ptr<NetMapWindow> source;
  ref_ptr<NetMapWindow> target;
};

// Made on the first run and never deleted; at exit only its server and store file go.
CopyWorld* copyWorld = nullptr;

double secondsSince(copyClock::time_point t0) {
  return std::chrono::duration<double>(copyClock::now() - t0).count();
}

void BM_MapCopyPasteBesideConfirmer(benchmark::State& state) {
  if (!copyWorld) {
    copyWorld = new CopyWorld;
    // atexit takes a plain function, so the lambda captures nothing and reaches the world through
    // the global.
    std::atexit([] { copyWorld->closeServer(); });
  }
  CopyWorld& w = *copyWorld;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  if (w.source->selection().size() != copiedItems) {
    state.SkipWithError("the map does not hold the items");
    return;
  }
  Clipboard* clipboard = getClipboard();
  Confirmer* confirmer = w.session->confirmer();
  AMirror* elements = w.session->getMirror<NetworkMapElement>();
  double window = 0, floor = 0;
  for (auto _ : state) {
    // Outside the timed part, and needed for waitForCopy to see this copy and not the last one.
    clipboard->clear();
    auto t0 = copyClock::now();
    w.source->copySelection();
    if (!w.waitForCopy()) {
      state.SkipWithError("the window's copy did not reach the clipboard");
      return;
    }
    w.target->updatePaste();
    w.target->pasteClipboard();
    if (!w.settle()) {
      state.SkipWithError("the window's paste was not answered");
      return;
    }
    window += secondsSince(t0);

    // The floor starts from an empty clipboard too, or it would find the window's document there.
    clipboard->clear();
    t0 = copyClock::now();
    confirmer->begin(nullptr, Confirmer::Done());
    // The same selected elements the window copied, so both sides carry equal work.
    for (ref_ptr<MapElementDrawable> const& d : w.source->selection())
      confirmer->add(elements, ob::CMD_SETOBJ, d->element(), 0);
    confirmer->commitCopy();
    if (!w.waitForCopy()) {
      state.SkipWithError("the Confirmer's copy did not reach the clipboard");
      return;
    }
    // Parsing the clipboard's text is counted in the floor.
    ref_ptr<XmlStore> store = xmlStoreFromText(clipboard->getText());
    confirmer->begin(nullptr, Confirmer::Done());
    // Goes into the same map as the window's paste, and nothing here removes pasted items between
    // iterations.
    confirmer->paste(store, pasteMap);
    confirmer->commit();
    if (!w.settle()) {
      state.SkipWithError("the Confirmer's paste was not answered");
      return;
    }
    floor += secondsSince(t0);
  }
  // Seconds summed over all iterations become milliseconds for one: 0.6 s over 3 iterations gives
  // 200.
  state.counters["window_ms"] = window * 1000 / double(state.iterations());
  state.counters["confirmer_ms"] = floor * 1000 / double(state.iterations());
  // A ratio of the two sums, so 0.6 s beside 0.5 s gives 1.2. The goal is only printed as the
  // label; a higher ratio does not fail the run.
  state.counters["copy_over_confirmer"] = floor > 0 ? window / floor : 0;
  state.SetLabel("goal copy_over_confirmer <= 1.2");
}
BENCHMARK(BM_MapCopyPasteBesideConfirmer)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
