// A walk of 10,000 bindings gathered by the result walker (list rows, tree rows along the MIB,
// batches of twenty) against the test server's walk service, beside 10,000 bare get-next round
// trips over the same session and server (the floor): the walk's own cost is what it adds to the
// round trips. The server is the Python test server on loopback, the one peer that answers the
// walk service.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "bench/runtime/SideBySide.h"
#include "bench/support/ContextHold.h"
#include "bench/support/PlainLogin.h"
#include "client/snmpwalk/SnmpResultWalker.h"
#include "client/snmpwalk/SnmpWalkType.h"
#include "common/object/TypeRegistry.h"
#include "message/ReplyStatus.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TestPeer.h"
#include "runtime/tests/TempDir.h"

namespace {

constexpr uint32_t bindingCount = 10000;
// 192.0.2.9 in network byte order.
constexpr uint32_t agentAddress = 192u | 0u << 8 | 2u << 16 | 9u << 24;

// The sample store with the agent's walk file: the walk is too long for one control request.
std::string writeStore(std::string const& dir) {
  if (dir.empty())
    return std::string();
  std::string walk = dir + "/walk.txt";
  std::ofstream(walk) << [] {
    std::string text;
    for (uint32_t i = 1; i <= bindingCount; ++i)
      text += ".1.3.6.1.4.1.99999.1." + std::to_string(i) + ".0 = INTEGER: " + std::to_string(i) + "\n";
    return text;
  }();
  std::ifstream in(std::string(ZORV_SOURCE_DIR) + "/tools/testpeer/data/sample-network.json");
  std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t open = sample.find('{');
  if (open == std::string::npos)
    return std::string();
  sample.insert(open + 1,
                "\"snmp\": {\"192.0.2.9\": {\"community\": \"public\", \"walk\": \"" + walk + "\"}}, ");
  std::string store = dir + "/store.json";
  std::ofstream(store) << sample;
  return store;
}

void SnmpWalkBesideRoundTrips(benchmark::State& state) {
  registerObjectTypes();
  // Removed when the benchmark ends, whichever way (after the server below).
  TempDir folder("snmpwalk-bench");
  std::string store = writeStore(folder.path());
  // The program's shared contexts: a test fixture's own base context would take the place of the
  // one other benchmarks' worlds still hold, and leave none behind when it goes.
  bench_support::BaseHold context;
  std::optional<testing_transport::TestPeer> peer;
  peer.emplace(std::vector<std::string>{"--password", "secret", "--store", store}, 600);
  if (!peer->ready()) {
    state.SkipWithError("the test server did not start");
    return;
  }
  ref_ptr<Session> session = new Session;
  if (!bench_support::connectPlain(session, peer->port())) {
    state.SkipWithError("no session");
    return;
  }
  uint32_t walked = 0;
  uint32_t trips = 0;
  sideBySide(
      state,
      [&] {
        ref_ptr<SnmpResultWalker> walker = new SnmpResultWalker(session);
        walker->walkType = snmpWalkAll;
        walker->address = agentAddress;
        walker->params.set<ob::String>(5, "public");
        walker->start();
        [[maybe_unused]] bool ended = testing_transport::runUntil([&] { return !walker->walking(); }, 600);
        walked = walker->listRows()->count();
      },
      [&] {
        // The same requests the walker sends, each sent when the last is answered.
        trips = 0;
        vector<uint32_t> oid{0, 0};
        ref_ptr<IBase> pending;
        function<void()> next = [&] {
          ob::message request;
          request.set<ob::String>(5, "public");
          request.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{SNMP_WALK_SERVICE});
          request.set<ob::U32>(ob::SYS_CMD, SNMP_WALK_COMMAND);
          request.set<ob::U32>(SNMP_WALK_FIELD_ADDRESS, agentAddress);
          ob::message binding;
          binding.set<ob::U32Array>(SNMP_BINDING_OID, oid);
          request.set<ob::MessageArray>(SNMP_WALK_FIELD_BINDINGS, vector<ob::bytes>{binding.flatten()});
          request.set<ob::Bool>(SNMP_WALK_FIELD_NEXT, true);
          pending = session->request(request, [&](ob::message const& reply) {
            ++trips;
            vector<ob::bytes> bindings;
            if (reply.tryGet<ob::MessageArray>(SNMP_WALK_FIELD_BINDINGS, bindings) && !bindings.empty())
              oid = ob::message(bindings[0]).get<ob::U32Array>(SNMP_BINDING_OID, vector<uint32_t>());
            if (trips < bindingCount)
              next();
          });
        };
        next();
        [[maybe_unused]] bool ended = testing_transport::runUntil([&] { return trips >= bindingCount; }, 600);
        pending = nullptr;
      });
  state.counters["bindings"] = benchmark::Counter(walked);
  if (walked != bindingCount || trips != bindingCount)
    state.SkipWithError("the walk or the round trips did not complete");
  state.SetLabel("goal: ratio <= 1.2 (10,000 bindings)");
  session->disconnect();
  peer.reset();
}
BENCHMARK(SnmpWalkBesideRoundTrips)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
