// The combo box following a large enumeration beside the platform's COMBOBOX filled directly,
// in one run: a reset of 10,000 device names with auto width beside 10,000 CB_ADDSTRING calls
// (goal: at most 1.5 times; for comparison, the same reset after one entry was renamed unseen,
// and with names the box has not shown),
// and 1,000 renames and additions followed one by one beside the same rows replaced directly
// (goal: a change costs a search and one row, not a refill).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/CallbackList.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Utf.h"
#include "bench/runtime/SideBySide.h"
#include "common/object/IEnum.h"
#include "gui/control/ComboBox.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/WinControls.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace {

// Entries by id in a vector: the enumeration costs next to nothing, so the combo's own work is
// what is measured.
class Devices final : public IEnum {
 public:
  Devices() { listeners_.create(); }
  BaseObject* find(uint32_t id) override { return id < entries_.size() ? entries_[id].get() : nullptr; }
  BaseObject* next(BaseObject* entry) override {
    for (uint32_t id = entry ? entry->getId() + 1 : 0; id < entries_.size(); ++id)
      if (entries_[id])
        return entries_[id].get();
    return nullptr;
  }
  IBase* subscribe(EnumCallback callback) override { return listeners_.connect(callback); }
  void put(uint32_t id, std::string const& name, bool quiet = false) {
    if (id >= entries_.size())
      entries_.resize(id + 1);
    bool known = entries_[id] != nullptr;
    if (known)
      entries_[id]->setName(name.c_str());
    else
      entries_[id] = new BaseObject(id, name.c_str());
    if (!quiet)
      listeners_.fire(known ? enum_change::changed : enum_change::added, entries_[id].get());
  }

 private:
  std::vector<ref_ptr<BaseObject>> entries_;
  Callbacks<void(unsigned, BaseObject*)> listeners_;
};

// The same ids under one of two sets of names, switched between refills: every refill then
// brings names the box has not shown before, as a first fill does.
class TwoNameSets final : public IEnum {
 public:
  TwoNameSets(std::vector<std::string> const& first, std::vector<std::string> const& second) {
    for (uint32_t i = 0; i < first.size(); ++i) {
      sets_[0].push_back(new BaseObject(i + 1, first[i].c_str()));
      sets_[1].push_back(new BaseObject(i + 1, second[i].c_str()));
    }
  }
  BaseObject* find(uint32_t id) override {
    auto& set = sets_[current];
    return id >= 1 && id <= set.size() ? set[id - 1].get() : nullptr;
  }
  BaseObject* next(BaseObject* entry) override {
    uint32_t index = entry ? entry->getId() : 0;
    return index < sets_[current].size() ? sets_[current][index].get() : nullptr;
  }
  IBase* subscribe(EnumCallback callback) override { return listeners_.connect(callback); }
  int current = 0;

 private:
  std::vector<ref_ptr<BaseObject>> sets_[2];
  Callbacks<void(unsigned, BaseObject*)> listeners_;
};

std::string deviceName(uint32_t i, int round) {
  return "router-" + std::to_string((i * 7919u) % 10007u) + "-site-" + std::to_string(i % 37) +
         (round ? "-r" + std::to_string(round) : "");
}

class Host : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int) override { return Point{}; }
};

constexpr uint32_t deviceCount = 10000;

// The headless display with the test fonts, a top window for the toolkit's box and, beside it, the
// platform's own drop-down list: what every comparison here starts from.
struct ComboBench {
  explicit ComboBench(benchmark::State& state) {
    platform::headless::install();
    std::string error;
    if (!platform::pinTestFonts(&error))
      state.SkipWithError(error.c_str());
    top = createCanvasWindow(nullptr, host, WS_POPUP | WS_VISIBLE, 0, false, false);
    top->setRect(nullptr, Rect(0, 0, 400, 300), 0);
    plain = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0,
                            40, 200, 300, top->getHandle(), nullptr, nullptr, nullptr);
  }
  ~ComboBench() {
    DestroyWindow(plain);
    top->destroy();
    platform::pumpUntilIdle();
  }
  // The platform's reset: emptied, then every name added.
  void refillPlain(std::vector<std::u16string> const& names) {
    SendMessageW(plain, CB_RESETCONTENT, 0, 0);
    for (auto const& n : names)
      SendMessageW(plain, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  }

  ref_ptr<Host> host = new Host;
  ref_ptr<Window> top;
  HWND plain = nullptr;
};

void ComboResetBesidePlatformFill(benchmark::State& state) {
  ComboBench bench(state);
  ref_ptr<Devices> devices = new Devices;
  for (uint32_t i = 1; i <= deviceCount; ++i)
    devices->put(i, deviceName(i, 0));
  ref_ptr<ComboBox> combo = createComboBox(bench.top, devices, false, true, nullptr, -1, -1);
  combo->setAutoWidth(true);
  std::vector<std::u16string> names;
  for (uint32_t i = 1; i <= deviceCount; ++i) {
    std::string n = deviceName(i, 0);
    names.push_back(std::u16string(n.begin(), n.end()));
  }
  sideBySide(
      state,
      [&] {
        combo->refill();
        combo->getPreferredSize(0, 0);
      },
      [&] { bench.refillPlain(names); });
  state.SetLabel("goal: ratio <= 1.5 (reset with auto width)");
}
BENCHMARK(ComboResetBesidePlatformFill)->UseManualTime()->Unit(benchmark::kMillisecond);

// A reset after one entry was renamed unseen (a reconnect that brings one change): the rows
// that came back keep their order and size, but the control is emptied and filled again.
void ComboResetAfterOneRenameBesidePlatformFill(benchmark::State& state) {
  ComboBench bench(state);
  ref_ptr<Devices> devices = new Devices;
  for (uint32_t i = 1; i <= deviceCount; ++i)
    devices->put(i, deviceName(i, 0));
  ref_ptr<ComboBox> combo = createComboBox(bench.top, devices, false, true, nullptr, -1, -1);
  combo->setAutoWidth(true);
  std::vector<std::u16string> names;
  for (uint32_t i = 1; i <= deviceCount; ++i) {
    std::string n = deviceName(i, 0);
    names.push_back(std::u16string(n.begin(), n.end()));
  }
  int round = 0;
  sideBySide(
      state,
      [&] {
        ++round;
        devices->put(1 + uint32_t(round) % deviceCount, deviceName(1 + uint32_t(round) % deviceCount, round),
                     true);
        combo->refill();
        combo->getPreferredSize(0, 0);
      },
      [&] { bench.refillPlain(names); });
  state.SetLabel("no goal: a reset that must refill the control");
}
BENCHMARK(ComboResetAfterOneRenameBesidePlatformFill)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every refill with names the box has not shown: the names are sorted and measured again.
void ComboNewNamesBesidePlatformFill(benchmark::State& state) {
  ComboBench bench(state);
  std::vector<std::string> first, second;
  for (uint32_t i = 1; i <= deviceCount; ++i) {
    first.push_back(deviceName(i, 0));
    second.push_back(deviceName(i, 1));
  }
  ref_ptr<TwoNameSets> devices = new TwoNameSets(first, second);
  ref_ptr<ComboBox> combo = createComboBox(bench.top, devices, false, true, nullptr, -1, -1);
  combo->setAutoWidth(true);
  std::vector<std::u16string> names;
  for (std::string const& n : first)
    names.push_back(std::u16string(n.begin(), n.end()));
  sideBySide(
      state,
      [&] {
        devices->current = 1 - devices->current;
        combo->refill();
        combo->getPreferredSize(0, 0);
      },
      [&] { bench.refillPlain(names); });
  state.SetLabel("no goal: what a refill with new names costs");
}
BENCHMARK(ComboNewNamesBesidePlatformFill)->UseManualTime()->Unit(benchmark::kMillisecond);

void ComboChangesBesideDirectRows(benchmark::State& state) {
  ComboBench bench(state);
  ref_ptr<Devices> devices = new Devices;
  for (uint32_t i = 1; i <= deviceCount; ++i)
    devices->put(i, deviceName(i, 0));
  ref_ptr<ComboBox> combo = createComboBox(bench.top, devices, false, true, nullptr, -1, -1);
  for (uint32_t i = 1; i <= deviceCount; ++i) {
    std::string n = deviceName(i, 0);
    std::u16string wide(n.begin(), n.end());
    SendMessageW(bench.plain, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  int round = 0;
  uint32_t nextId = deviceCount + 1;
  sideBySide(
      state,
      [&] {
        ++round;
        for (uint32_t k = 0; k < 500; ++k)
          devices->put(1 + (k * 19u + uint32_t(round)) % deviceCount, deviceName(k, round));
        for (uint32_t k = 0; k < 500; ++k, ++nextId)
          devices->put(nextId, deviceName(nextId, round));
      },
      [&] {
        for (uint32_t k = 0; k < 1000; ++k) {
          std::string n = deviceName(k, round);
          std::u16string wide(n.begin(), n.end());
          WPARAM row = (k * 19u) % deviceCount;
          SendMessageW(bench.plain, CB_DELETESTRING, row, 0);
          SendMessageW(bench.plain, CB_INSERTSTRING, row, reinterpret_cast<LPARAM>(wide.c_str()));
        }
      });
  state.counters["rows"] = benchmark::Counter(double(combo->rowIds().size()));
  state.SetLabel("goal: each change a search and one row, not a refill");
}
BENCHMARK(ComboChangesBesideDirectRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
