// Views beside their bare work, in one run each: a form's validation over 100 edit views beside
// the convertor's check of the same 100 texts (goal: at most 1.5 times, so a settings window can
// be polled), a keystroke through the edit view beside setting the text of a plain EDIT and
// checking it (goal: at most 2 times), and a tree menu of 5,000 entries under 50 parents beside the
// flat menu of the same entries (goal: at most 1.5 times).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/ContextHold.h"
#include "common/convert/NumberConvertors.h"
#include "common/object/IEnum.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumMenu.h"
#include "gui/view/ViewGroup.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/WinControls.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace {

class ViewHost : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int) override { return Point{}; }
};

// A shown top-level window on a fresh headless display with the pinned fonts and the base
// context the views' timers need.
struct Bench {
  explicit Bench(benchmark::State& state) {
    platform::headless::install();
    std::string error;
    if (!platform::pinTestFonts(&error))
      state.SkipWithError(error.c_str());
    context = new bench_support::BaseHold;
    host = new ViewHost;
    top = createCanvasWindow(nullptr, host, WS_POPUP | WS_VISIBLE, 0, false, false);
    top->setRect(nullptr, Rect(0, 0, 600, 400), 0);
  }
  ~Bench() {
    top->destroy();
    platform::pumpUntilIdle();
    delete context;
  }
  bench_support::BaseHold* context;
  ref_ptr<ViewHost> host;
  ref_ptr<Window> top;
};

constexpr unsigned viewCount = 100;
constexpr uint32_t menuEntries = 5000;

void ValidateBesideConvertorChecks(benchmark::State& state) {
  Bench bench(state);
  std::vector<uint32_t> values(viewCount);
  ref_ptr<ViewGroup> group = createViewGroup(nullptr);
  std::vector<ref_ptr<EditView>> views;
  for (unsigned i = 0; i < viewCount; ++i) {
    values[i] = 1000 + i * 37;
    EditView* view = createIntegerView("Port", &values[i], 10, 0, 65535);
    ref_ptr<IBase> label = view->createLabel(bench.top);
    view->createWidget(bench.top, label);
    group->addView(view);
    views.push_back(view);
  }
  group->load();
  ref_ptr<IConvertor> convertor = newIntegerConvertor(10, 0, 65535, 0xFFFFFFFF);
  std::vector<string> texts;
  for (auto const& view : views)
    texts.push_back(view->getEdit()->getTrimmedText());
  bool ok = true;
  sideBySide(
      state,
      [&] {
        string title;
        string text;
        ok = group->validate(title, text, false) && ok;
      },
      [&] {
        for (string const& text : texts)
          ok = convertor->isValid(text) && ok;
      });
  if (!ok)
    state.SkipWithError("a loaded view is not valid");
  state.SetLabel("goal: ratio <= 1.5 (validation poll of 100 views)");
}
BENCHMARK(ValidateBesideConvertorChecks)->UseManualTime()->Unit(benchmark::kMicrosecond);

void KeystrokeBesideSetTextAndCheck(benchmark::State& state) {
  Bench bench(state);
  uint32_t value = 80;
  ref_ptr<EditView> view = createIntegerView("Port", &value, 10, 0, 65535);
  ref_ptr<IBase> label = view->createLabel(bench.top);
  view->createWidget(bench.top, label);
  view->load();
  HWND edit = view->getEdit()->getHandle();
  HWND plain = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 40, 200, 24,
                               bench.top->getHandle(), nullptr, nullptr, nullptr);
  ref_ptr<IConvertor> convertor = newIntegerConvertor(10, 0, 65535, 0xFFFFFFFF);
  // Texts that alternate between valid and not, as a user's keys do.
  char16_t const* const wide[] = {u"8", u"80", u"80x", u"808", u"8080", u"80801"};
  char const* const narrow[] = {"8", "80", "80x", "808", "8080", "80801"};
  unsigned k = 0;
  bool valid = false;
  sideBySide(
      state,
      [&] {
        // The edit's EN_CHANGE reaches the view, which trims, checks and colours the label.
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide[k % 6]));
        valid = view->isValid();
      },
      [&] {
        SendMessageW(plain, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide[k % 6]));
        valid = convertor->isValid(string(narrow[k % 6]));
        ++k;
      });
  benchmark::DoNotOptimize(valid);
  state.SetLabel("goal: ratio <= 2 (keystroke through the edit view)");
  DestroyWindow(plain);
}
BENCHMARK(KeystrokeBesideSetTextAndCheck)->UseManualTime()->Unit(benchmark::kMicrosecond);

// 5,000 entries under 50 parents, as a tree, beside the same entries as a flat menu.
class TreeEntries final : public IEnum {
 public:
  struct Item final : public BaseObject {
    Item(uint32_t id, std::string const& name, uint32_t parent)
        : BaseObject(id, string(name.c_str())), parent(parent) {}
    uint32_t parent;
  };
  TreeEntries() {
    for (uint32_t i = 0; i < menuEntries; ++i) {
      uint32_t parent = i < 50 ? BaseObject::noId : 1 + i % 50;
      entries_.push_back(new Item(1 + i, "entry-" + std::to_string(i), parent));
    }
  }
  BaseObject* find(uint32_t id) override {
    return id >= 1 && id <= entries_.size() ? entries_[id - 1].get() : nullptr;
  }
  BaseObject* next(BaseObject* entry) override {
    uint32_t at = entry ? entry->getId() : 0;
    return at < entries_.size() ? entries_[at].get() : nullptr;
  }
  uint32_t getParentId(BaseObject* entry) override { return static_cast<Item*>(entry)->parent; }
  IBase* subscribe(EnumCallback) override { return nullptr; }

 private:
  std::vector<ref_ptr<Item>> entries_;
};

void TreeMenuBesideFlatMenu(benchmark::State& state) {
  Bench bench(state);
  ref_ptr<TreeEntries> entries = new TreeEntries;
  sideBySide(
      state,
      [&] {
        ref_ptr<IMenu> menu = createTreeEnumMenu(entries, true);
        benchmark::DoNotOptimize(menu.get());
      },
      [&] {
        ref_ptr<IMenu> menu = createEnumMenu(entries);
        benchmark::DoNotOptimize(menu.get());
      });
  state.SetLabel("goal: ratio <= 1.5 (tree menu of 5,000 entries)");
}
BENCHMARK(TreeMenuBesideFlatMenu)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
