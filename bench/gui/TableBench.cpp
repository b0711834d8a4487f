// The table over 10,000 rows beside the plain C++ equivalents, in one run: a re-sort by the text
// column beside std::sort of the same objects with the same convertor compare (goal: at most 1.5
// times), a full repaint of the visible rows of a 1600x1000 table of ten columns beside bare
// DrawTextW of the same cell texts (goal: at most 1.5 times, one text measurement per cell),
// 1,000 changeRow beside 1,000 std::set erase/insert with the same compare (goal: at most 2
// times, and one paint for the burst), and a strict-order reload beside a keyed one (goal: at
// most 2 times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "base/CallbackList.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/ContextHold.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/IEnum.h"
#include "common/object/TextConvertors.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "runtime/UtfCodec.h"

namespace {

constexpr uint32_t rowCount = 10000;

class BenchRow final : public BaseObject {
 public:
  BenchRow(uint32_t id, std::string const& name, uint32_t count)
      : BaseObject(id, string(name.c_str())), count(count) {}
  uint32_t count;
};

void* benchName(BaseObject* o) {
  return BaseObject::nameMember(o);
}

// Entries in id order that never change by themselves.
class BenchRows final : public IEnum {
 public:
  BenchRows() {
    for (uint32_t i = 0; i < rowCount; ++i) {
      // Names in an order unrelated to the ids.
      uint32_t key = (i * 7919u) % rowCount;
      rows_.push_back(new BenchRow(i + 1, "device-" + std::to_string(100000 + key), i % 101));
    }
  }
  BaseObject* find(uint32_t id) override {
    return id >= 1 && id <= rows_.size() ? rows_[id - 1].get() : nullptr;
  }
  BaseObject* next(BaseObject* entry) override {
    uint32_t index = entry ? entry->getId() : 0;
    return index < rows_.size() ? rows_[index].get() : nullptr;
  }
  IBase* subscribe(EnumCallback callback) override { return callbacks_.connect(callback); }
  std::vector<ref_ptr<BenchRow>> rows_;

 private:
  Callbacks<void(unsigned, BaseObject*)> callbacks_;
};

class Host : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int) override { return Point{}; }
};

struct Scene {
  // Two columns, "Name" and "Count", or with `wide` the ten columns of 160 pixels that fill the
  // window, as an object list does (five of each kind).
  explicit Scene(bool wide = false) {
    platform::headless::install();
    host = new Host;
    top = createCanvasWindow(nullptr, host, WS_POPUP | WS_VISIBLE, 0, false, false);
    top->setRect(nullptr, Rect(0, 0, 1600, 1000), 0);
    table = createTable(top);
    table->getWindow()->setRect(nullptr, Rect(0, 0, 1600, 1000), 0);
    for (int i = 0; i < (wide ? 5 : 1); ++i) {
      table->addColumn(createTextColumn(&benchName), "Name", wide ? 160 : 200, true);
      table->addColumn(createIntegerColumn(memberAccess<&BenchRow::count>(), 10), "Count", wide ? 160 : 80,
                       true);
    }
    rows = new BenchRows;
    table->setObjects(rows);
    table->reload();
    platform::pumpUntilIdle();
  }
  ~Scene() {
    table->getWindow()->destroy();
    top->destroy();
    platform::pumpUntilIdle();
  }
  bench_support::BaseHold context;
  ref_ptr<Host> host;
  ref_ptr<Window> top;
  ref_ptr<Table> table;
  ref_ptr<BenchRows> rows;
};

void ResortByTextBesideStdSort(benchmark::State& state) {
  Scene scene;
  ref_ptr<IConvertor> names = newTextConvertor(0, 0xFFFFFFFF);
  std::vector<BaseObject*> objects;
  for (auto& row : scene.rows->rows_)
    objects.push_back(row.get());
  // Each side flips its own direction on every round, so that both always re-sort the order the
  // other direction left (sharing one flag let the side that ran second in a round sort an
  // already sorted list every other round).
  // Both start from the ascending order the table was loaded in.
  std::sort(objects.begin(), objects.end(),
            [&](BaseObject* a, BaseObject* b) { return names->compare(benchName(a), benchName(b)); });
  bool tableAscending = true;
  bool stdAscending = true;
  sideBySide(
      state,
      [&] {
        tableAscending = !tableAscending;
        scene.table->setSortOrder(vector<uint32_t>{0, tableAscending ? 1u : 0u});
      },
      [&] {
        stdAscending = !stdAscending;
        bool ascending = stdAscending;
        std::sort(objects.begin(), objects.end(), [&](BaseObject* a, BaseObject* b) {
          bool less = ascending ? names->compare(benchName(a), benchName(b))
                                : names->compare(benchName(b), benchName(a));
          return less || (!less &&
                          !(ascending ? names->compare(benchName(b), benchName(a))
                                      : names->compare(benchName(a), benchName(b))) &&
                          a->getId() < b->getId());
        });
      });
  state.SetLabel("goal: ratio <= 1.5");
}
BENCHMARK(ResortByTextBesideStdSort)->UseManualTime();

void RepaintBesideDrawText(benchmark::State& state) {
  // A table as wide as its window: with two narrow columns in a 1600-pixel window the copy of the
  // back buffer and the row grounds, which no bare DrawTextW has, outweighed the cells.
  Scene scene(true);
  Window* window = scene.table->getWindow();
  int visible = scene.table->visibleRows();
  // The same cell texts, converted once.
  struct Cell {
    std::u16string text;
    RECT box;
  };
  std::vector<Cell> cells;
  for (int i = 0; i < visible; ++i) {
    TableRow* row = scene.table->displayedAt(i);
    int x = 0;
    for (int c = 1; c < scene.table->columns()->size(); ++c) {
      TableColumn* column = scene.table->columns()->at(c);
      string text = column->value()->text(row->object);
      std::u16string units(utf::utf8ToUtf16Units(text.c_str(), text.size(), nullptr), u'\0');
      utf::utf8ToUtf16Units(text.c_str(), text.size(), units.data());
      cells.push_back(Cell{units, RECT{x + 2, 17 + i * 15, x + column->width() - 5, 32 + i * 15}});
      x += column->width();
    }
  }
  ref_ptr<DC> screen = createWindowDC(window);
  screen->selectFont(getDefaultFont());
  sideBySide(
      state,
      [&] {
        window->invalidate(false);
        window->update();
      },
      [&] {
        for (Cell& cell : cells)
          DrawTextW(screen->getHandle(), reinterpret_cast<LPCWSTR>(cell.text.data()), int(cell.text.size()),
                    &cell.box, DT_LEFT | DT_SINGLELINE);
      });
  state.counters["cells"] = benchmark::Counter(double(cells.size()));
  state.SetLabel("goal: ratio <= 1.5");
}
BENCHMARK(RepaintBesideDrawText)->UseManualTime();

void ChangeRowsBesideSetEraseInsert(benchmark::State& state) {
  Scene scene;
  ref_ptr<IConvertor> names = newTextConvertor(0, 0xFFFFFFFF);
  auto less = [&](BaseObject* a, BaseObject* b) {
    if (names->compare(benchName(a), benchName(b)))
      return true;
    if (names->compare(benchName(b), benchName(a)))
      return false;
    return a->getId() < b->getId();
  };
  // The reference keeps copies of the names so that it reorders the same way the table does.
  std::vector<ref_ptr<BenchRow>> shadow;
  for (auto& row : scene.rows->rows_)
    shadow.push_back(new BenchRow(row->getId(), std::string(row->name().c_str()), row->count));
  std::set<BaseObject*, decltype(less)> set(less);
  for (auto& row : shadow)
    set.insert(row.get());
  // Each side counts its own rounds: with one counter, stepped by one side, the table's burst
  // repeated the previous one's names every other round and moved nothing.
  uint32_t tableRound = 0;
  uint32_t stdRound = 0;
  long paints = 0;
  sideBySide(
      state,
      [&] {
        for (uint32_t i = 0; i < 1000; ++i) {
          BenchRow* row = scene.rows->rows_[(i * 13 + tableRound * 1000) % rowCount].get();
          row->setName(string(("moved-" + std::to_string((i * 7 + tableRound) % 9973)).c_str()));
          scene.table->changeRow(row->getId());
        }
        // One paint takes in the whole burst.
        if (GetUpdateRect(scene.table->getWindow()->getHandle(), nullptr, FALSE))
          ++paints;
        scene.table->getWindow()->update();
        ++tableRound;
      },
      [&] {
        for (uint32_t i = 0; i < 1000; ++i) {
          BenchRow* row = shadow[(i * 13 + stdRound * 1000) % rowCount].get();
          set.erase(row);
          row->setName(string(("moved-" + std::to_string((i * 7 + stdRound) % 9973)).c_str()));
          set.insert(row);
        }
        ++stdRound;
      });
  state.counters["paints_per_burst"] =
      benchmark::Counter(state.iterations() ? double(paints) / state.iterations() : 0);
  state.SetLabel("goal: ratio <= 2, one paint per burst");
}
BENCHMARK(ChangeRowsBesideSetEraseInsert)->UseManualTime();

void StrictReloadBesideKeyedReload(benchmark::State& state) {
  Scene strict;
  Scene keyed;
  strict.table->setStrictOrder(true);
  sideBySide(
      state,
      [&] {
        strict.table->markForReload();
        strict.table->reload();
      },
      [&] {
        keyed.table->markForReload();
        keyed.table->reload();
      });
  state.SetLabel("goal: ratio <= 2");
}
BENCHMARK(StrictReloadBesideKeyedReload)->UseManualTime();

}  // namespace
