// The logo pane: the image cycle on the virtual clock (also while hidden), its preferred size,
// the logo at the right edge over the gradient (and left of the window's edge in a narrow
// window, with no gradient), the hand cursor, and the link handed whole to the opener.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "MainTesting.h"
#include "client/main/LogoPane.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/WindowClasses.h"

namespace {

// Puts a LogoPane into a visible 600 by 120 parent window, since painted pixels are read back
// through the parent. Each test starts at image 0 with its own virtual clock.
class LogoPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    widget_ = new testing_main::PlainWidget;
    parent_ = createCanvasWindow(nullptr, widget_, WS_POPUP | WS_VISIBLE, 0, false, true);
    ASSERT_TRUE(parent_);
    SetWindowPos(parent_->getHandle(), nullptr, 0, 0, 600, 120, SWP_NOZORDER);
    logo_ = new LogoPane(parent_);
    ASSERT_TRUE(logo_->getWindow());
  }
  void TearDown() override { parent_->destroy(); }
  // Gives the pane the wanted width at the logo's own height, then paints and empties the event
  // loop, so that pixels read afterwards show the new layout.
  void place(int width) {
    Point size = logo_->logoSize();
    logo_->getWindow()->setRect(nullptr, Rect(0, 0, width, size.y), 0);
    UpdateWindow(parent_->getHandle());
    platform::pumpUntilIdle();
  }
  // The logo image's own pixel.
  COLORREF imagePixel(int frame, int x, int y) {
    // Image n is bitmap resource 2100 + n, so frame 1 is 2101. The bitmap must be selected out of
    // the DC before it is deleted, as GDI does not delete a selected bitmap.
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(2100 + frame));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return c;
  }
  // Takes a point in the pane's own coordinates and maps it to the parent's, whose handle the
  // headless display is asked for.
  COLORREF shown(int x, int y) {
    POINT p{x, y};
    MapWindowPoints(logo_->getWindow()->getHandle(), parent_->getHandle(), &p, 1);
    return platform::headless::pixel(parent_->getHandle(), p.x, p.y);
  }

  // Declared first so that it is destroyed last: the references to the windows below are released
  // while the application context still exists.
  testing_main::MainWorld world_;
  ref_ptr<testing_main::PlainWidget> widget_;
  ref_ptr<Window> parent_;
  ref_ptr<LogoPane> logo_;
};

TEST_F(LogoPaneTest, TheImageChangesEveryTenSecondsAlsoWhileHidden) {
  EXPECT_EQ(logo_->frame(), 0);
  const int expected[] = {1, 2, 3, 0, 1};
  // Each round advances 9900 + 100 ms, checking the old image just before the change and the new
  // one at it. The pane is hidden from the third round on, so the changes at 30, 40 and 50
  // seconds, including the wrap from 3 to 0, happen unseen.
  for (int i = 0; i < 5; ++i) {
    if (i == 2)
      logo_->getWindow()->show(false);
    world_.advance(9900);
    EXPECT_EQ(logo_->frame(), i == 0 ? 0 : expected[i - 1]) << "not before ten seconds, step " << i;
    world_.advance(100);
    EXPECT_EQ(logo_->frame(), expected[i]) << i;
  }
}

TEST_F(LogoPaneTest, PreferredSizeLeavesRoomBesideTheLogo) {
  Point logo = logo_->logoSize();
  ASSERT_GT(logo.x, 0);
  ASSERT_GT(logo.y, 0);
  struct Case {
    int hint;
    int width;
  };
  // The width is the larger of the hint and the logo plus 50: one below that minimum is raised to
  // it, one above is taken as it is. The height stays the logo's.
  const Case cases[] = {{-1, logo.x + 50},
                        {0, logo.x + 50},
                        {logo.x + 49, logo.x + 50},
                        {logo.x + 51, logo.x + 51},
                        {2000, 2000}};
  for (Case const& c : cases) {
    EXPECT_EQ(logo_->getPreferredSize(c.hint, -1), Point(c.width, logo.y)) << c.hint;
  }
}

TEST_F(LogoPaneTest, TheLogoSitsAtTheRightEdgeOverTheGradient) {
  Point logo = logo_->logoSize();
  place(logo.x + 200);
  // The pane is 200 wider than the logo, so columns 0 to 199 are gradient and the logo starts at
  // 200. The gradient begins in the system's face colour and ends near (212, 208, 200) beside the
  // logo.
  int x = 200;
  EXPECT_EQ(shown(x, 0), imagePixel(0, 0, 0));
  EXPECT_EQ(shown(x + logo.x - 1, logo.y - 1), imagePixel(0, logo.x - 1, logo.y - 1));
  EXPECT_EQ(shown(0, 1), GetSysColor(COLOR_3DFACE) & 0xFFFFFF);
  COLORREF right = shown(x - 1, 1);
  EXPECT_NEAR(GetRValue(right), 212, 3);
  EXPECT_NEAR(GetGValue(right), 208, 3);
  EXPECT_NEAR(GetBValue(right), 200, 3);
  // The next image after ten seconds.
  world_.advance(10000);
  UpdateWindow(parent_->getHandle());
  platform::pumpUntilIdle();
  EXPECT_EQ(shown(x, 0), imagePixel(1, 0, 0));
}

TEST_F(LogoPaneTest, ANarrowWindowShowsTheLogoCutAtItsLeftAndNoGradient) {
  Point logo = logo_->logoSize();
  int width = logo.x / 2;
  place(width);
  // The number of image columns lost at the left. A logo 101 wide would get a pane of 50 and a cut
  // of 51, so the pane's last column, 49, shows the image's last, 100.
  int cut = logo.x - width;
  for (int x : {0, 1, width - 1}) {
    EXPECT_EQ(shown(x, 0), imagePixel(0, cut + x, 0)) << x;
  }
}

TEST_F(LogoPaneTest, TheMouseShowsTheHandAndAClickOpensTheLink) {
  std::string record = world_.path("opened");
  std::vector<std::string> saved = platform::openerCommand();
  // The link is appended to this command; after "-c" and the script, "opener" becomes $0 and the
  // link $1. The quotes around $1 keep the link's & from splitting it. The setting outlives the
  // test, so the saved command is put back at the end.
  platform::setOpenerCommand({"/bin/sh", "-c", "printf '%s' \"$1\" > '" + record + "'", "opener"});
  LogoPane::setWebSiteLink("https://zorv.example/start?a=1&b=2");
  SendMessageW(logo_->getWindow()->getHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  SendMessageW(logo_->getWindow()->getHandle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  std::string opened;
  // The file may appear only some time after the click, so it is read again until it has text; a
  // missing file reads as empty.
  testing_transport::runUntil([&] {
    std::ifstream in(record);
    std::stringstream s;
    s << in.rdbuf();
    opened = s.str();
    return !opened.empty();
  });
  EXPECT_EQ(opened, "https://zorv.example/start?a=1&b=2");
  platform::setOpenerCommand(saved);
}

}  // namespace
