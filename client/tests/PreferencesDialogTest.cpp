// The preferences dialog opened from the main window's toolbar: its six switches in order over
// the record, one window however often it is asked for, each switch reaching the record through
// "Ok" alone, "Cancel" leaving the record as it was, the hide-to-tray switch greyed where no
// tray exists, and the status bar following the switch.
#include <gtest/gtest.h>

#include "MainTesting.h"
#include "client/main/MainWindow.h"
#include "client/main/PreferencesDialog.h"
#include "gui/view/CheckView.h"

namespace {

namespace hl = platform::headless;

// Takes one WM_QUIT off this thread's queue and tells whether there was one. Both ends of the
// message range are WM_QUIT, so other waiting messages stay queued.
bool takePreferencesQuit() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

// The helpers look the dialog up again on each call instead of keeping a pointer, because "Ok" and
// "Cancel" close it and the next open() makes a new one. All but open(), dialog() and record()
// need the dialog to be open.
class PreferencesDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OldMessage views;
    // The expected row values in TheSixSwitchesShowTheRecord begin with false because of this
    // setting.
    views.setBool("prefs-autoConnect", false);
    main_ = new MainWindow(string(world_.path("zorv.viw").c_str()));
    ASSERT_TRUE(main_->window());
    main_->load(views);
    world_.advance(MainWindow::pollMs);
  }
  void TearDown() override {
    // SetUp may have stopped at its assertion, leaving no window to destroy.
    if (main_ && main_->window())
      main_->window()->destroy();
    // Quit messages are taken both before and after pumping, so that one posted by either the
    // destroy or the release does not reach the next test.
    takePreferencesQuit();
    main_ = nullptr;
    platform::pumpUntilIdle();
    takePreferencesQuit();
    world_.display->setTrayAvailable(true);
  }
  // Presses "Preferences" in the main window's toolbar; the dialog open then, or null.
  PreferencesDialog* open() {
    main_->toolbar()->click(MainWindow::preferencesItem);
    platform::pumpUntilIdle();
    return dialog();
  }
  PreferencesDialog* dialog() {
    // The cast is unchecked and relies on the name "preferences" belonging to this dialog type.
    // Null after closing is what the tests take as proof that the window is gone.
    return static_cast<PreferencesDialog*>(main_->windowManager()->find("preferences", 0));
  }
  CheckView* row(int index) {
    auto const& views = dialog()->form()->viewGroups()[0]->views();
    // Null for an index past the end or a view that is not a CheckView. A negative index is not
    // caught.
    return index < int(views.size()) ? dynamic_cast<CheckView*>(views[size_t(index)].get()) : nullptr;
  }
  void clickBox(int index) {
    IWindow* box = row(index)->getBox()->getWindow();
    Rect r = box->getClientRect();
    // Half the height serves for both x and y, which lands near the left end however wide the box
    // is: a box 16 high is clicked at (8, 8).
    Point at = box->clientToScreen(Point{r.height() / 2, r.height() / 2});
    hl::click(at.x, at.y);
    platform::pumpUntilIdle();
  }
  void press(int item) {
    dialog()->toolbar()->click(item);
    platform::pumpUntilIdle();
  }
  // The six flags in the dialog's row order.
  std::vector<bool> record() {
    // The order must match the dialog's rows, since the tests use one index for both: entry 5 is
    // the status bar, which clickBox(5) switches.
    Preferences* p = main_->preferences();
    return {p->autoConnect,    p->autoReconnect, p->autoUpdate,
            p->hideOnMinimize, p->hideTrayIcon,  p->statusBar};
  }

  testing_main::MainWorld world_;
  ref_ptr<MainWindow> main_;
};

TEST_F(PreferencesDialogTest, TheSixSwitchesShowTheRecord) {
  main_->preferences()->autoUpdate = false;
  main_->preferences()->hideTrayIcon = true;
  ASSERT_TRUE(open());
  IWindow* frame = windowOf(dialog());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->getText(), "Preferences");
  EXPECT_TRUE(frame->isVisible());
  ASSERT_EQ(dialog()->form()->viewGroups()[0]->views().size(), size_t(PreferencesDialog::rowCount));
  std::vector<bool> shown;
  for (int i = 0; i < PreferencesDialog::rowCount; ++i) {
    ASSERT_TRUE(row(i));
    shown.push_back(row(i)->getValue());
  }
  EXPECT_EQ(shown, record());
  // The comparison with record() finds crossed rows. This literal also fixes the values
  // themselves, including the two flags changed above.
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, true, true}));
}

TEST_F(PreferencesDialogTest, ASecondPreferencesRaisesTheOpenOne) {
  PreferencesDialog* first = open();
  ASSERT_TRUE(first);
  IWindow* frame = windowOf(first);
  // Hidden first, so that being visible afterwards can only come from the second request.
  frame->show(false);
  EXPECT_EQ(open(), first);
  EXPECT_TRUE(frame->isVisible());
  // Closed, it is made anew.
  press(PreferencesDialog::cancelItem);
  EXPECT_FALSE(dialog());
  EXPECT_TRUE(open());
}

TEST_F(PreferencesDialogTest, EachSwitchReachesTheRecordOnlyThroughOk) {
  for (int i = 0; i < PreferencesDialog::rowCount; ++i) {
    SCOPED_TRACE(i);
    // Read afresh on each pass, because the flags changed through "Ok" stay changed: the second
    // pass starts with the first switch already flipped.
    std::vector<bool> before = record();
    ASSERT_TRUE(open());
    clickBox(i);
    EXPECT_NE(row(i)->getValue(), before[size_t(i)]);
    EXPECT_EQ(record(), before) << "nothing changes before Ok";
    press(PreferencesDialog::cancelItem);
    EXPECT_FALSE(dialog());
    EXPECT_EQ(record(), before) << "Cancel drops the click";

    ASSERT_TRUE(open());
    clickBox(i);
    press(PreferencesDialog::okItem);
    EXPECT_FALSE(dialog()) << "Ok closes the window";
    std::vector<bool> expected = before;
    // Just entry i is flipped, so a click that also altered one of the other five flags would fail
    // the comparison.
    expected[size_t(i)] = !expected[size_t(i)];
    EXPECT_EQ(record(), expected);
  }
}

TEST_F(PreferencesDialogTest, HidingToTheTrayIsOfferedOnlyWhereATrayExists) {
  struct Case {
    bool tray;
    bool enabled;
  };
  const Case cases[] = {{true, true}, {false, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.tray);
    // The tray is set before the dialog opens, so each case sees a dialog made under its own tray
    // state.
    world_.display->setTrayAvailable(c.tray);
    ASSERT_TRUE(open());
    for (int i = 0; i < PreferencesDialog::rowCount; ++i) {
      bool expected = i == PreferencesDialog::hideOnMinimizeRow ? c.enabled : true;
      EXPECT_EQ(row(i)->isEnabled(), expected) << i;
      EXPECT_EQ(row(i)->getBox()->getWindow()->isEnabled(), expected) << i;
    }
    // A greyed switch takes no click, and Ok keeps the flag as it was.
    bool before = main_->preferences()->hideOnMinimize;
    clickBox(PreferencesDialog::hideOnMinimizeRow);
    press(PreferencesDialog::okItem);
    // The flag starts true in both cases: with a tray the click makes it false, without one it
    // stays true. The next line restores it for the following pass.
    EXPECT_EQ(main_->preferences()->hideOnMinimize, c.enabled ? !before : before);
    main_->preferences()->hideOnMinimize = true;
  }
}

TEST_F(PreferencesDialogTest, TheStatusBarFollowsTheSwitchWithinThreeSeconds) {
  ASSERT_TRUE(main_->statusBar());
  // The bar is there at the start, so the first click must turn it off and the second must bring
  // it back.
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    ASSERT_TRUE(open());
    clickBox(5);
    press(PreferencesDialog::okItem);
    ASSERT_EQ(main_->preferences()->statusBar, on);
    world_.advance(3000);
    EXPECT_EQ(main_->statusBar() != nullptr, on);
  }
}

}  // namespace
