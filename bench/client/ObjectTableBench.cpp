// An object table of 10,000 rows and 10 columns: a find that matches nothing (every cell of every
// row formatted and searched) beside formatting the same cells with the same column values and
// strstr, the floor; and a filter change (the choice, the filtered enumeration and the table's
// reload) beside std::copy_if and std::sort of the same objects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "bench/support/ContextHold.h"
#include "client/object/ObjectTable.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/ArrayEnum.h"
#include "common/object/TypeRegistry.h"
#include "gui/control/ComboBox.h"
#include "gui/layout/BorderPane.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/table/TableRow.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

constexpr int rowCount = 10000;

class BenchRow final : public BaseObject {
 public:
  uint32_t kind = 0;
  uint32_t address = 0;
  uint32_t port = 0;
  uint32_t interval = 0;
  uint32_t timeout = 0;
  string user;
  string location;
  string comment;
  string contact;
};

constexpr MapEntry benchKinds[] = {{0, "router"},       {1, "switch"}, {2, "server"},
                                   {3, "printer"},      {4, "camera"}, {5, "phone"},
                                   {6, "access point"}, {7, "other"},  {0, nullptr}};

class BenchFrame : public RefCountedAs<IWindowHandler> {
 public:
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  bool isTopLevel() const override { return true; }
  Point getPreferredSize(int, int) override { return Point{1000, 700}; }
  ref_ptr<Window> window;
};

// The frame, the rows and the table, made once for every benchmark of this file.
struct TableBench {
  TableBench() {
    platform::headless::install();
    context.emplace();
    registerObjectTypes();
    rows = new LocalEnum<BenchRow>;
    for (int i = 0; i < rowCount; ++i) {
      ref_ptr<BenchRow> r = new BenchRow;
      r->setName(string(("host-" + std::to_string(i * 7919 % rowCount)).c_str()));
      r->kind = uint32_t(i % 8);
      r->address = uint32_t(10 | (i / 250) << 16 | (i % 250) << 24);
      r->port = uint32_t(1000 + i % 5000);
      r->interval = uint32_t(i % 600);
      r->timeout = uint32_t(i % 30);
      r->user = "admin";
      r->location =
          string(("building " + std::to_string(i % 40) + ", floor " + std::to_string(i % 7)).c_str());
      r->comment = "installed by the network team";
      r->contact = "noc@example.lan";
      (void)rows->add(r);
    }
    frame = new BenchFrame;
    frame->window = createCanvasWindow(nullptr, frame, WS_POPUP | WS_VISIBLE, 0, false, true);
    frame->window->setRect(nullptr, Rect(0, 0, 1000, 700), 0);
    table = new ObjectTable(frame->window, nullptr, rows, "Hosts");
    auto name = [](BaseObject* o) -> void* { return BaseObject::nameMember(o); };
    table->addColumn(createTextColumn(name), "Name", 100, true, false);
    table->addColumn(createMapEntryColumn(memberAccess<&BenchRow::kind>(), benchKinds), "Kind", 80, true,
                     false);
    table->addColumn(createIpAddressColumn(memberAccess<&BenchRow::address>()), "Address", 90, true, false);
    table->addColumn(createIntegerColumn(memberAccess<&BenchRow::port>(), 10), "Port", 50, true, false);
    table->addColumn(createIntegerColumn(memberAccess<&BenchRow::interval>(), 10), "Interval", 50, true,
                     false);
    table->addColumn(createIntegerColumn(memberAccess<&BenchRow::timeout>(), 10), "Timeout", 50, true, false);
    table->addColumn(createTextColumn(memberAccess<&BenchRow::user>()), "User", 60, true, false);
    table->addColumn(createTextColumn(memberAccess<&BenchRow::location>()), "Location", 120, true, false);
    table->addColumn(createTextColumn(memberAccess<&BenchRow::comment>()), "Comment", 160, true, false);
    table->addColumn(createTextColumn(memberAccess<&BenchRow::contact>()), "Contact", 120, true, false);
    table->addFilter("Kind", memberAccess<&BenchRow::kind>(), getMapEntryEnum(benchKinds), false);
    table->pane()->getWindow()->setRect(nullptr, Rect(0, 0, 1000, 700), 0);
    table->table()->reload();
    platform::pumpUntilIdle();
  }

  std::optional<bench_support::BaseHold> context;
  ref_ptr<LocalEnum<BenchRow>> rows;
  ref_ptr<BenchFrame> frame;
  ref_ptr<ObjectTable> table;
};

TableBench& bench() {
  static TableBench* b = new TableBench;
  return *b;
}

void BM_FindWithoutMatch(benchmark::State& state) {
  TableBench& b = bench();
  b.table->filterBox(0)->setSelectedId(BaseObject::noId);
  b.table->applyFilters();
  b.table->table()->reload();
  ref_ptr<FindSettings> settings = new FindSettings;
  settings->what = "no such text";
  for (auto _ : state) {
    FindEvent request(settings);
    b.table->findNext(&request);
    if (settings->status != FindSettings::statusNotFound) {
      state.SkipWithError("found something");
      break;
    }
  }
}
BENCHMARK(BM_FindWithoutMatch)->Unit(benchmark::kMillisecond);

// The floor: every cell's text from its column value, searched with strstr, the rows taken in
// the order the table shows them (as a find must: in id order the objects lie in memory in the
// order they were made, and the walk costs a third of one in display order).
void BM_FormatCellsAndStrstr(benchmark::State& state) {
  TableBench& b = bench();
  b.table->filterBox(0)->setSelectedId(BaseObject::noId);
  b.table->applyFilters();
  b.table->table()->reload();
  std::vector<IColumnValue*> values;
  for (BaseObject* c = b.table->columns()->next(nullptr); c; c = b.table->columns()->next(c))
    values.push_back(static_cast<ObjectTableColumn*>(c)->value.get());
  std::vector<BaseObject*> shown;
  for (int i = 0; i < b.table->table()->displayedCount(); ++i)
    shown.push_back(b.table->table()->displayedAt(i)->object);
  for (auto _ : state) {
    int found = 0;
    for (BaseObject* row : shown) {
      for (IColumnValue* v : values) {
        string text = v->text(row);
        if (strstr(text.c_str(), "no such text"))
          ++found;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FormatCellsAndStrstr)->Unit(benchmark::kMillisecond);

void BM_FilterChange(benchmark::State& state) {
  TableBench& b = bench();
  uint32_t kind = 0;
  for (auto _ : state) {
    b.table->filterBox(0)->setSelectedId(kind);
    b.table->applyFilters();
    b.table->table()->reload();
    kind = (kind + 1) % 8;
  }
  state.counters["rows"] = b.table->table()->displayedCount();
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond);

// The floor: the same objects chosen by kind and sorted by name.
void BM_CopyIfAndSort(benchmark::State& state) {
  TableBench& b = bench();
  std::vector<BenchRow*> all;
  for (BaseObject* row = b.rows->next(nullptr); row; row = b.rows->next(row))
    all.push_back(static_cast<BenchRow*>(row));
  uint32_t kind = 0;
  std::vector<BenchRow*> chosen;
  for (auto _ : state) {
    chosen.clear();
    std::copy_if(all.begin(), all.end(), std::back_inserter(chosen),
                 [kind](BenchRow* r) { return r->kind == kind; });
    std::sort(chosen.begin(), chosen.end(), [](BenchRow* x, BenchRow* y) { return x->name() < y->name(); });
    benchmark::DoNotOptimize(chosen.data());
    kind = (kind + 1) % 8;
  }
}
BENCHMARK(BM_CopyIfAndSort)->Unit(benchmark::kMillisecond);

}  // namespace
