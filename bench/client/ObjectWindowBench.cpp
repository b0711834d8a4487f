// The object window beside its bare work, in one run each: the validation poll of a window of 100
// rows beside the validation of the same views as one group (goal: at most 1.2 times, so an open
// settings window costs little while it sits there), and opening one window over 1,000 devices
// (merge, title, the form loaded) beside encoding every field of every device once, which the
// merge cannot do without (goal: at most 1.5 times).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "base/RefPtr.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/ContextHold.h"
#include "client/object/ObjectWindow.h"
#include "common/mirror/Mirror.h"
#include "common/object/ObjectInterface.h"
#include "common/object/TypeRegistry.h"
#include "common/types/Device.h"
#include "gui/form/Form.h"
#include "gui/view/EditView.h"
#include "gui/view/EditViews.h"
#include "gui/view/ViewGroup.h"
#include "gui/window/TopWindow.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace {

struct Bench {
  explicit Bench(benchmark::State& state) {
    platform::headless::install();
    std::string error;
    if (!platform::pinTestFonts(&error))
      state.SkipWithError(error.c_str());
    installToolkitServices();
    registerObjectTypes();
    context = new bench_support::BaseHold;
    devices = new Mirror<Device>;
  }
  ~Bench() {
    devices = nullptr;
    platform::pumpUntilIdle();
    delete context;
  }
  bench_support::BaseHold* context;
  ref_ptr<AMirror> devices;
};

// A settings window with the given number of text rows besides "Name", each bound to a string of
// its own.
class RowsWindow final : public ObjectWindow {
 public:
  RowsWindow(AMirror* mirror, ObjectArray* objects, unsigned rows)
      : ObjectWindow(nullptr, nullptr, mirror, objects, false, true, true, true), texts(rows) {
    if (Form* f = form()) {
      f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(editObject())), 1, 255));
      for (unsigned i = 0; i < rows; ++i) {
        texts[i] = string("value");
        ref_ptr<EditView> view = createTextView("Row", &texts[i], 1, 64);
        f->addView(view);
        views.push_back(view);
      }
    }
    loadForm();
  }
  std::vector<string> texts;
  std::vector<ref_ptr<EditView>> views;
};

ref_ptr<ObjectArray> devicesArray(unsigned n) {
  ref_ptr<ObjectArray> objects = new ObjectArray;
  for (unsigned i = 0; i < n; ++i) {
    ref_ptr<Device> d = new Device;
    d->setId(1000 + i);
    d->setName(string("dev-") + string(std::to_string(i).c_str()));
    d->customField1 = i % 2 ? string("rack a") : string("rack b");
    objects->append(d);
  }
  return objects;
}

void ValidationPollBesideGroupValidate(benchmark::State& state) {
  Bench bench(state);
  ref_ptr<ObjectArray> one = devicesArray(1);
  ref_ptr<RowsWindow> window = new RowsWindow(bench.devices, one, 99);
  // The same views, as one group of their own.
  ref_ptr<ViewGroup> group = createViewGroup(nullptr);
  for (ref_ptr<ViewGroup> const& g : window->form()->viewGroups()) {
    for (ref_ptr<IView> const& view : g->views())
      group->addView(view);
  }
  bool valid = true;
  sideBySide(
      state, [&] { window->pollValidation(); },
      [&] {
        string title, text;
        valid = group->validate(title, text, false) && valid;
      });
  if (!valid || !window->lastValidationText().empty())
    state.SkipWithError("a loaded row is not valid");
  window->close();
  state.SetLabel("goal: ratio <= 1.2 (validation poll of a 100-row window)");
}
BENCHMARK(ValidationPollBesideGroupValidate)->UseManualTime()->Unit(benchmark::kMicrosecond);

void OpenOverAThousandBesideEncodingThem(benchmark::State& state) {
  Bench bench(state);
  ref_ptr<ObjectArray> objects = devicesArray(1000);
  auto const& fields = Device().getIface()->properties;
  ref_ptr<RowsWindow> window;
  uint64_t bytes = 0;
  checkedSideBySide(
      state,
      [&] {
        if (window)
          window->close();
        window = nullptr;
        platform::pumpUntilIdle();
      },
      [&] {
        window = new RowsWindow(bench.devices, objects, 0);
        return window->topWindow() ? 1 : 0;
      },
      [&] {
        for (ref_ptr<BaseObject> const& object : *objects) {
          for (ObjectProperty const* field : fields)
            bytes += field->encodeValue(object).size();
        }
        return 1;
      },
      [](int ours, int reference) { return ours == reference ? nullptr : "the window was not made"; },
      "goal: ratio <= 1.5 (a window over 1,000 devices)");
  if (window)
    window->close();
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(OpenOverAThousandBesideEncodingThem)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
