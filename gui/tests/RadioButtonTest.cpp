// Radio buttons as sequences of input over two groups (A, B and C, D): clicks check one button
// and uncheck the rest of its group only, a press released outside clicks nothing, Space clicks
// once however long it repeats, the focus given to an unchecked button checks it, setChecked
// tells nobody; clickEvent hears every click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlBench.h"
#include "gui/control/RadioButton.h"
#include "gui/layout/Pane.h"
#include "gui/window/WindowEvent.h"

namespace {

namespace hl = platform::headless;
using guitest::ControlTest;

class ClickCounter : public RefCountedAs<EventListener> {
 public:
  explicit ClickCounter(IWindow* window) : window_(window) {}
  void onEvent(IEvent* event) override {
    auto* e = dynamic_cast<WindowEvent*>(event);
    ASSERT_TRUE(e);
    EXPECT_EQ(static_cast<IWindow*>(e->window.get()), window_);
    EXPECT_EQ(e->code, unsigned(WM_COMMAND));
    EXPECT_EQ(e->subCode, unsigned(BN_CLICKED));
    ++clicks;
  }
  int clicks = 0;

 private:
  IWindow* window_;
};

enum Action { click, releaseOutside, spaceDown, spaceRepeat, spaceUp, check, uncheck };

struct Step {
  Action action;
  int button;           // 0 to 3: A to D
  char const* checked;  // "1" or "0" per button, A first
  char const* clicks;   // clicks heard so far per button
};

class RadioButtonTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    char const* names[] = {"Alpha", "Beta", "Gamma", "Delta"};
    for (int i = 0; i < 4; ++i) {
      buttons_.push_back(createRadioButton(frame->window, names[i], i % 2 == 0));
      ASSERT_TRUE(buttons_.back());
      counters_.push_back(new ClickCounter(buttons_.back()->getWindow()));
      buttons_.back()->clickEvent()->addListener(counters_.back());
      place(buttons_.back()->getWindow(), Rect(10, 10 + 30 * i, 150, 30 + 30 * i));
    }
  }
  void TearDown() override {
    for (unsigned i = 0; i < buttons_.size(); ++i)
      buttons_[i]->clickEvent()->removeListener(counters_[i]);
    buttons_.clear();
    ControlTest::TearDown();
  }
  std::string checkedNow() const {
    std::string s;
    for (auto const& b : buttons_)
      s += b->isChecked() ? '1' : '0';
    return s;
  }
  std::string clicksNow() const {
    std::string s;
    for (auto const& c : counters_)
      s += char('0' + c->clicks);
    return s;
  }
  void run(std::vector<Step> const& steps) {
    for (unsigned i = 0; i < steps.size(); ++i) {
      Step const& s = steps[i];
      IWindow* window = buttons_[unsigned(s.button)]->getWindow();
      Point in = onScreen(window, 8, 10);
      Point out = onScreen(window, 8, 60);
      switch (s.action) {
        case click:
          hl::click(in.x, in.y);
          break;
        case releaseOutside:
          hl::moveMouse(in.x, in.y);
          hl::mouseButton(0, true);
          settle();
          hl::moveMouse(out.x, out.y);
          hl::mouseButton(0, false);
          break;
        case spaceDown:
          window->setFocus();
          window->sendMessage(WM_KEYDOWN, VK_SPACE, 1);
          break;
        case spaceRepeat:
          window->sendMessage(WM_KEYDOWN, VK_SPACE, LPARAM(1 | (1 << 30)));
          break;
        case spaceUp:
          window->sendMessage(WM_KEYUP, VK_SPACE, LPARAM(1 | (1u << 30) | (1u << 31)));
          break;
        case check:
        case uncheck:
          buttons_[unsigned(s.button)]->setChecked(s.action == check);
          break;
      }
      settle();
      EXPECT_EQ(checkedNow(), s.checked) << "step " << i;
      EXPECT_EQ(clicksNow(), s.clicks) << "step " << i;
    }
  }

  std::vector<ref_ptr<RadioButton>> buttons_;
  std::vector<ref_ptr<ClickCounter>> counters_;
};

TEST_F(RadioButtonTest, AClickChecksItsButtonAndUnchecksOnlyItsOwnGroup) {
  run({
      {click, 0, "1000", "1000"},
      {click, 1, "0100", "1100"},
      {click, 2, "0110", "1110"},
      {releaseOutside, 3, "0110", "1110"},
      {click, 3, "0101", "1111"},
      // A click on the checked button is still a click.
      {click, 3, "0101", "1112"},
  });
  EXPECT_FALSE(buttons_[3]->getWindow()->hasCapture());
}

TEST_F(RadioButtonTest, SpaceClicksOnceOnItsReleaseAndSetCheckedTellsNobody) {
  run({
      {check, 0, "1000", "0000"},
      {check, 1, "1100", "0000"},
      {uncheck, 0, "0100", "0000"},
      // The focus coming to an unchecked button by the keys checks it and tells, as on Win32;
      // Space then clicks it once more.
      {spaceDown, 2, "0110", "0010"},
      {spaceRepeat, 2, "0110", "0010"},
      {spaceRepeat, 2, "0110", "0010"},
      {spaceUp, 2, "0110", "0020"},
      {spaceDown, 0, "1010", "1020"},
      {spaceUp, 0, "1010", "2020"},
  });
}

TEST_F(RadioButtonTest, TheFirstOfEachGroupStartsItAndIsItsTabStop) {
  for (unsigned i = 0; i < buttons_.size(); ++i) {
    DWORD style = buttons_[i]->getWindow()->getStyle();
    DWORD first = WS_GROUP | WS_TABSTOP;
    EXPECT_EQ(style & first, i % 2 == 0 ? first : 0u) << i;
    EXPECT_EQ(style & BS_TYPEMASK, DWORD(BS_AUTORADIOBUTTON)) << i;
    EXPECT_EQ(buttons_[i]->getWindow()->getClassName(), string("Button"));
  }
}

TEST_F(RadioButtonTest, PreferredSizeIsTheCaptionBesideTheSystemMark) {
  // The mark is one cell of the system's 4 by 3 sheet of check boxes.
  HBITMAP sheet = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECKBOXES));
  ASSERT_TRUE(sheet);
  BITMAP info{};
  ASSERT_TRUE(GetObjectW(sheet, sizeof info, &info));
  DeleteObject(sheet);
  Point mark{info.bmWidth / 4, info.bmHeight / 3};
  ref_ptr<DC> dc = createMeasureDC(buttons_[0]->getWindow());
  Point text = dc->getTextExtent("Alpha");
  Point size = buttons_[0]->getPreferredSize(0, 0);
  EXPECT_EQ(size, (Point{text.x + mark.x + 6, std::max(text.y, mark.y)}));
  EXPECT_EQ(windowOf(buttons_[0].get()), static_cast<IWindow*>(buttons_[0]->getWindow()))
      << "placed by panes";
}

}  // namespace
