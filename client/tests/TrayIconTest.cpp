// The tray icon as the notification area records it: added with its image, each operation one
// request, texts cut to their fields (a 200-character tip shows its first 127), repeated hides
// changing nothing on the screen, and the icon gone the moment the object is released.
#include <gtest/gtest.h>

#include "MainTesting.h"
#include "client/main/TrayIcon.h"
#include "gui/control/Control.h"
#include "gui/window/WindowClasses.h"

namespace {

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    widget_ = new testing_main::PlainWidget;
    owner_ = createCanvasWindow(nullptr, widget_, WS_POPUP, 0, false, true);
    ASSERT_TRUE(owner_);
    image_ = programImage(2012);
  }
  void TearDown() override {
    if (owner_)
      owner_->destroy();
  }
  platform::TrayIconState state() {
    platform::TrayIconState s;
    EXPECT_TRUE(platform::trayIconState(owner_->getHandle(), 3, &s));
    return s;
  }

  testing_main::MainWorld world_;
  ref_ptr<testing_main::PlainWidget> widget_;
  ref_ptr<Window> owner_;
  ref_ptr<Icon> image_;
};

TEST_F(TrayIconTest, OperationsReachTheNotificationArea) {
  unsigned long requests = platform::trayRequestCount();
  ref_ptr<TrayIcon> icon = createTrayIcon(owner_, image_, 3);
  EXPECT_EQ(state().icon, image_->getHandle());
  EXPECT_EQ(state().callbackMessage, 0u) << "silent until a callback message is set";
  icon->setCallbackMessage(0x8001);
  EXPECT_EQ(state().callbackMessage, 0x8001u);
  ref_ptr<Icon> other = programImage(2010);
  icon->setIcon(other);
  EXPECT_EQ(state().icon, other->getHandle());
  icon->setTooltip("admin@10.0.0.1 - The Zorv 6.43");
  EXPECT_EQ(state().tip, u"admin@10.0.0.1 - The Zorv 6.43");
  icon->showBalloon("gw", "service down");
  EXPECT_EQ(state().info, u"service down");
  EXPECT_EQ(state().infoTitle, u"gw");
  EXPECT_EQ(state().infoTimeout, 10000u);
  EXPECT_EQ(state().infoFlags, NIIF_INFO);
  icon->setFocus();
  EXPECT_EQ(state().focusRequests, 1u);
  EXPECT_EQ(platform::trayRequestCount() - requests, 6u) << "the addition and one request per operation";
  icon = nullptr;
  EXPECT_FALSE(platform::trayIconState(owner_->getHandle(), 3, nullptr)) << "gone with the last reference";
}

TEST_F(TrayIconTest, TextsAreCutToTheirFields) {
  ref_ptr<TrayIcon> icon = createTrayIcon(owner_, image_, 3);
  struct Case {
    int length;
    unsigned tip, info, title;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {63, 63, 63, 63}, {127, 127, 127, 63}, {200, 127, 200, 63}, {300, 127, 255, 63}};
  for (Case const& c : cases) {
    string text;
    for (int i = 0; i < c.length; ++i)
      text += char('a' + i % 26);
    icon->setTooltip(text);
    icon->showBalloon(text, text);
    EXPECT_EQ(state().tip.size(), c.tip) << c.length;
    EXPECT_EQ(state().info.size(), c.info) << c.length;
    EXPECT_EQ(state().infoTitle.size(), c.title) << c.length;
  }
  // A cut never leaves half of a character that takes two UTF-16 units.
  string wide;
  for (int i = 0; i < 126; ++i)
    wide += "x";
  wide += "\xF0\x9F\x98\x80";  // one character, two units: 128 units in all
  icon->setTooltip(wide);
  EXPECT_EQ(state().tip, std::u16string(126, u'x'));
}

TEST_F(TrayIconTest, HidingTwiceChangesNothingOnTheScreen) {
  ref_ptr<TrayIcon> icon = createTrayIcon(owner_, image_, 3);
  int before = world_.display->trayUpdateCount();
  icon->setHidden(true);
  icon->setHidden(true);
  EXPECT_TRUE(state().hidden);
  icon->setHidden(false);
  icon->setHidden(false);
  EXPECT_FALSE(state().hidden);
  EXPECT_EQ(world_.display->trayUpdateCount() - before, 2);
}

}  // namespace
