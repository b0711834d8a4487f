// The limited service list over 50,000 services of 1,000 devices, served by the test server: the
// list set to each device in turn (its table refiltered, the rows counted) beside std::copy_if of
// the services by device, the floor. Goal: 2 times the floor.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/runtime/SideBySide.h"
#include "bench/support/AppHold.h"
#include "bench/support/HeadlessClient.h"
#include "bench/support/PlainLogin.h"
#include "client/views/ServiceListPanel.h"
#include "client/views/ServiceViews.h"
#include "common/app/AppContext.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/table/Table.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TestPeer.h"
#include "message/tests/TransportFakes.h"
#include "platform/Loop.h"
#include "runtime/tests/TempDir.h"

namespace {

constexpr uint32_t serviceDevices = 1000;
constexpr uint32_t servicesPerDevice = 50;
constexpr uint32_t firstDevice = 100000;
constexpr uint32_t firstService = 200000;

// The store: the server's configuration, the devices, then their services spread over them in turn.
// Removed with its directory at the program's end.
std::string const& serviceStore() {
  static TempDir folder("services-bench");
  static std::string path = [] {
    std::string out = folder.file("store.json");
    std::ofstream file(out);
    file << "{\"objects\": [{\"type\": \"Server Configuration\", \"id\": 1000, \"name\": \"config\", "
            "\"fields\": {\"version\": 1}},";
    for (uint32_t d = 0; d < serviceDevices; ++d)
      file << (d ? "," : "") << "{\"type\": \"Device\", \"id\": " << firstDevice + d << ", \"name\": \"d" << d
           << "\"}";
    for (uint32_t s = 0; s < serviceDevices * servicesPerDevice; ++s)
      file << ",{\"type\": \"Service\", \"id\": " << firstService + s << ", \"name\": \"s" << s
           << "\", \"fields\": {\"deviceID\": " << firstDevice + s % serviceDevices << "}}";
    file << "]}\n";
    return out;
  }();
  return path;
}

struct ServiceWorld {
  ServiceWorld() {
    app.emplace();
    peer = std::make_unique<testing_transport::TestPeer>(
        std::vector<std::string>{"--password", "secret", "--store", serviceStore(), "--page-size", "500"},
        600);
    if (!peer->ready()) {
      std::fprintf(stderr, "bench: the test server did not start\n");
      return;
    }
    session = new Session;
    if (!bench_support::connectPlain(session, peer->port())) {
      std::fprintf(stderr, "bench: no connection (%s)\n", session->stateText().c_str());
      return;
    }
    frame = createTopWindow(nullptr, "services", nullptr, 0, 0, true, Point(900, 600));
    frame->getWindow()->setRect(nullptr, Rect(0, 0, 900, 600), 0);
    frame->getWindow()->show(true);
    panel = new ServiceListPanel(session, frame, true, 0);
    frame->setCenter(panel);
    frame->getWindow()->layout();
    services = serviceMirror(session);
    if (!services || !testing_transport::runUntil([&] { return services->isFresh(); }, 600)) {
      std::fprintf(stderr, "bench: the service list did not arrive\n");
      services = nullptr;
    }
    platform::pumpUntilIdle();
  }
  // No capture of the log here: this world lives to the program's end, so a capture would keep the
  // whole run's log in memory (counted as the client's heap by the memory figures) and would
  // outlast, out of order, the captures of the worlds that come and go. The log goes to standard
  // error.
  bench_support::HeadlessClient client;
  std::optional<bench_support::AppHold> app;
  std::unique_ptr<testing_transport::TestPeer> peer;
  ref_ptr<Session> session;
  ref_ptr<TopWindow> frame;
  ref_ptr<ServiceListPanel> panel;
  AMirror* services = nullptr;
};

ServiceWorld* serviceWorld = nullptr;

ServiceWorld& world() {
  if (!serviceWorld) {
    serviceWorld = new ServiceWorld;
    std::atexit([] { serviceWorld->peer.reset(); });
  }
  return *serviceWorld;
}

void LimitedServicesBesideCopyIf(benchmark::State& state) {
  ServiceWorld& w = world();
  if (!w.services || w.services->count() != serviceDevices * servicesPerDevice) {
    std::fprintf(stderr, "bench: %u services\n", w.services ? w.services->count() : 0);
    state.SkipWithError("the services did not arrive");
    return;
  }
  std::vector<Service*> all;
  for (BaseObject* o = w.services->next(nullptr); o; o = w.services->next(o))
    all.push_back(static_cast<Service*>(o));
  std::vector<Service*> chosen;
  checkedSideBySide(
      state, [] {},
      [&] {
        uint64_t shown = 0;
        for (uint32_t d = 0; d < serviceDevices; ++d) {
          w.panel->setDevice(firstDevice + d);
          // The table reloads on its next turn of the loop; here at once.
          w.panel->table()->reload();
          shown += uint64_t(w.panel->table()->displayedCount());
        }
        return shown;
      },
      [&] {
        uint64_t kept = 0;
        for (uint32_t d = 0; d < serviceDevices; ++d) {
          uint32_t device = firstDevice + d;
          chosen.clear();
          std::copy_if(all.begin(), all.end(), std::back_inserter(chosen),
                       [device](Service* s) { return s->deviceID == device; });
          kept += chosen.size();
        }
        return kept;
      },
      [](uint64_t ours, uint64_t floor) -> char const* {
        if (ours != floor)
          std::fprintf(stderr, "bench: %llu rows shown, %llu services\n", (unsigned long long)ours,
                       (unsigned long long)floor);
        return ours == floor && ours == uint64_t(serviceDevices) * servicesPerDevice ? nullptr
                                                                                     : "the services differ";
      },
      "goal: ratio <= 2 (a limited service list set to each of 1,000 devices over 50,000 services)");
}
BENCHMARK(LimitedServicesBesideCopyIf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
