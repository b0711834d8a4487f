// Outage table speed: 1,000 change notices into a table of 10,000 rows, each notice naming its
// row by the first and fourth columns. Goal: under 50 ms for the 1,000 notices (the rows are
// found through an index, not by a walk over the table).
#include <benchmark/benchmark.h>

#include "common/db/DBRecordEnum.h"
#include "runtime/ByteOrder.h"

namespace {

constexpr uint32_t ROWS = 10000;
constexpr uint32_t NOTICES = 1000;

class Table final : public DBRecordEnum {
 public:
  string queryText() override { return string("outages"); }
  vector<uint32_t> subscribeArgs() override { return vector<uint32_t>(); }
  vector<uint32_t> fetchArgs() override { return vector<uint32_t>{count()}; }
};

ob::bytes row(uint32_t object, uint32_t probe, uint32_t end) {
  ob::bytes out(OUTAGE_ROW_SIZE, 0);
  storeBe32(out.data(), object);
  storeBe32(out.data() + 4, 1);
  storeBe32(out.data() + 8, 1700000000);
  storeBe32(out.data() + 12, probe);
  storeBe32(out.data() + 16, end);
  return out;
}

void BM_OutageChangeNotices(benchmark::State& state) {
  ob::bytes all;
  for (uint32_t i = 0; i < ROWS; ++i) {
    ob::bytes r = row(1000 + i % 500, i / 500, 0);
    all.insert(all.end(), r.begin(), r.end());
  }
  vector<ob::bytes> notices;
  for (uint32_t i = 0; i < NOTICES; ++i) {
    uint32_t target = (i * 7919) % ROWS;
    notices.push_back(row(1000 + target % 500, target / 500, 1700000300 + i));
  }
  ref_ptr<Table> table = new Table;
  table->onRowsFetched(all);
  for (auto _ : state) {
    for (ob::bytes const& n : notices)
      table->onRowsChanged(n);
  }
  state.counters["notices_per_iteration"] = NOTICES;
  state.counters["rows"] = table->count();
}
BENCHMARK(BM_OutageChangeNotices)->Unit(benchmark::kMillisecond);

}  // namespace
