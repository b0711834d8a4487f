// The tabbed object view: one child told per tab switch, the current child alone told when the
// view is shown or hidden, hooks handed to every child, and the children's saved states under
// "tab" + index (a child without saved state keeps its defaults, a saved state without its child
// is ignored).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/views/TabbedObjectView.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace tabbedviewtest {

struct Journal {
  std::vector<std::string> lines;
};

// A child that writes what it is told into the journal and saves one value.
class Child final : public PanelBase {
 public:
  Child(IBase* parent, Journal* journal, int index) : PanelBase(parent), journal_(journal), index_(index) {}
  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }
  void setActive(bool active) override {
    journal_->lines.push_back(std::to_string(index_) + (active ? " shown" : " hidden"));
  }
  void setDragHook(EventListener* hook) override { dragHook = hook; }
  void setOpenHook(EventListener* hook) override { openHook = hook; }
  void setStateHook(EventListener* hook) override { stateHook = hook; }
  void setShowHook(EventListener* hook) override { showHook = hook; }
  void load(OldMessage const& message) override { value = message.getU32("value", 999); }
  void save(OldMessage& message) override { message.setU32("value", value); }

  uint32_t value = 0;
  EventListener* dragHook = nullptr;
  EventListener* openHook = nullptr;
  EventListener* stateHook = nullptr;
  EventListener* showHook = nullptr;

 private:
  ~Child() override = default;
  int count_ = 0;
  Journal* journal_;
  int index_;
};

class Tabs final : public TabbedObjectView {
 public:
  Tabs(IBase* parent, Journal* journal, int children) : TabbedObjectView(parent) {
    for (int i = 0; i < children; ++i) {
      ref_ptr<Child> child = new Child(tabHost(), journal, i);
      kids.push_back(child);
      addTab(string(("tab " + std::to_string(i)).c_str()), child);
    }
  }
  string getTitle() override { return "Tabs"; }
  std::vector<ref_ptr<Child>> kids;
};

class NoListener final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override {}
};

class TabbedObjectViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    std::string error;
    ASSERT_TRUE(platform::pinTestFonts(&error)) << error;
    frame_ = createTopWindow(nullptr, "tabs", nullptr, 0, 0, true, Point(400, 300));
    ASSERT_TRUE(frame_);
    frame_->getWindow()->show(true);
  }
  void TearDown() override {
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }
  ref_ptr<Tabs> make(int children) {
    ref_ptr<Tabs> tabs = new Tabs(frame_, &journal_, children);
    frame_->setCenter(tabs);
    frame_->getWindow()->layout();
    platform::pumpUntilIdle();
    return tabs;
  }

  Journal journal_;
  ref_ptr<TopWindow> frame_;
};

TEST_F(TabbedObjectViewTest, OneChildIsToldPerSwitch) {
  ref_ptr<Tabs> tabs = make(3);
  EXPECT_EQ(journal_.lines, (std::vector<std::string>{"0 shown", "1 hidden", "2 hidden"}));
  struct Step {
    int select;
    std::vector<std::string> told;
  } const steps[] = {
      {2, {"0 hidden", "2 shown"}},
      {2, {}},
      {1, {"2 hidden", "1 shown"}},
      {0, {"1 hidden", "0 shown"}},
  };
  for (Step const& s : steps) {
    journal_.lines.clear();
    tabs->selectTab(s.select);
    platform::pumpUntilIdle();
    EXPECT_EQ(journal_.lines, s.told) << s.select;
    EXPECT_EQ(tabs->currentIndex(), s.select);
  }
  // Shown and hidden as a whole: the current child alone hears it.
  journal_.lines.clear();
  tabs->setActive(false);
  tabs->setActive(true);
  EXPECT_EQ(journal_.lines, (std::vector<std::string>{"0 hidden", "0 shown"}));
}

TEST_F(TabbedObjectViewTest, DragOpenAndShowHooksReachEveryChild) {
  ref_ptr<Tabs> tabs = make(2);
  ref_ptr<EventListener> drag = new NoListener, open = new NoListener, state = new NoListener,
                         show = new NoListener;
  tabs->setDragHook(drag);
  tabs->setOpenHook(open);
  tabs->setStateHook(state);
  tabs->setShowHook(show);
  for (ref_ptr<Child> const& c : tabs->kids) {
    EXPECT_EQ(c->dragHook, drag.get());
    EXPECT_EQ(c->openHook, open.get());
    EXPECT_EQ(c->showHook, show.get());
    EXPECT_EQ(c->stateHook, nullptr);
  }
  tabs->setDragHook(nullptr);
  EXPECT_EQ(tabs->kids[1]->dragHook, nullptr);
}

TEST_F(TabbedObjectViewTest, ChildrenStatesLiveUnderTabAndIndex) {
  ref_ptr<Tabs> tabs = make(3);
  tabs->kids[0]->value = 10;
  tabs->kids[1]->value = 11;
  tabs->kids[2]->value = 12;
  tabs->selectTab(2);
  OldMessage saved;
  tabs->save(saved);
  for (char const* key : {"tab0", "tab1", "tab2"})
    ASSERT_TRUE(saved.find(key)) << key;
  EXPECT_EQ(saved.getCompactMessage("tab1").getU32("value"), 11u);

  // A record without "tab1", with one for a fifth child that does not exist.
  OldMessage partial = saved;
  ASSERT_TRUE(partial.erase("tab1"));
  OldMessage stray;
  stray.setU32("value", 55);
  partial.setCompactMessage("tab5", stray);
  frame_->setCenter(nullptr);
  tabs = nullptr;
  journal_.lines.clear();
  ref_ptr<Tabs> again = make(3);
  journal_.lines.clear();
  again->load(partial);
  EXPECT_EQ(again->kids[0]->value, 10u);
  EXPECT_EQ(again->kids[1]->value, 0u) << "a child without saved state keeps its defaults";
  EXPECT_EQ(again->kids[2]->value, 12u);
  EXPECT_EQ(again->currentIndex(), 2);
  // After the load each child is told whether it is the current one.
  std::vector<std::string> tail(journal_.lines.end() - 3, journal_.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"0 hidden", "1 hidden", "2 shown"}));
}

}  // namespace tabbedviewtest
