// The wizard framework: the buttons per page, validation before going on, the page hook's
// indices (pages, the page count on finish, -1 on cancel or a closed window, each once), busy
// buttons, and the wizard letting go of itself exactly once, after its last outstanding request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/wizard/Wizard.h"
#include "common/object/BaseObject.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/CardPane.h"
#include "gui/view/EditViews.h"
#include "gui/window/IWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/Window.h"
#include "platform/Loop.h"
#include "platform/WinUser.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace wizardtest {

struct Journal {
  std::vector<int> pages;
  int released = 0;
  int destroyed = 0;
};

// Adds `count` pages, each over an object of its own whose name must not be empty.
void addNamePages(Wizard* wizard, int count, std::vector<ref_ptr<BaseObject>>& objects) {
  for (int i = 0; i < count; ++i) {
    ref_ptr<BaseObject> object = new BaseObject(uint32_t(i), "page");
    objects.push_back(object);
    if (Form* form = wizard->addPage(object, string(("page " + std::to_string(i)).c_str()))) {
      form->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(object)), 1, 100));
      form->load();
    }
  }
}

// A wizard of `count` pages; each page's object has a name that must not be empty.
class Probe final : public Wizard {
 public:
  Probe(Journal* journal, int count) : Wizard(nullptr, "probe"), journal_(journal) {
    addNamePages(this, count, objects_);
    showPage(currentIndex(), false);
  }
  void onPageChanged() override { journal_->pages.push_back(currentIndex()); }
  // Empties the page's name, so that the page does not validate.
  void spoil(int index) {
    objects_[index]->setName("");
    page(index)->load();
  }

 protected:
  ~Probe() override { ++journal_->destroyed; }
  void onReleased() override { ++journal_->released; }

 private:
  Journal* journal_;
  std::vector<ref_ptr<BaseObject>> objects_;
};

// A wizard whose hook jumps from page 1 to the last page, as the submap wizard's transition
// pages do.
class Jumper final : public Wizard {
 public:
  explicit Jumper(int count) : Wizard(nullptr, "jumper") {
    addNamePages(this, count, objects_);
    showPage(currentIndex(), false);
  }
  void onPageChanged() override {
    if (currentIndex() != 1)
      return;
    setCurrentIndex(pageCount() - 1);
    showPage(currentIndex(), true);
  }

 private:
  std::vector<ref_ptr<BaseObject>> objects_;
};

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    std::string error;
    ASSERT_TRUE(platform::pinTestFonts(&error)) << error;
  }
  void TearDown() override { platform::pumpUntilIdle(); }
  // The wizard, which holds itself: the test keeps a plain pointer.
  Probe* make(int pages) {
    auto* probe = new Probe(&journal_, pages);
    platform::pumpUntilIdle();
    return probe;
  }
  static std::string text(Wizard* w, int item) { return w->toolbar()->getItem(item)->text.c_str(); }
  static bool enabled(Wizard* w, int item) { return w->toolbar()->getItem(item)->enabled; }

  Journal journal_;
};

TEST_F(WizardTest, ButtonsFollowThePages) {
  struct Case {
    int pages;
    char const* firstNext;
  } const cases[] = {{1, "Finish"}, {3, "Next"}};
  for (Case const& c : cases) {
    journal_ = Journal();
    Probe* w = make(c.pages);
    EXPECT_EQ(text(w, Wizard::NextItem), c.firstNext) << c.pages;
    EXPECT_FALSE(enabled(w, Wizard::BackItem)) << c.pages;
    EXPECT_EQ(text(w, Wizard::BackItem), "Back");
    EXPECT_EQ(text(w, Wizard::CancelItem), "Cancel");
    EXPECT_EQ(journal_.pages, std::vector<int>{0});
    w->onCancel();
    platform::pumpUntilIdle();
    EXPECT_EQ(journal_.destroyed, 1);
  }
  Probe* w = make(3);
  w->toolbar()->click(Wizard::NextItem);
  EXPECT_TRUE(enabled(w, Wizard::BackItem));
  EXPECT_EQ(w->cards()->getSelected(), 1);
  w->toolbar()->click(Wizard::NextItem);
  EXPECT_EQ(text(w, Wizard::NextItem), "Finish");
  w->toolbar()->click(Wizard::BackItem);
  EXPECT_EQ(text(w, Wizard::NextItem), "Next");
  w->showPage(1, true);
  EXPECT_EQ(text(w, Wizard::NextItem), "Finish") << "forced";
  w->onCancel();
}

TEST_F(WizardTest, PageHookSeesEachChangeOnce) {
  struct Case {
    char const* what;
    std::vector<char> steps;  // n next, b back, c cancel, x the window destroyed, s spoil page 0
    std::vector<int> pages;
  } const cases[] = {
      {"cancel at once", {'c'}, {0, -1}},
      {"finish", {'n', 'n'}, {0, 1, 2}},
      {"back then next", {'n', 'b', 'n', 'n'}, {0, 1, 0, 1, 2}},
      {"window closed", {'n', 'x'}, {0, 1, -1}},
      {"page fails", {'s', 'n', 'c'}, {0, -1}},
  };
  for (Case const& c : cases) {
    journal_ = Journal();
    Probe* w = make(2);
    for (char s : c.steps) {
      switch (s) {
        case 'n':
          w->onNext();
          break;
        case 'b':
          w->onBack();
          break;
        case 'c':
          w->onCancel();
          break;
        case 'x':
          w->topWindow()->getWindow()->destroy();
          break;
        case 's':
          w->spoil(0);
          break;
      }
      platform::pumpUntilIdle();
    }
    EXPECT_EQ(journal_.pages, c.pages) << c.what;
    EXPECT_EQ(journal_.released, 1) << c.what;
    EXPECT_EQ(journal_.destroyed, 1) << c.what;
  }
}

TEST_F(WizardTest, BusyAndReleaseAfterTheLastReply) {
  Probe* w = make(2);
  ref_ptr<Probe> watch = w;
  w->setBusy(false);
  EXPECT_FALSE(enabled(w, Wizard::NextItem));
  EXPECT_FALSE(enabled(w, Wizard::BackItem));
  w->toolbar()->click(Wizard::NextItem);
  EXPECT_EQ(w->currentIndex(), 0) << "a busy Next does nothing";
  w->setBusy(true);
  EXPECT_TRUE(enabled(w, Wizard::NextItem));
  // Two requests outstanding when the wizard finishes: it lets go of itself after the second.
  w->holdRequest(1, new BaseObject);
  w->holdRequest(2, new BaseObject);
  w->onNext();
  w->onNext();
  EXPECT_TRUE(w->isClosed());
  EXPECT_EQ(journal_.pages, (std::vector<int>{0, 1, 2}));
  w->setBusy(false);
  EXPECT_TRUE(enabled(w, Wizard::NextItem)) << "setBusy after close changes nothing";
  w->dropRequest(1);
  w->releaseWhenIdle();
  EXPECT_EQ(journal_.released, 0);
  w->dropRequest(2);
  w->releaseWhenIdle();
  w->releaseWhenIdle();
  EXPECT_EQ(journal_.released, 1);
  // Nothing is held once released.
  w->holdRequest(3, new BaseObject);
  EXPECT_EQ(w->pendingCount(), 0u);
  platform::pumpUntilIdle();
  EXPECT_EQ(journal_.pages, (std::vector<int>{0, 1, 2})) << "no -1 after the finish";
  EXPECT_EQ(journal_.destroyed, 0) << "the test's reference";
  watch = nullptr;
  EXPECT_EQ(journal_.destroyed, 1);
}

// After the hook jumped, the page shown at the end has the keyboard focus, not the page the jump
// hid: the user types into the page they see.
TEST_F(WizardTest, TheFocusStaysOnThePageAHookJumpedTo) {
  auto* w = new Jumper(3);
  w->topWindow()->getWindow()->show(true);
  platform::pumpUntilIdle();
  auto handle = [&](int index) {
    return static_cast<IWindow*>(w->page(index)->getInterface(iid::window))->getHandle();
  };
  HWND first = handle(0);
  EXPECT_TRUE(GetFocus() == first || IsChild(first, GetFocus()));
  w->onNext();
  platform::pumpUntilIdle();
  EXPECT_EQ(w->currentIndex(), 2);
  HWND last = handle(2);
  HWND focus = GetFocus();
  EXPECT_TRUE(focus == last || IsChild(last, focus)) << "the focus went to a hidden page";
  EXPECT_FALSE(focus == handle(1) || IsChild(handle(1), focus));
  w->onCancel();
}

}  // namespace wizardtest
