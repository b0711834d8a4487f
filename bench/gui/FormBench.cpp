// Forms beside their bare work, in one run each: Form::load and the first layout of each page of a
// 5-page form of 200 rows beside ViewGroup::load of the same views and one FormPane layout per
// page (goal: at most 1.3 times), and a MultiView load of 30 elements, which refits the top
// window once, beside 30 bare EditView loads (goal: at most 1.5 times).
#include <benchmark/benchmark.h>

#include <vector>

#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/ContextHold.h"
#include "common/convert/NumberConvertors.h"
#include "gui/form/Form.h"
#include "gui/view/EditViews.h"
#include "gui/view/MultiView.h"
#include "gui/view/ViewGroup.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace {

class FormBenchHost : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int heightHint) override {
    return heightHint >= unboundedSize ? Point{unboundedSize, unboundedSize} : Point{};
  }
  bool isTopLevel() const override { return true; }
};

// A shown top-level window on a fresh headless display with the pinned fonts and the base
// context the views need.
struct FormBenchScene {
  explicit FormBenchScene(benchmark::State& state, Rect const& r) {
    platform::headless::install();
    std::string error;
    if (!platform::pinTestFonts(&error))
      state.SkipWithError(error.c_str());
    context = new bench_support::BaseHold;
    host = new FormBenchHost;
    top = createCanvasWindow(nullptr, host, WS_POPUP | WS_VISIBLE, 0, false, false);
    top->setRect(nullptr, r, 0);
  }
  ~FormBenchScene() {
    top->destroy();
    platform::pumpUntilIdle();
    delete context;
  }
  bench_support::BaseHold* context;
  ref_ptr<FormBenchHost> host;
  ref_ptr<Window> top;
};

constexpr unsigned formPages = 5;
constexpr unsigned formRows = 200;

void FormLoadAndLayoutBesideGroupLoadAndPaneLayouts(benchmark::State& state) {
  FormBenchScene scene(state, Rect(0, 0, 500, 7000));
  std::vector<uint32_t> values(formRows);
  for (unsigned i = 0; i < formRows; ++i)
    values[i] = 1000 + i;
  ref_ptr<Form> form = createForm(scene.top, nullptr, true);
  std::vector<FormPane*> pages;
  for (unsigned p = 0; p < formPages; ++p) {
    form->addPage("Page", 1);
    pages.push_back(form->getFormPane());
    for (unsigned i = p * formRows / formPages; i < (p + 1) * formRows / formPages; ++i)
      form->addView(createIntegerView("Port", &values[i], 10, 0, 65535));
  }
  IWindow* outer = windowOf(form.get());
  outer->setRect(nullptr, Rect(0, 0, 480, 7000), 0);
  TabbedPane* tabs = form->getTabbedPane();
  // The same views through a bare group, and the same panes laid out one by one.
  ref_ptr<ViewGroup> bare = createViewGroup(nullptr);
  for (ref_ptr<IView> const& view : form->viewGroups()[0]->views())
    bare->addView(view);
  // Each side places every page at a width the other side left it without, so that both lay
  // out anew (a pane placed where it stands only checks its children). A hidden pane skips its
  // layout: the bare side shows each page while it places it, as a tab switch does.
  int width = 440;
  auto placePages = [&pages, &width] {
    width = width == 440 ? 450 : 440;
    for (FormPane* page : pages) {
      bool shown = page->getWindow()->hasVisibleStyle();
      page->getWindow()->show(true);
      Rect r = page->getWindow()->getRect();
      page->getWindow()->setRect(nullptr, Rect(r.left, r.top, r.left + width, r.bottom), 0);
      page->getWindow()->show(shown);
    }
  };
  sideBySide(
      state,
      [&] {
        form->load();
        // Each page shown in turn, as the user goes through the tabs, and laid out.
        width = width == 440 ? 450 : 440;
        for (unsigned p = 0; p < formPages; ++p) {
          tabs->select(int(p));
          Rect r = pages[p]->getWindow()->getRect();
          pages[p]->getWindow()->setRect(nullptr, Rect(r.left, r.top, r.left + width, r.bottom), 0);
        }
      },
      [&] {
        bare->load();
        placePages();
      });
  state.SetLabel("goal: ratio <= 1.3 (5-page form of 200 rows)");
  outer->destroy();
}
BENCHMARK(FormLoadAndLayoutBesideGroupLoadAndPaneLayouts)->UseManualTime()->Unit(benchmark::kMillisecond);

void ListLoadBesideBareEditLoads(benchmark::State& state) {
  FormBenchScene scene(state, Rect(0, 0, 400, 1400));
  constexpr unsigned count = 30;
  vector<uint32_t> listed;
  for (unsigned i = 0; i < count; ++i)
    listed.push_back(2000 + i);
  ref_ptr<Form> form = createForm(scene.top, nullptr, false);
  MultiView* list =
      createU32MultiEditView("Ports", &listed, newIntegerConvertor(10, 0, 65535, 0xFFFFFFFF), 0, count);
  form->addView(list);
  windowOf(form.get())->setRect(nullptr, Rect(0, 0, 400, 1400), 0);
  form->load();
  std::vector<uint32_t> values(count);
  std::vector<ref_ptr<EditView>> views;
  ref_ptr<FlowPane> row = createFlowPane(scene.top, 1);
  for (unsigned i = 0; i < count; ++i) {
    values[i] = 2000 + i;
    EditView* view = createIntegerView("Port", &values[i], 10, 0, 65535);
    ref_ptr<IBase> label = view->createLabel(row);
    view->createWidget(row, label);
    views.push_back(view);
  }
  sideBySide(
      state, [&] { list->load(); },
      [&] {
        for (auto const& view : views)
          view->load();
      });
  if (list->elements().size() != count)
    state.SkipWithError("the list does not show its elements");
  state.SetLabel("goal: ratio <= 1.5 (list of 30 elements, one refit)");
  windowOf(form.get())->destroy();
}
BENCHMARK(ListLoadBesideBareEditLoads)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
