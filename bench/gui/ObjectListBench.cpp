// The counting enumeration and the CSV export beside their plain equivalents, in one run each:
// a SortedEnum recompute over 10,000 devices and 200 types beside counting the same type ids in
// a std::unordered_map (goal: at most 2 times), and a CSV export of 50,000 rows of 10 columns
// beside fwrite of the same texts to a synced file (goal: at most 1.5 times, with the memory held
// during the export bounded by one row: its peak of live blocks does not grow with the rows).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefPtr.h"
#include "bench/runtime/SideBySide.h"
#include "client/CsvWriter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/types/Device.h"
#include "gui/enum/SortedEnum.h"
#include "runtime/Alloc.h"
#include "runtime/tests/TempDir.h"

namespace {

// Two timed comparisons, in both of which the two sides answer a number that is checked for
// equality. In the first, a reset fired on the device list asks for a full recount, and the counts
// are then read back by walking the type list. In the second, Rows hands out objects whose ids
// double as row numbers, and the column getters turn such an id into an index into one flat table
// of texts. The getters reach that table through a static pointer, which has to be set before an
// export starts.
constexpr uint32_t objectCount = 10000;
constexpr uint32_t entryCount = 200;

void SortedEnumRecomputeBesideUnorderedMap(benchmark::State& state) {
  registerObjectTypes();
  ref_ptr<LocalEnum<DeviceType>> types = new LocalEnum<DeviceType>;
  for (uint32_t i = 0; i < entryCount; ++i) {
    ref_ptr<DeviceType> t = new DeviceType;
    t->setId(5000 + i * 3);
    (void)types->add(t.get());
  }
  ref_ptr<LocalEnum<Device>> devices = new LocalEnum<Device>;
  for (uint32_t i = 0; i < objectCount; ++i) {
    ref_ptr<Device> d = new Device;
    // The multiplier scatters the types over 210 steps, of which 200 are listed. Device 10 gets
    // 79190 % 210 = 20 and so type 5060; device 7 gets 203 and so type 5609, past the last listed
    // id, 5597.
    d->setId(100000 + i);
    // Some devices refer to no listed type.
    d->typeID = 5000 + ((i * 7919u) % (entryCount + 10)) * 3;
    (void)devices->add(d.get());
  }
  ref_ptr<SortedEnum> counted =
      createSortedEnum(nullptr, memberAccess<&DeviceFields::typeID>(), types.get(), false);
  counted->setSource(devices.get());
  std::unordered_map<uint32_t, uint32_t> counts;
  // Both answer a checksum of the listed types' counts.
  checkedSideBySide(
      state, [] {},
      [&] {
        // The devices themselves do not change, so every round counts the same entries. Reading
        // all the counts inside the timed part takes in the recount even if it is put off until
        // the first read.
        devices->fire(enum_change::reset, nullptr);
        uint64_t sum = 0;
        for (BaseObject* t = types->next(nullptr); t; t = types->next(t))
          sum += uint64_t(counted->countOf(t->getId())) * t->getId();
        return sum;
      },
      [&] {
        // Without this the counts would add up from round to round, and the checksums would differ
        // from the second round on.
        counts.clear();
        for (BaseObject* o = devices->next(nullptr); o; o = devices->next(o))
          ++counts[static_cast<Device*>(o)->typeID];
        uint64_t sum = 0;
        for (BaseObject* t = types->next(nullptr); t; t = types->next(t)) {
          // A lookup with find takes a type without devices as zero and adds no entry, as
          // operator[] would. Unlisted types are in the map too but never enter the sum.
          auto found = counts.find(t->getId());
          sum += uint64_t(found == counts.end() ? 0 : found->second) * t->getId();
        }
        return sum;
      },
      [](uint64_t a, uint64_t b) -> char const* { return a == b ? nullptr : "the counts differ"; },
      "goal: ratio <= 2 (10,000 objects, 200 entries)");
}
BENCHMARK(SortedEnumRecomputeBesideUnorderedMap)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr uint32_t rowCount = 50000;
constexpr uint32_t columnCount = 10;

// Rows by id in a vector, so that the enumeration costs next to nothing.
class Rows final : public IEnum {
 public:
  // Ids start at 0 and equal the index in rows_; find, next and the column getters all depend on
  // that.
  explicit Rows(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
      rows_.push_back(new BaseObject(i, string()));
  }
  BaseObject* find(uint32_t id) override { return id < rows_.size() ? rows_[id].get() : nullptr; }
  // A null entry starts the walk at id 0. After the last object, id 49999, the index 50000 is out
  // of range and null ends it.
  BaseObject* next(BaseObject* entry) override {
    uint32_t id = entry ? entry->getId() + 1 : 0;
    return id < rows_.size() ? rows_[id].get() : nullptr;
  }
  IBase* subscribe(EnumCallback) override { return nullptr; }

 private:
  std::vector<ref_ptr<BaseObject>> rows_;
};

// The texts of the cells: names, numbers and now and then a comma or a quote to escape.
std::vector<std::string> cellTexts() {
  std::vector<std::string> texts;
  // Cells lie row by row: index i is row i / 10, column i % 10, the layout the getters compute
  // back as id * columnCount + column.
  for (uint32_t i = 0; i < rowCount * columnCount; ++i) {
    uint32_t col = i % columnCount;
    // The product in the last branch wraps at 32 bits before the remainder is taken: i = 2 gives
    // 1013904226 and so "4226". The texts are therefore the same in every run.
    std::string t = col == 0   ? "device-" + std::to_string(i / columnCount)
                    : col == 1 ? "10.0." + std::to_string(i % 250) + "." + std::to_string(i % 199)
                               : std::to_string(i * 2654435761u % 100000);
    // 97 shares no factor with the 10 columns, so the texts to escape move through all of them: i
    // = 97 falls in column 7, i = 970 in column 0.
    if (i % 97 == 0)
      t += ", site \"north\"";
    texts.push_back(t);
  }
  return texts;
}

void CsvExportBesideFwrite(benchmark::State& state) {
  std::vector<std::string> texts = cellTexts();
  // Converted before the timing starts, so that a getter only hands out a ready string.
  std::vector<string> cells(texts.size());
  for (size_t i = 0; i < texts.size(); ++i)
    cells[i] = string(texts[i].c_str());
  ref_ptr<Rows> rows = new Rows(rowCount);
  TempDir folder("csv-bench");
  if (folder.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string ours = folder.file("ours.csv");
  std::string plain = folder.file("plain.csv");
  // The column lambdas capture nothing and can use only statics. The pointer is set anew on each
  // call, because cells is a local of that call.
  static std::vector<string> const* table = nullptr;
  table = &cells;
  static int64_t peakLive = 0;
  static AllocProbe* probe = nullptr;
  bool allOk = true;
  checkedSideBySide(
      state, [] {},
      [&] {
        // The probe lives for one round, and the static pointer to it is valid only that long. The
        // peak starts again from zero with it.
        AllocProbe during;
        probe = &during;
        peakLive = 0;
        bool ok = false;
        {
          // No call in this block starts the export explicitly; the end of the block drops the
          // reference to the writer before ok is read.
          ref_ptr<CsvWriter> writer = createCsvWriter(string(ours.c_str()), rows.get());
          writer->setFormulaGuard(false);
          writer->setDoneCallback([&ok](CsvResult const& r) { ok = r.ok; });
          writer->addColumn([](BaseObject* o) { return (*table)[o->getId() * columnCount + 0]; }, "c0");
          writer->addColumn([](BaseObject* o) { return (*table)[o->getId() * columnCount + 1]; }, "c1");
          writer->addColumn([](BaseObject* o) { return (*table)[o->getId() * columnCount + 2]; }, "c2");
          writer->addColumn([](BaseObject* o) { return (*table)[o->getId() * columnCount + 3]; }, "c3");
          writer->addColumn([](BaseObject* o) { return (*table)[o->getId() * columnCount + 4]; }, "c4");
          writer->addColumn([](BaseObject* o) { return (*table)[o->getId() * columnCount + 5]; }, "c5");
          writer->addColumn([](BaseObject* o) { return (*table)[o->getId() * columnCount + 6]; }, "c6");
          writer->addColumn([](BaseObject* o) { return (*table)[o->getId() * columnCount + 7]; }, "c7");
          writer->addColumn([](BaseObject* o) { return (*table)[o->getId() * columnCount + 8]; }, "c8");
          writer->addColumn(
              [](BaseObject* o) {
                // Sampled once a row, in the last column's getter, so the peak is the highest of
                // these samples and not of every single allocation.
                peakLive = std::max(peakLive, probe->live());
                return (*table)[o->getId() * columnCount + 9];
              },
              "c9");
        }
        allOk = allOk && ok;
        return uint64_t(ok ? rowCount : 0);
      },
      [&] {
        FILE* f = std::fopen(plain.c_str(), "wb");
        if (!f)
          return uint64_t(0);
        std::fwrite("c0,c1,c2,c3,c4,c5,c6,c7,c8,c9\r\n", 1, 32, f);
        for (uint32_t r = 0; r < rowCount; ++r) {
          for (uint32_t c = 0; c < columnCount; ++c) {
            std::string const& t = texts[r * columnCount + c];
            if (c)
              std::fputc(',', f);
            std::fwrite(t.data(), 1, t.size(), f);
          }
          std::fwrite("\r\n", 1, 2, f);
        }
        // The order matters: fflush hands the buffered rest to the system, fsync can then put it
        // on the disk, and the descriptor is gone after fclose.
        std::fflush(f);
        fsync(fileno(f));
        std::fclose(f);
        return uint64_t(rowCount);
      },
      [](uint64_t a, uint64_t b) -> char const* { return a == b ? nullptr : "the export failed"; },
      "goal: ratio <= 1.5 (50,000 x 10, both synced), peak live blocks bounded by one row");
  state.counters["peak_live_blocks"] = double(peakLive);
}
// The fixed count keeps the library from repeating the slow synced writes until its usual minimum
// time is reached.
BENCHMARK(CsvExportBesideFwrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
