// The chart pane and window on the headless display with the virtual clock: the shown range and
// the scroll bar for every interval and data span (everything, wider, narrower, following or
// scrolled back, the span shrinking, no data), scrolling by seconds, scroll-bar codes and the
// wheel, the focus on a click, the slider and the interval box, the context menu, the settings
// loaded in part or with values out of range, and "Export" asking for "chart".
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "BarsBench.h"
#include "ControlBench.h"
#include "drawing/FileDialogs.h"
#include "drawing/chart/LineChartDrawer.h"
#include "gui/chart/ChartPane.h"
#include "gui/chart/ChartWindow.h"
#include "platform/WinControls.h"
#include "platform/WinInput.h"
#include "platform/WinMenu.h"
#include "platform/WinUser.h"
#include "runtime/tests/StdoutCapture.h"

namespace chart_pane_test {

// A line chart whose data span the test sets.
class SpanChart final : public LineChartDrawer {
 public:
  SpanChart() : LineChartDrawer(nullptr) {}
  // The tests assign span and then call updateScroll, which is when the pane takes in the new
  // data.
  ChartRange getDataTimeSpan() override { return span; }
  ChartRange span{1000.5, 8200.2};
};

struct ScrollBar {
  int min, max;
  unsigned page;
  int pos;
};

class ChartPaneTest : public guitest::ControlTest {
 protected:
  void SetUp() override {
    guitest::ControlTest::SetUp();
    frame_ = frame;
    chart_ = new SpanChart;
  }
  // The references go before the base fixture takes down the frame that the pane and window were
  // created in, and the chart goes after the two that use it.
  void TearDown() override {
    window_ = nullptr;
    pane_ = nullptr;
    chart_ = nullptr;
    guitest::ControlTest::TearDown();
  }
  // This replaces pane_, so a test that makes several panes destroys the old one's window first.
  ChartPane* makePane() {
    pane_ = new ChartPane(frame_->window, chart_, Point{100, 100});
    pane_->getWindow()->setRect(nullptr, Rect(0, 0, 600, 400), 0);
    return pane_;
  }
  std::string boxText() { return window_->intervalBox()->getWindow()->getText().c_str(); }
  // The values are read back from the window's real scroll bar and not from the pane's own state.
  // If the read fails the test is marked as failed, and the zeroed structure gives zeros.
  ScrollBar bar() {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    EXPECT_TRUE(GetScrollInfo(pane_->getHandle(), SB_HORZ, &si));
    return ScrollBar{si.nMin, si.nMax, si.nPage, si.nPos};
  }
  // Shown from position p (not following) with a 3600-second interval over the default span.
  void scrolledTo(int64_t p) {
    pane_->setInterval(3600);
    pane_->updateScroll();
    pane_->scrollBy(p - pane_->position());
    ASSERT_EQ(pane_->position(), p);
  }

  guitest::TestWidget* frame_ = nullptr;
  ref_ptr<SpanChart> chart_;
  ref_ptr<ChartPane> pane_;
  ref_ptr<ChartWindow> window_;
};

TEST_F(ChartPaneTest, ShownRangeAndScrollBarFollowTheData) {
  // scrolledTo and scrollbar are part of the set-up; range, follow and the two bar values are what
  // must come of it. A range of none means that the chart is given no limits and shows all its
  // data.
  struct Case {
    char const* name;
    ChartRange span;
    double interval;
    int64_t scrolledTo;  // -1: following
    bool scrollbar;
    ChartRange range;
    bool follow;
    int barMax;
    int barPos;
  };
  // Following a 3600-second interval, the range ends at 8201 and starts at 4601, which is position
  // 7201 - 3600 = 3601 from the data's start. The bar's maximum is the last second, 7200. The
  // 10000-second interval keeps the same end and starts before the data, at 8201 - 10000 = -1799.
  // After 2038 the bar still holds small numbers, since it counts from the data's start: 86400
  // seconds give 86399, and 86400 - 3600 = 82800.
  ChartRange const none = noChartRange;
  // Span 1000.5 .. 8200.2: whole seconds 1000 .. 8201, 7201 in all.
  std::vector<Case> const cases = {
      {"everything", {1000.5, 8200.2}, 0, -1, true, none, true, 0, 0},
      {"everything (DBL_MAX)", {1000.5, 8200.2}, DBL_MAX, -1, true, none, true, 0, 0},
      {"an interval wider than the data", {1000.5, 8200.2}, 10000, -1, true, {-1799, 8201}, true, 0, 0},
      {"narrower, following", {1000.5, 8200.2}, 3600, -1, true, {4601, 8201}, true, 7200, 3601},
      {"narrower, scrolled back", {1000.5, 8200.2}, 3600, 100, true, {1100, 4700}, false, 7200, 100},
      {"no scroll bar", {1000.5, 8200.2}, 3600, -1, false, {4601, 8201}, true, 0, 0},
      {"no data", {DBL_MAX, -DBL_MAX}, 3600, -1, true, none, true, 0, 0},
      {"no data (none)", noChartRange, 3600, -1, true, none, true, 0, 0},
      {"an unbounded span", {-INFINITY, 5}, 3600, -1, true, none, true, 0, 0},
      {"after 2038",
       {4102444800.0, 4102531200.0},
       3600,
       -1,
       true,
       {4102527600.0, 4102531200.0},
       true,
       86399,
       82800},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Chart and pane are new for each case, so no position or following state carries over.
    chart_ = new SpanChart;
    makePane();
    // Scrolling back happens over the default span, before the case's own span is set.
    if (c.scrolledTo >= 0)
      scrolledTo(c.scrolledTo);
    chart_->span = c.span;
    pane_->setInterval(c.interval);
    pane_->setScrollbarShown(c.scrollbar);
    pane_->updateScroll();
    EXPECT_EQ(chart_->getFixedTimeRange(), c.range)
        << chart_->getFixedTimeRange().min << " " << chart_->getFixedTimeRange().max;
    EXPECT_EQ(pane_->follow(), c.follow);
    ScrollBar b = bar();
    EXPECT_EQ(b.max, c.barMax);
    // With a maximum of 0 there is nothing to scroll, so position and page are left unchecked.
    if (c.barMax > 0) {
      EXPECT_EQ(b.pos, c.barPos);
      EXPECT_EQ(b.page, 3600u);
    }
    // The next pane is created in the same frame, so this one's window goes first.
    pane_->getWindow()->destroy();
  }
}

TEST_F(ChartPaneTest, TheSpanShrinkingBelowThePositionFollowsAgain) {
  makePane();
  scrolledTo(3000);
  EXPECT_FALSE(pane_->follow());
  chart_->span = ChartRange{1000.5, 5000};
  // The data now covers 1000 .. 5000, which is 4000 seconds, so the furthest position is 4000 -
  // 3600 = 400. The old 3000 is pulled back to it, and standing at the end means following.
  pane_->updateScroll();
  EXPECT_EQ(pane_->position(), 400);
  EXPECT_TRUE(pane_->follow());
  EXPECT_EQ(chart_->getFixedTimeRange(), (ChartRange{1400, 5000}));
  // New data while following: the range slides with the newest.
  chart_->span = ChartRange{1000.5, 6000};
  // There are now 5000 seconds, so the end position moves to 1400 and the range to 2400 .. 6000.
  pane_->updateScroll();
  EXPECT_EQ(chart_->getFixedTimeRange(), (ChartRange{2400, 6000}));
}

TEST_F(ChartPaneTest, ScrollingBySecondsAndByTheBar) {
  makePane();
  pane_->setInterval(3600);
  pane_->updateScroll();
  // From the end, 3601 - 900 = 2701, and the range starts at 1000 + 2701 = 3701. Leaving the end
  // switches following off.
  pane_->scrollBy(-900);
  EXPECT_EQ(pane_->position(), 2701);
  EXPECT_FALSE(pane_->follow());
  EXPECT_EQ(chart_->getFixedTimeRange(), (ChartRange{3701, 7301}));
  // Going too far stops at the end, and reaching the end switches following on again.
  pane_->scrollBy(100000);
  EXPECT_EQ(pane_->position(), 3601);
  EXPECT_TRUE(pane_->follow());
  pane_->scrollBy(-100000);
  EXPECT_EQ(pane_->position(), 0);
  EXPECT_EQ(chart_->getFixedTimeRange(), (ChartRange{1000, 4600}));

  // A line is a quarter of the interval, 900 seconds: 2000 gives 1100 or 2900. A page is the whole
  // interval, so 2000 - 3600 stops at 0 and 2000 + 3600 stops at 3601, where following starts.
  // SB_ENDSCROLL leaves the position alone.
  struct Case {
    WORD code;
    int64_t position;
    bool follow;
  };
  // From 2000 with a 3600-second interval (page 3600, end 3601).
  std::vector<Case> const cases = {{SB_LINELEFT, 1100, false},   {SB_LINERIGHT, 2900, false},
                                   {SB_PAGELEFT, 0, false},      {SB_PAGERIGHT, 3601, true},
                                   {SB_THUMBTRACK, 1234, false}, {SB_TOP, 0, false},
                                   {SB_BOTTOM, 3601, true},      {SB_ENDSCROLL, 2000, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.code);
    scrolledTo(2000);
    // The message's high word is 0, so the 1234 expected for SB_THUMBTRACK has to come from the
    // window's track position. The other codes take no notice of it.
    pane_->getWindow()->setHScrollTrackPos(1234, false);
    pane_->getWindow()->sendMessage(WM_HSCROLL, MAKEWPARAM(c.code, 0), 0);
    EXPECT_EQ(pane_->position(), c.position);
    EXPECT_EQ(pane_->follow(), c.follow);
  }
  // A control's scroll message is not the pane's.
  scrolledTo(2000);
  // A handle in lParam marks the message as coming from a scroll-bar control. Had it been taken
  // for the pane's own, SB_TOP would have moved the position to 0.
  pane_->getWindow()->sendMessage(WM_HSCROLL, MAKEWPARAM(SB_TOP, 0), LPARAM(frame_->hwnd()));
  EXPECT_EQ(pane_->position(), 2000);
}

TEST_F(ChartPaneTest, WheelScrollsAQuarterIntervalBackAndAClickTakesTheFocus) {
  makePane();
  pane_->setInterval(3600);
  // No direct updateScroll here: updating the window is enough to bring the pane to the end
  // position.
  pane_->getWindow()->update();
  EXPECT_TRUE(pane_->follow());
  EXPECT_EQ(pane_->position(), 3601);
  pane_->getWindow()->sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(GetFocus(), pane_->getHandle());
  // The high word is the wheel's turn. One notch of 120 goes back 900 seconds, from 3601 to 2701.
  pane_->getWindow()->sendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(pane_->position(), 2701);
  EXPECT_FALSE(pane_->follow());
  // Two notches the other way make 1800 seconds, and 2701 + 1800 stops at 3601. The cast to WORD
  // keeps the negative turn within the 16 bits that the high word has.
  pane_->getWindow()->sendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-240)), 0);
  EXPECT_EQ(pane_->position(), 3601);
  EXPECT_TRUE(pane_->follow());
  // Showing everything, nothing scrolls.
  pane_->setInterval(0);
  pane_->getWindow()->update();
  pane_->getWindow()->sendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_TRUE(pane_->follow());
  EXPECT_TRUE(chart_->getFixedTimeRange().isNone());
  int contexts = 0;
  pane_->contextEvent()->addListener(new guitest::FunctionListener([&](IEvent*) { ++contexts; }));
  pane_->getWindow()->sendMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(contexts, 1);
}

TEST_F(ChartPaneTest, SliderScale) {
  // The left end is the shortest interval, 10 seconds. The right end, 200, gives 0 for everything,
  // so the longest real interval is at 199, a little under 86400000 seconds.
  EXPECT_EQ(ChartWindow::sliderToInterval(0), 10);
  EXPECT_EQ(ChartWindow::sliderToInterval(200), 0);
  EXPECT_LT(ChartWindow::sliderToInterval(199), 86400000);
  EXPECT_GT(ChartWindow::sliderToInterval(199), 86400000 * 0.9);
  struct Case {
    double seconds;
    int position;
  };
  // 0 and DBL_MAX both mean everything and go to 200. Intervals off the scale stop at its ends: 5
  // seconds at 0, 1e12 at 200. Between them the position is rounded down: 73 stands for about 3402
  // seconds, and 3600 still gives 73.
  std::vector<Case> const cases = {{0, 200},   {DBL_MAX, 200}, {10, 0},    {5, 0},
                                   {3600, 73}, {86400, 113},   {1e12, 200}};
  for (Case const& c : cases)
    EXPECT_EQ(ChartWindow::intervalToSlider(c.seconds), c.position) << c.seconds;
  // As positions are rounded down, a tiny error in the way there and back could land on p - 1. The
  // factor lifts the interval just over the boundary.
  for (int p = 0; p < 200; p += 7)
    EXPECT_EQ(ChartWindow::intervalToSlider(ChartWindow::sliderToInterval(p) * (1 + 1e-9)), p) << p;
}

// It records what was asked and opens no dialog. The listener is not called, so a request stays
// unanswered.
class FakeDialogs final : public IFileDialogs {
 public:
  int32_t saveFile(string const& extension, string const& description, string const& suggestedName, HWND,
                   Listener const&) override {
    asked.push_back(std::string(extension.c_str()) + " " + suggestedName.c_str());
    return 1;
  }
  void bringToFront(int32_t) override {}
  void cancel(int32_t) override {}
  std::vector<std::string> asked;
};

TEST_F(ChartPaneTest, WindowToolbarSliderAndBox) {
  int settings = 0;
  window_ = new ChartWindow(frame_->window, chart_, [&] { ++settings; });
  windowOf(window_->border())->setRect(nullptr, Rect(0, 0, 600, 400), 0);
  ASSERT_NE(window_->toolbar(), nullptr);
  EXPECT_TRUE(window_->toolbarShown());
  EXPECT_NE(window_->toolbar()->getItem(chart_window::settingsItem), nullptr);
  EXPECT_EQ(window_->toolbar()->getItem(chart_window::settingsItem)->text, "Settings");
  EXPECT_EQ(window_->toolbar()->getItem(chart_window::exportItem)->text, "Export");
  window_->toolbar()->click(chart_window::settingsItem);
  EXPECT_EQ(settings, 1);
  // A new window shows everything, and the three places agree on it: interval 0 in the pane, "all"
  // in the box, 200 on the slider.
  EXPECT_EQ(window_->pane()->interval(), 0);
  EXPECT_EQ(boxText(), "all");
  int32_t position = -1;
  window_->slider()->getValue(&position);
  EXPECT_EQ(position, 200);

  // The slider moved by the user.
  window_->slider()->getWindow()->sendMessage(TBM_SETPOS, TRUE, 73);
  window_->slider()->onNotify(nullptr);
  // The window cuts the slider's value to whole seconds: 3402 here, which is 56 * 60 + 42 and
  // reads "00:56:42".
  EXPECT_EQ(window_->pane()->interval(), std::floor(ChartWindow::sliderToInterval(73)));
  EXPECT_EQ(boxText(), "00:56:42");
  window_->slider()->getWindow()->sendMessage(TBM_SETPOS, TRUE, 0);
  window_->slider()->onNotify(nullptr);
  EXPECT_EQ(window_->pane()->interval(), 10);

  // A preset chosen in the box.
  ComboBox* box = window_->intervalBox();
  HWND boxHandle = box->getWindow()->getHandle();
  // Choosing by program is not the user's choice, so the test itself sends the box's parent the
  // command a combo box would send: its id in the low word, the notification in the high word, its
  // handle in lParam.
  box->setSelectedId(86400);
  SendMessageW(GetParent(boxHandle), WM_COMMAND,
               MAKEWPARAM(WORD(GetWindowLongPtrW(boxHandle, GWLP_ID)), CBN_SELENDOK), LPARAM(boxHandle));
  EXPECT_EQ(window_->pane()->interval(), 86400);
  window_->slider()->getValue(&position);
  EXPECT_EQ(position, 113);
  // A typed interval, then a text that is none.
  box->setText("1d 01:00:00");
  SendMessageW(GetParent(boxHandle), WM_COMMAND,
               MAKEWPARAM(WORD(GetWindowLongPtrW(boxHandle, GWLP_ID)), CBN_EDITCHANGE), LPARAM(boxHandle));
  // One day and one hour: 86400 + 3600 = 90000. The unreadable text after it must leave this value
  // as it is.
  EXPECT_EQ(window_->pane()->interval(), 90000);
  box->setText("soon");
  SendMessageW(GetParent(boxHandle), WM_COMMAND,
               MAKEWPARAM(WORD(GetWindowLongPtrW(boxHandle, GWLP_ID)), CBN_EDITCHANGE), LPARAM(boxHandle));
  EXPECT_EQ(window_->pane()->interval(), 90000);

  // setInterval shows the interval in both controls.
  window_->setInterval(7200);
  EXPECT_EQ(boxText(), "02:00:00");
  window_->slider()->getValue(&position);
  EXPECT_EQ(position, ChartWindow::intervalToSlider(7200));
  // Without a settings action there is no "Settings".
  window_->border()->getWindow()->destroy();
  window_ = new ChartWindow(frame_->window, chart_);
  EXPECT_EQ(window_->toolbar()->getItem(chart_window::settingsItem), nullptr);
}

struct MenuItem {
  int id;
  bool checked;
  bool operator==(MenuItem const&) const = default;
};

// Reads a menu by position, as submenus have no command id of their own. They get -100 here, so a
// whole menu can be compared as one list.
std::vector<MenuItem> itemsOf(HMENU menu) {
  std::vector<MenuItem> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    UINT command = GetMenuItemID(menu, i);
    HMENU sub = GetSubMenu(menu, i);
    // The submenu is asked about first because GetMenuItemID answers -1 for an item that opens
    // one, which is no command to convert.
    int id = sub ? -100 : int(itemIdOfCommand(command));
    out.push_back(MenuItem{id, (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_CHECKED) != 0});
  }
  return out;
}

TEST_F(ChartPaneTest, ContextMenuAndItsChoices) {
  window_ = new ChartWindow(frame_->window, chart_);
  window_->setInterval(3600);
  chart_->setLegendPosition(legend_position::left);
  ref_ptr<IMenu> menu = window_->makeContextMenu();
  HMENU top = menu->getHandle();
  // Two submenus, legend and scale, then the switches for the toolbar and the scroll bar.
  ASSERT_EQ(GetMenuItemCount(top), 4);
  std::vector<MenuItem> legend = itemsOf(GetSubMenu(top, 0));
  EXPECT_EQ(legend, (std::vector<MenuItem>{{-5, false}, {-6, false}, {-7, false}, {-8, true}, {-9, false}}));
  std::vector<MenuItem> scale = itemsOf(GetSubMenu(top, 1));
  // The scale's ids are the intervals in seconds, from the entry for everything, -1, up to
  // 31536000, which is 365 days. Only negative ids stand for something other than an interval.
  ASSERT_EQ(scale.size(), 29u);
  EXPECT_EQ(scale[0], (MenuItem{-1, false}));
  EXPECT_EQ(scale[14], (MenuItem{3600, true}));
  EXPECT_EQ(scale[28], (MenuItem{31536000, false}));
  EXPECT_EQ(itemsOf(top)[2], (MenuItem{-4, true}));
  EXPECT_EQ(itemsOf(top)[3], (MenuItem{-10, true}));

  window_->onMenuChoice(-5);
  EXPECT_EQ(chart_->getLegendPosition(), legend_position::hidden);
  window_->onMenuChoice(-9);
  EXPECT_EQ(chart_->getLegendPosition(), legend_position::right);
  stdout_capture::begin();
  window_->onMenuChoice(600);
  // The choice is logged through cout, and what is still in its buffer must be written out before
  // the capture ends.
  cout.flush();
  std::string log = stdout_capture::end();
  EXPECT_NE(log.find("id: 600\n"), std::string::npos) << log;
  EXPECT_EQ(window_->pane()->interval(), 600);
  EXPECT_EQ(boxText(), "00:10:00");
  window_->onMenuChoice(-1);
  EXPECT_EQ(window_->pane()->interval(), 0);
  // The menu is made again, as the first one was built while the interval was still 3600.
  menu = window_->makeContextMenu();
  EXPECT_EQ(itemsOf(GetSubMenu(menu->getHandle(), 1))[0], (MenuItem{-1, true}));
  // The same id switches the toolbar off and on. While it is off, toolbar() is null; once it is
  // back, the interval box shows the pane's current interval again.
  window_->onMenuChoice(-4);
  EXPECT_FALSE(window_->toolbarShown());
  EXPECT_EQ(window_->toolbar(), nullptr);
  window_->onMenuChoice(-4);
  EXPECT_TRUE(window_->toolbarShown());
  EXPECT_EQ(boxText(), "all");
  window_->onMenuChoice(-10);
  EXPECT_FALSE(window_->pane()->scrollbarShown());
}

TEST_F(ChartPaneTest, SettingsSavedAndLoadedInPart) {
  window_ = new ChartWindow(frame_->window, chart_);
  window_->setInterval(3600);
  chart_->setLegendPosition(legend_position::top);
  OldMessage saved;
  window_->save(saved);
  EXPECT_EQ(saved.getDouble("interval"), 3600);
  EXPECT_TRUE(saved.getBool("toolbar"));
  EXPECT_TRUE(saved.getBool("scrollbar"));
  EXPECT_EQ(saved.getU32("legend"), 1u);

  // Nothing stored keeps everything.
  window_->load(OldMessage());
  EXPECT_EQ(window_->pane()->interval(), 3600);
  EXPECT_TRUE(window_->toolbarShown());
  EXPECT_TRUE(window_->pane()->scrollbarShown());
  EXPECT_EQ(chart_->getLegendPosition(), legend_position::top);

  // store writes just the keys under test. The other expected values are those of the saved
  // settings: 3600, both bars shown, legend 1.
  struct Case {
    char const* name;
    std::function<void(OldMessage&)> store;
    double interval;
    bool toolbar;
    bool scrollbar;
    int legend;
  };
  // 600.7 is cut to 600. Legend 9 stops at 4, the last position. An interval that is negative or
  // not a number becomes 0, and an infinite one DBL_MAX, both of which show everything.
  std::vector<Case> const cases = {
      {"interval only", [](OldMessage& m) { m.setDouble("interval", 600.7); }, 600, true, true, 1},
      {"toolbar and scroll bar off",
       [](OldMessage& m) {
         m.setBool("toolbar", false);
         m.setBool("scrollbar", false);
       },
       3600, false, false, 1},
      {"legend only", [](OldMessage& m) { m.setU32("legend", 3); }, 3600, true, true, 3},
      {"a legend beyond the last", [](OldMessage& m) { m.setU32("legend", 9); }, 3600, true, true, 4},
      {"an interval not a number", [](OldMessage& m) { m.setDouble("interval", NAN); }, 0, true, true, 1},
      {"a negative interval", [](OldMessage& m) { m.setDouble("interval", -5); }, 0, true, true, 1},
      {"an infinite interval", [](OldMessage& m) { m.setDouble("interval", INFINITY); }, DBL_MAX, true, true,
       1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The full settings are loaded first, because a partial load keeps whatever is there. Without
    // this, the toolbar switched off in one case would still be off in the next.
    window_->load(saved);
    OldMessage m;
    c.store(m);
    window_->load(m);
    EXPECT_EQ(window_->pane()->interval(), c.interval);
    EXPECT_EQ(window_->toolbarShown(), c.toolbar);
    EXPECT_EQ(window_->pane()->scrollbarShown(), c.scrollbar);
    EXPECT_EQ(chart_->getLegendPosition(), c.legend);
  }
}

TEST_F(ChartPaneTest, ExportAsksForChart) {
  FakeDialogs dialogs;
  // The dialogs in use are kept and put back at the end, since the fake is a local of this test.
  IFileDialogs* before = setFileDialogs(&dialogs);
  window_ = new ChartWindow(frame_->window, chart_);
  window_->toolbar()->click(chart_window::exportItem);
  ASSERT_TRUE(popupPending());
  EXPECT_EQ(pendingPopupMenu()->getItemCount(), 6);
  // The click only leaves the menu pending, with no choice made. It is cancelled here, and the
  // export is then asked for directly.
  cancelPendingPopup(pendingPopupRequest());
  window_->exportAs(export_format::png);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  // The fake joins the extension and the suggested name with a space.
  EXPECT_EQ(dialogs.asked[0], "png chart");
  setFileDialogs(before);
}

}  // namespace chart_pane_test
