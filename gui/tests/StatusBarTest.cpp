// The status bar: fields replaced by id, unknown ids that change and repaint nothing, progress
// fills at their ends and past 32 bits, texts cut with a tooltip, the last field reaching the
// edge, fields under points and double clicks heard by a field's listener.
#include <gtest/gtest.h>

#include <string>

#include "BarsBench.h"
#include "GuiBench.h"
#include "gui/control/StatusBar.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/DialogCodes.h"
#include "gui/window/Tooltip.h"
#include "gui/window/WindowEvent.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

namespace hl = platform::headless;

// Drives a bar 500 pixels wide and 22 high through calls that name fields by id, then reads back
// rectangles, pixels, pending paint, tooltips and events. Expected positions are built from the
// width of a "W" in the default font, so they follow whatever font is in use. Changes only mark
// the window for painting; the helpers paint it on demand, and a test that expects no repaint must
// first use up what earlier calls left pending.
class StatusBarTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    frame_ = widget("frame");
    frame_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE);
    frame_->window->setRect(nullptr, Rect(20, 20, 520, 120), 0);
    bar_ = createStatusBar(frame_->window);
    bar_->getWindow()->setRect(nullptr, Rect(0, 70, 500, 92), 0);
    cw_ = charWidth();
  }
  void TearDown() override {
    bar_->getWindow()->destroy();
    bar_ = nullptr;
    guitest::GuiTest::TearDown();
  }
  int charWidth() {
    ref_ptr<DC> dc = createWindowDC(bar_->getWindow());
    dc->selectFont(getDefaultFont());
    return dc->getTextExtent("W").x;
  }
  int textWidth(const char* text) {
    ref_ptr<DC> dc = createWindowDC(bar_->getWindow());
    dc->selectFont(getDefaultFont());
    return dc->getTextExtent(text).x;
  }
  // Paints what is pending; true when something was.
  bool repainted() {
    HWND hwnd = bar_->getWindow()->getHandle();
    // This has to be asked before UpdateWindow, which paints at once and leaves nothing pending.
    bool pending = GetUpdateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    return pending;
  }
  // Painting first makes the pixel show the latest change.
  COLORREF at(int x, int y) {
    repainted();
    return hl::pixel(bar_->getWindow()->getHandle(), x, y);
  }

  guitest::TestWidget* frame_ = nullptr;
  ref_ptr<StatusBar> bar_;
  int cw_ = 0;
};

TEST_F(StatusBarTest, FieldsAreReplacedByIdAndUnknownIdsChangeNothing) {
  ASSERT_GT(cw_, 0);
  bar_->addItem(1);
  bar_->addItem(2);
  // Adding an id again drops the old field and appends a new one, so the order becomes 2, 1.
  bar_->addItem(1);
  // A new field is 6 characters plus 4 pixels wide and the next one starts 2 pixels after it: 1 +
  // 6 * cw_ + 4 + 2 gives the left edge below.
  EXPECT_EQ(bar_->itemRect(2), Rect(1, 1, 1 + 6 * cw_ + 4, 21)) << "2 now comes first";
  EXPECT_EQ(bar_->itemRect(1), Rect(6 * cw_ + 7, 1, 499, 21)) << "1 went to the end and reaches the edge";
  // Uses up the paint left by the added fields, so that the next check sees only what the unknown
  // ids cause.
  repainted();

  bar_->setText(7, "nowhere");
  bar_->setValue(7, 3);
  bar_->setWidth(7, 20);
  bar_->setTextColor(7, Color::rgb(255, 0, 0));
  bar_->removeItem(7);
  EXPECT_FALSE(repainted()) << "unknown ids repaint nothing";
  bar_->setText(2, "here");
  EXPECT_TRUE(repainted());
  bar_->setText(2, "here");
  EXPECT_FALSE(repainted()) << "the same text again";
  bar_->setWidth(2, 10);
  EXPECT_TRUE(repainted());
  EXPECT_EQ(bar_->itemRect(1).left, 10 * cw_ + 7);
  bar_->removeItem(2);
  EXPECT_EQ(bar_->itemRect(1), Rect(1, 1, 499, 21)) << "a single field spans the bar";
  bar_->clear();
  EXPECT_EQ(bar_->itemRect(1), Rect());
  EXPECT_EQ(bar_->getWidthInChars(), 500 / cw_);
  EXPECT_EQ(bar_->getWindow()->sendMessage(WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(StatusBarTest, ProgressFillsItsShareInSixtyFourBitsHeldToTheMaximum) {
  // The share is rounded down, 100 * 3 / 8 = 37, and a maximum of 0 fills nothing instead of
  // dividing by it. In the last three cases width times value no longer fits 32 bits.
  struct Case {
    int width;
    uint32_t value;
    uint32_t maximum;
    int fill;
  } cases[] = {
      {100, 0, 8, 0},
      {100, 8, 8, 100},
      {100, 3, 8, 37},
      {100, 5, 0, 0},
      {100, 9, 8, 100},
      {400, 0xFFFFFFFFu, 0xFFFFFFFFu, 400},
      {400, 0x80000000u, 0xFFFFFFFFu, 200},
      {400, 0xFFFFFFFFu, 2, 400},
  };
  for (Case const& c : cases)
    EXPECT_EQ(StatusBar::progressWidth(c.width, c.value, c.maximum), c.fill)
        << c.value << " of " << c.maximum << " over " << c.width;

  bar_->addItem(1);
  bar_->addProgressItem(2, 8);
  // A field after the progress keeps it from being the last one, which would stretch to the edge
  // of the bar.
  bar_->addItem(3);
  Rect r = bar_->itemRect(2);
  COLORREF grey = RGB(160, 160, 160);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(at(r.left + 2, 10), face) << "value 0 shows only the border";
  bar_->setValue(2, 3);
  // The fill is measured over the whole field from its left edge, border included.
  int fill = r.width() * 3 / 8;
  EXPECT_EQ(at(r.left + fill - 1, 10), grey);
  EXPECT_EQ(at(r.left + fill, 10), face);
  EXPECT_EQ(at(r.left + fill - 1, r.top), GetSysColor(COLOR_BTNSHADOW)) << "the border stays above the fill";
  bar_->setValue(2, 8);
  EXPECT_EQ(at(r.right - 2, 10), grey) << "full across the whole width";
  bar_->setValue(2, 0xFFFFFFFFu);
  EXPECT_EQ(at(r.right - 2, 10), grey);
  // This point lies in the 2 pixel gap before the next field.
  EXPECT_EQ(at(r.right + 1, 10), face) << "a value past the maximum stays inside the field";
}

TEST_F(StatusBarTest, CutTextsHaveTooltipsAndTextsThatFitHaveNone) {
  bar_->addItem(1);
  bar_->addItem(2);
  bar_->setWidth(1, 4);
  bar_->setText(1, "a text far too long for four characters");
  bar_->setText(2, "short");
  Rect first = bar_->itemRect(1), last = bar_->itemRect(2);
  ref_ptr<IWindow> tip = bar_->getTooltip(Point{first.left + 3, 10});
  ASSERT_TRUE(tip);
  ref_ptr<IWindow> same = createTooltipWindow("a text far too long for four characters");
  // The tooltip's text is compared by way of its size, against a tooltip made from the full text.
  EXPECT_EQ(tip->getPreferredSize(-1, -1), same->getPreferredSize(-1, -1));
  tip->destroy();
  same->destroy();
  EXPECT_EQ(bar_->getTooltip(Point{last.left + 3, 10}), nullptr) << "fits";

  // The last field is as wide as the room left: a text longer than its own width in characters
  // but shorter than that room is shown whole.
  string wide = "a text that fits the last field";
  // These two checks keep the case meaningful for the font in use: the text must be too long for 6
  // characters and still fit the stretched field.
  ASSERT_GT(textWidth(wide.c_str()), 6 * cw_ + 2);
  ASSERT_LT(textWidth(wide.c_str()), last.width() - 3);
  bar_->setText(2, wide);
  EXPECT_EQ(bar_->getTooltip(Point{last.left + 3, 10}), nullptr);
  bar_->setText(1, "");
  EXPECT_EQ(bar_->getTooltip(Point{first.left + 3, 10}), nullptr) << "no text";
}

TEST_F(StatusBarTest, FieldsUnderPointsAndDoubleClicksReachTheFieldsListener) {
  bar_->addItem(10);
  bar_->addItem(20);
  // The right edge of the first field: 1 + 6 * cw_ + 4.
  int end = 6 * cw_ + 5;
  // Only points strictly inside a field hit it; its edges and the gap belong to none. The last
  // field is hit over its own 6 characters alone: it starts at end + 2 and its own width ends at 2
  // * end + 1, so one pixel further answers -1 although its rectangle reaches the edge of the bar.
  struct Case {
    Point p;
    int id;
  } cases[] = {
      {{2, 10}, 10},       {{1, 10}, -1}, {{end - 1, 10}, 10}, {{end, 10}, -1},         {{end + 1, 10}, -1},
      {{end + 3, 10}, 20}, {{5, 1}, -1},  {{5, 21}, -1},       {{2 * end + 2, 10}, -1},
  };
  for (Case const& c : cases)
    EXPECT_EQ(bar_->itemAt(c.p), c.id) << c.p.x << "," << c.p.y;

  int heard = 0;
  ref_ptr<EventListener> listener = new guitest::FunctionListener([&](IEvent* e) {
    auto* event = static_cast<WindowEvent*>(e);
    EXPECT_EQ(event->code, UINT(WM_LBUTTONDBLCLK));
    EXPECT_EQ(event->window.get(), bar_->getWindow());
    ++heard;
  });
  bar_->setListener(20, listener);
  HandleManager loop;
  Point p = bar_->getWindow()->clientToScreen(Point{end + 10, 10});
  // Two clicks on the same spot make one double click, so each pair adds at most one to the count.
  hl::click(p.x, p.y);
  hl::click(p.x, p.y);
  guitest::drain(loop);
  EXPECT_EQ(heard, 1) << "the bar hears double clicks";
  // A removal counts only when both the id and the listener match; these two miss on one of them
  // each.
  bar_->removeListener(20, nullptr);
  bar_->removeListener(10, listener);
  hl::click(p.x, p.y);
  hl::click(p.x, p.y);
  guitest::drain(loop);
  EXPECT_EQ(heard, 2) << "another field's or another listener's removal keeps it";
  bar_->removeListener(20, listener);
  hl::click(p.x, p.y);
  hl::click(p.x, p.y);
  guitest::drain(loop);
  EXPECT_EQ(heard, 2);
}

}  // namespace
