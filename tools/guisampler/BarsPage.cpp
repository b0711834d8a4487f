// The bars page (560x300): a combo box over six devices, one of them renamed every second, a toolbar ("Text",
// an icon item, a drop-down "Menu", a spacer; the trailing "Ok", the default, and "Cancel"), eight tabs that
// overflow their 400-pixel row, and a status bar (field 1 cut, field 2 a progress field without text at 3 of
// 8, field 3 the rest). It prints "item Ok L T R B" and "progress L T R B 3 8" in the frame's client pixels
// when they are placed, and "toolbar <id>" for each click of a toolbar item. With --ask (in a real window) it
// opens a question titled "Question" over the frame once the loop runs and prints
// "answer <value>" when it is answered.
#include <cstdio>
#include <string>

#include "Page.h"
#include "base/BaseContext.h"
#include "base/CallbackList.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/object/IEnum.h"
#include "gui/control/ComboBox.h"
#include "gui/control/StatusBar.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/BitmapResource.h"
#include "gui/layout/TabbedPane.h"
#include "platform/headless/Headless.h"

namespace {

constexpr int pageWidth = 560;
constexpr int pageHeight = 300;
constexpr int toolbarHeight = 30;
constexpr int statusHeight = 22;
// The tabs take the left part, too narrow for all eight; the combo box sits at the right.
constexpr int tabsWidth = 400;

// The combo box's enumeration: six devices, one renamed every second in a real window.
class Devices final : public IEnum {
 public:
  Devices() {
    listeners_.create();
    const char* names[] = {"core-router", "edge-switch", "lab-gateway",
                           "office-ap",   "backup-link", "printer"};
    for (uint32_t i = 0; i < 6; ++i)
      entries_.push_back(new BaseObject(i + 1, names[i]));
  }
  BaseObject* find(uint32_t id) override {
    return id >= 1 && id <= entries_.size() ? entries_[id - 1].get() : nullptr;
  }
  BaseObject* next(BaseObject* entry) override { return find(entry ? entry->getId() + 1 : 1); }
  IBase* subscribe(EnumCallback callback) override { return listeners_.connect(callback); }
  void renameOne() {
    ++round_;
    BaseObject* entry = entries_[round_ % entries_.size()].get();
    string name = entry->name();
    int dash = -1;
    for (unsigned i = 0; i < name.size(); ++i)
      if (name[i] == '#')
        dash = int(i);
    if (dash >= 0)
      name = name.substr(0, unsigned(dash));
    name.append("#");
    name.append(std::to_string(round_).c_str());
    entry->setName(name);
    listeners_.fire(enum_change::changed, entry);
  }

 private:
  vector<ref_ptr<BaseObject>> entries_;
  Callbacks<void(unsigned, BaseObject*)> listeners_;
  unsigned round_ = 0;
};

struct BarsPage {
  ref_ptr<Toolbar> toolbar;
  ref_ptr<TabbedPane> tabs;
  ref_ptr<StatusBar> status;
  ref_ptr<Devices> devices;
  ref_ptr<ComboBox> combo;
  ref_ptr<Timer> rename;
  Rect printedOk;
  Rect printedProgress;
  ref_ptr<Timer> ask;
  ref_ptr<IDialog> question;
};

BarsPage*& page() {
  static BarsPage* shown = nullptr;
  return shown;
}

class ClickPrinter : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    std::printf("toolbar %d\n", static_cast<ToolbarEvent*>(event)->getItemId());
    std::fflush(stdout);
  }
};

class AnswerPrinter : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    std::printf("answer %d\n", static_cast<AnswerEvent*>(event)->getValue());
    std::fflush(stdout);
  }
};

Rect inFrame(IWindow* window, Rect r) {
  Rect placed = window->getRect();
  r.offset(placed.left, placed.top);
  return r;
}

void printPlaces() {
  BarsPage* p = page();
  Rect ok = inFrame(p->toolbar->getWindow(), p->toolbar->itemRect(1));
  if (ok != p->printedOk && !ok.isEmpty()) {
    p->printedOk = ok;
    std::printf("item Ok %d %d %d %d\n", ok.left, ok.top, ok.right, ok.bottom);
  }
  Rect progress = inFrame(p->status->getWindow(), p->status->itemRect(2));
  if (progress != p->printedProgress && !progress.isEmpty()) {
    p->printedProgress = progress;
    std::printf("progress %d %d %d %d 3 8\n", progress.left, progress.top, progress.right, progress.bottom);
  }
  std::fflush(stdout);
}

void renameEverySecond() {
  page()->rename = new Timer(1000, [] {
    if (!page())
      return;
    page()->devices->renameOne();
    renameEverySecond();
  });
}

void setup(sampler::SamplerWidget* root) {
  page() = new BarsPage;
  BarsPage* p = page();
  HINSTANCE program = GetModuleHandleW(nullptr);
  p->toolbar = createToolbar(root->window(), false);
  p->toolbar->addItem(10, "Text", nullptr, nullptr, "A text item");
  ref_ptr<Icon> icon = loadIconFromBitmap(program, 305);
  p->toolbar->addIconItem(20, "An icon item", icon, nullptr);
  p->toolbar->addItem(30, "Menu", nullptr, nullptr, "A drop-down item");
  p->toolbar->setItemDropDown(30, true);
  p->toolbar->addSpacer(40);
  p->toolbar->addItem(50, "Off", nullptr, nullptr, "");
  p->toolbar->setItemEnabled(50, false);
  p->toolbar->addTrailingItem(1, "Ok", nullptr, nullptr, "");
  p->toolbar->addTrailingItem(2, "Cancel", nullptr, nullptr, "");
  p->toolbar->setDefaultItem(1);
  p->toolbar->setCancelItem(2);
  ref_ptr<EventListener> printer = new ClickPrinter;
  for (int id : {1, 2, 10, 20, 30})
    p->toolbar->itemEvent(id)->addListener(printer);

  p->tabs = createTabbedPane(root->window());
  const char* names[] = {"Overview",  "Interfaces", "Addresses", "Routes",
                         "Neighbors", "Services",   "Notes",     "History"};
  COLORREF grounds[] = {RGB(250, 250, 250), RGB(235, 245, 255), RGB(240, 255, 240), RGB(255, 245, 230),
                        RGB(250, 240, 250), RGB(245, 245, 225), RGB(230, 240, 240), RGB(240, 240, 240)};
  for (int i = 0; i < 8; ++i) {
    sampler::SamplerWidget* tab = sampler::makeWidget(names[i]);
    if (!tab->createCanvas(p->tabs->getWindow(), WS_CHILD | WS_VISIBLE))
      continue;
    COLORREF ground = grounds[i];
    tab->paint = [ground](HDC dc, Rect const& client) {
      HBRUSH brush = CreateSolidBrush(ground);
      FillRect(dc, client.asRECT(), brush);
      DeleteObject(brush);
    };
    p->tabs->addTab(names[i], tab);
  }
  p->tabs->select(2);

  p->devices = new Devices;
  p->combo = createComboBox(root->window(), p->devices, false, true, nullptr, -1, -1);
  p->combo->setSelectedId(3);

  p->status = createStatusBar(root->window());
  p->status->addItem(1);
  p->status->setText(1, "A status text too long for its field");
  p->status->addProgressItem(2, 8);
  p->status->setValue(2, 3);
  p->status->setWidth(2, 12);
  p->status->addItem(3);
  p->status->setText(3, "Connected");

  root->onLayout = [root] {
    BarsPage* shown = page();
    if (!shown)
      return;
    Rect client = root->window()->getClientRect();
    if (client.isEmpty())
      return;
    shown->toolbar->getWindow()->setRect(nullptr, Rect(0, 0, client.right, toolbarHeight), 0);
    shown->tabs->getWindow()->setRect(nullptr,
                                      Rect(0, toolbarHeight, tabsWidth, client.bottom - statusHeight), 0);
    shown->combo->getWindow()->setRect(nullptr,
                                       Rect(tabsWidth + 10, toolbarHeight + 10, client.right - 10,
                                            toolbarHeight + 10 + shown->combo->getPreferredSize(0, 0).y),
                                       0);
    shown->status->getWindow()->setRect(
        nullptr, Rect(0, client.bottom - statusHeight, client.right, client.bottom), 0);
    printPlaces();
  };
  root->window()->layout();
  if (base && base->timerManager)
    renameEverySecond();
  // The question waits for the loop: the frame is the top window only once the loop has made it.
  if (!sampler::pageOption("--ask").empty() && base && base->timerManager)
    p->ask = new Timer(0, [] {
      ref_ptr<EventListener> printer = new AnswerPrinter;
      page()->question = askYesNo(getTopWindow(), "Question", "Answer the question?", printer);
    });
}

// Field 2's grey fill covers 3/8 of the field, rounded down, inside its border.
bool check(HWND root, std::string* why) {
  BarsPage* p = page();
  Rect r = inFrame(p->status->getWindow(), p->status->itemRect(2));
  int fill = r.width() * 3 / 8;
  COLORREF grey = RGB(160, 160, 160);
  COLORREF last = platform::headless::pixel(root, r.left + fill - 1, (r.top + r.bottom) / 2);
  COLORREF next = platform::headless::pixel(root, r.left + fill, (r.top + r.bottom) / 2);
  if (last != grey || next == grey) {
    *why = "progress fill is not 3/8 of " + std::to_string(r.width());
    return false;
  }
  return true;
}

void exitPage() {
  delete page();
  page() = nullptr;
}

ZORV_SAMPLER_PAGE({"bars", pageWidth, pageHeight, setup, check, exitPage});

}  // namespace
