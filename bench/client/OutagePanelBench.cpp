// The outage list's load: 100,000 outage rows in 40 prepared pages handed to an outages panel
// (all outages, its table shown, one paint after the last page) beside the same pages handed to a
// bare outage enumeration through its table mirror, the floor. Goal: 1.3 times the floor.
#include <benchmark/benchmark.h>

#include "bench/runtime/SideBySide.h"
#include "bench/support/HeadlessClient.h"
#include "client/views/OutagesPanel.h"
#include "common/db/DBMirror.h"
#include "common/db/DBRecordEnum.h"
#include "common/session/Session.h"
#include "gui/table/Table.h"
#include "gui/window/TopWindow.h"
#include "platform/Loop.h"
#include "runtime/ByteOrder.h"

namespace {

constexpr uint32_t outageRows = 100000;
constexpr uint32_t outagePages = 40;
static_assert((outagePages - 1) * (61440 / 24) < outageRows && outageRows <= outagePages * (61440 / 24),
              "the rows fill 39 full pages and part of the 40th");

// The floor's listener: every row kept, nothing else.
class BareOutages final : public DBRecordEnum {
 public:
  string queryText() override { return "byTime"; }
  vector<uint32_t> subscribeArgs() override { return vector<uint32_t>{0xFFFFFFFF, 0, 2147483647, 0}; }
  vector<uint32_t> fetchArgs() override { return subscribeArgs(); }

 private:
  ~BareOutages() override = default;
};

struct OutageBench {
  OutageBench() {
    session = new Session;
    // The pages a fetch would bring, newest first: full pages of 61,440 bytes, the last one
    // shorter; one in ten outages still active.
    uint32_t perPage = DBMirror::pageBytes / 24;
    for (uint32_t p = 0; p < outagePages; ++p) {
      uint32_t count = p + 1 < outagePages ? perPage : outageRows - p * perPage;
      ob::bytes rows(count * 24, 0);
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = p * perPage + i;
        uint32_t columns[6] = {1200 + n % 50,  1100 + n % 20,         1040,
                               1700000000 - n, n % 10 == 0 ? 1u : 0u, n % 3600};
        for (uint32_t c = 0; c < 6; ++c)
          storeBe32(rows.data() + i * 24 + c * 4, columns[c]);
      }
      ob::message page;
      page.set<ob::Raw>(FIELD_DB_ROWS, rows);
      page.set<ob::U32>(FIELD_DB_ROW_COUNT, count);
      pages.push_back(page);
    }
    frame = bench_support::shownFrame("outages", Point(900, 600));
  }

  bench_support::HeadlessClient client;
  ref_ptr<Session> session;
  vector<ob::message> pages;
  ref_ptr<TopWindow> frame;
};

OutageBench& bench() {
  static OutageBench* b = new OutageBench;
  return *b;
}

void OutagePanelLoad(benchmark::State& state) {
  OutageBench& b = bench();
  ref_ptr<OutagesPanel> panel;
  ref_ptr<BareOutages> bare;
  ref_ptr<DBMirror> bareMirror;
  checkedSideBySide(
      state,
      [&] {
        b.frame->setCenter(nullptr);
        panel = nullptr;
        bareMirror = nullptr;
        bare = nullptr;
        platform::pumpUntilIdle();
        panel = new OutagesPanel(b.session, b.frame, nullptr, 3, 0xFFFFFFFF);
        b.frame->setCenter(panel);
        b.frame->getWindow()->layout();
        platform::pumpUntilIdle();
        bare = new BareOutages;
        bareMirror = new DBMirror(b.session, 18, bare);
      },
      [&] {
        for (ob::message const& page : b.pages)
          panel->tableMirror()->onFetchReply(page);
        Table* t = panel->table();
        t->getWindow()->update();
        platform::pumpUntilIdle();
        return panel->outages()->count();
      },
      [&] {
        for (ob::message const& page : b.pages)
          bareMirror->onFetchReply(page);
        return bare->count();
      },
      [](uint32_t ours, uint32_t floor) -> char const* {
        return ours == floor && ours == outageRows ? nullptr : "the rows differ";
      },
      "goal: ratio <= 1.3 (100,000 outage rows in 40 pages into the panel, beside a bare outage list)");
  b.frame->setCenter(nullptr);
  panel = nullptr;
  bareMirror = nullptr;
  bare = nullptr;
  platform::pumpUntilIdle();
}
BENCHMARK(OutagePanelLoad)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
