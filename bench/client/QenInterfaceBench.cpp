// The live refresh of a shown router-system interface list: 5,000 interfaces whose every counter
// changed, one prepared get-all reply handed to the list's mirror with the list's repaint, beside
// the same reply handed to a bare interface mirror (the floor). Goal: 1.2 times the floor.
#include <benchmark/benchmark.h>

#include "bench/runtime/SideBySide.h"
#include "bench/support/HeadlessClient.h"
#include "client/router/QenLists.h"
#include "client/router/QenRows.h"
#include "common/mirror/Mirror.h"
#include "common/session/Session.h"
#include "gui/table/Table.h"
#include "gui/window/TopWindow.h"
#include "message/Ids.h"
#include "platform/Loop.h"

namespace {

constexpr uint32_t interfaceRows = 5000;
constexpr uint32_t benchDevice = 1100;

struct QenBench {
  QenBench() {
    session = new Session;
    // Two rounds of counters, so that each refresh changes every one of them.
    for (uint32_t round = 0; round < 3; ++round) {
      vector<ob::bytes> objs;
      for (uint32_t i = 0; i < interfaceRows; ++i) {
        ref_ptr<QenInterfaceRow> row = new QenInterfaceRow;
        row->setId(i + 1);
        row->setName(string(("ether" + std::to_string(i + 1)).c_str()));
        row->deviceID = benchDevice;
        row->type = 1;
        row->mtu = 1500;
        uint32_t k = round * 7919 + i;
        row->answRxB = 1000 + k * 3;
        row->answTxB = 2000 + k * 5;
        row->answRxP = 10 + k;
        row->answTxP = 20 + k;
        row->inOctets = k * 11;
        row->outOctets = k * 13;
        ob::message m;
        row->writeFields(m, 7);
        objs.push_back(m.flatten());
      }
      ob::message reply;
      reply.set<ob::MessageArray>(ob::STD_OBJS, objs);
      reply.set<ob::U32>(ob::STD_GETALLID, BaseObject::noId);
      replies.push_back(reply);
    }
    frame = bench_support::shownFrame("interfaces", Point(900, 600));
  }

  bench_support::HeadlessClient client;
  ref_ptr<Session> session;
  vector<ob::message> replies;
  ref_ptr<TopWindow> frame;
};

QenBench& bench() {
  static QenBench* b = new QenBench;
  return *b;
}

void QenInterfaceRefresh(benchmark::State& state) {
  QenBench& b = bench();
  ref_ptr<QenInterfaceList> list = new QenInterfaceList(b.frame, b.session, benchDevice);
  b.frame->setCenter(list);
  b.frame->getWindow()->layout();
  ref_ptr<Mirror<QenInterfaceRow>> bare = new Mirror<QenInterfaceRow>;
  // Both read the first round untimed: the refresh finds every row there.
  list->collection()->onGetall(b.replies[0]);
  bare->onGetall(b.replies[0]);
  platform::pumpUntilIdle();
  uint32_t round = 0;
  checkedSideBySide(
      state, [&] { round = round % 2 + 1; },
      [&] {
        list->collection()->onGetall(b.replies[round]);
        list->table()->getWindow()->update();
        platform::pumpUntilIdle();
        return list->collection()->count();
      },
      [&] {
        bare->onGetall(b.replies[round]);
        return bare->count();
      },
      [](uint32_t ours, uint32_t floor) -> char const* {
        return ours == floor && ours == interfaceRows ? nullptr : "the rows differ";
      },
      "goal: ratio <= 1.2 (a refresh of 5,000 shown interfaces, every counter changed, beside a bare "
      "mirror)");
  b.frame->setCenter(nullptr);
  list = nullptr;
  bare = nullptr;
  platform::pumpUntilIdle();
}
BENCHMARK(QenInterfaceRefresh)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
