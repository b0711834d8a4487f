// The panel tree's geometry: split rectangles (shares from the server clamped, 64-bit products),
// divider drag shares (zero size ignored), the buttons a leaf offers, and title layouts that drop
// buttons in their fixed order for a long title.
#include <gtest/gtest.h>

#include "client/panel/PanelGeometry.h"

using namespace paneltree;

namespace {

std::string geometryRectText(Rect const& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

}  // namespace

TEST(PanelGeometry, SplitRectangles) {
  struct Case {
    Rect split;
    uint32_t type;
    uint32_t share;
    Rect first, divider, second;
  } cases[] = {
      // 1000 pixels at half: 499, the divider, 498.
      {{0, 0, 1000, 50}, 0, 50000, {0, 0, 499, 50}, {499, 0, 502, 50}, {502, 0, 1000, 50}},
      {{0, 0, 600, 400}, 0, 50000, {0, 0, 299, 400}, {299, 0, 302, 400}, {302, 0, 600, 400}},
      // Any type but 1 divides left and right.
      {{0, 0, 600, 400}, 7, 50000, {0, 0, 299, 400}, {299, 0, 302, 400}, {302, 0, 600, 400}},
      {{0, 0, 600, 400}, 1, 70000, {0, 0, 600, 279}, {0, 279, 600, 282}, {0, 282, 600, 400}},
      {{100, 10, 700, 410}, 0, 50000, {100, 10, 399, 410}, {399, 10, 402, 410}, {402, 10, 700, 410}},
      {{100, 10, 700, 410}, 1, 25000, {100, 10, 700, 109}, {100, 109, 700, 112}, {100, 112, 700, 410}},
      // The whole to the first child at all but one pixel or more.
      {{0, 0, 1000, 50}, 0, 100000, {0, 0, 1000, 50}, {}, {}},
      {{0, 0, 1000, 50}, 0, 99900, {0, 0, 1000, 50}, {}, {}},
      {{0, 0, 1000, 50}, 0, 99800, {0, 0, 997, 50}, {997, 0, 1000, 50}, {1000, 0, 1000, 50}},
      // Share 0: the first child is -1 long, the second starts 2 pixels in.
      {{0, 0, 1000, 50}, 0, 0, {0, 0, -1, 50}, {-1, 0, 2, 50}, {2, 0, 1000, 50}},
      // Shares beyond the whole (a negative number from the server) are the whole.
      {{0, 0, 1000, 50}, 0, 0xFFFFFFFF, {0, 0, 1000, 50}, {}, {}},
      {{0, 0, 1000, 50}, 0, 100001, {0, 0, 1000, 50}, {}, {}},
      // 50000 pixels times 50000 passes 32 bits.
      {{0, 0, 50000, 10}, 0, 50000, {0, 0, 24999, 10}, {24999, 0, 25002, 10}, {25002, 0, 50000, 10}},
      {{0, 0, 200000, 10}, 0, 75000, {0, 0, 149999, 10}, {149999, 0, 150002, 10}, {150002, 0, 200000, 10}},
      // No size at all: the first child has it.
      {{5, 5, 5, 100}, 0, 50000, {5, 5, 5, 100}, {}, {}},
      {{0, 0, 1, 100}, 0, 50000, {0, 0, 1, 100}, {}, {}},
  };
  for (auto const& c : cases) {
    SplitRects r = splitRects(c.split, c.type, c.share);
    EXPECT_EQ(r.first, c.first) << geometryRectText(c.split) << " type " << c.type << " share " << c.share;
    EXPECT_EQ(r.divider, c.divider) << geometryRectText(c.split) << " type " << c.type << " share "
                                    << c.share;
    EXPECT_EQ(r.second, c.second) << geometryRectText(c.split) << " type " << c.type << " share " << c.share;
  }
}

TEST(PanelGeometry, DividerDragShares) {
  struct Case {
    int pos, total;
    int64_t share;
  } cases[] = {
      {500, 1000, 50000},
      {333, 1000, 33300},
      // Kept 5 pixels from either end.
      {2, 1000, 500},
      {-50, 1000, 500},
      {998, 1000, 99500},
      {5000, 1000, 99500},
      // Truncated, not rounded.
      {2, 7, 28571},
      // Narrower than both margins: never outside the share's range.
      {1, 3, 0},
      // A split of no size cannot be dragged: the share divides by the size.
      {0, 0, -1},
      {10, -4, -1},
  };
  for (auto const& c : cases)
    EXPECT_EQ(dragShare(c.pos, c.total), c.share) << c.pos << " of " << c.total;
  EXPECT_EQ(splitPosition(Rect(100, 50, 300, 250), 0, 150, 70), 50);
  EXPECT_EQ(splitPosition(Rect(100, 50, 300, 250), 1, 150, 70), 20);
  EXPECT_EQ(splitLength(Rect(100, 50, 300, 250), 1), 200);
}

TEST(PanelGeometry, OfferedButtons) {
  struct Case {
    int width, height;
    uint32_t hidden;
    bool locked, root;
    uint32_t offered;
  } cases[] = {
      // The default hidden set: the four insert buttons, the gap and "Close".
      {100, 100, 0x30, false, false, 0xcf},
      // The root never offers "Close" nor keeps its gap.
      {100, 100, 0x30, false, true, 0x0f},
      // An empty leaf: the split buttons and "Close".
      {100, 100, emptyLeafHidden, false, false, 0xf0},
      {100, 100, emptyLeafHidden, false, true, 0x30},
      {100, 100, 0, true, false, 0},
      {100, 100, 0, false, false, 0xff},
      // 32 pixels or less: nothing that divides further that way.
      {32, 100, 0, false, false, 0xec},
      {33, 32, 0, false, false, 0xd3},
      {10, 10, 0, false, false, 0xc0},
      {100, 100, 0xff, false, false, 0},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(offeredButtons(c.width, c.height, c.hidden, c.locked, c.root), c.offered)
        << c.width << "x" << c.height << " hidden " << c.hidden << " locked " << c.locked << " root "
        << c.root;
  }
}

TEST(PanelGeometry, TitleAndButtonStrip) {
  TitleLayout a = layoutTitle(Rect(0, 0, 600, 400), 50, 13, 0xcf, false, true);
  EXPECT_EQ(a.title, Rect(4, 0, 80, 17));
  EXPECT_EQ(a.shown, 0xcfu);
  Rect expected[] = {{526, 2, 539, 15}, {540, 2, 553, 15}, {554, 2, 567, 15}, {568, 2, 581, 15}, {}, {}, {},
                     {586, 2, 599, 15}};
  for (int b = 0; b < buttonCount; ++b)
    EXPECT_EQ(a.buttons[b], expected[b]) << "button " << b;
  EXPECT_EQ(buttonAt(a, 590, 8), closeButton);
  EXPECT_EQ(buttonAt(a, 526, 2), insertLeft);
  EXPECT_EQ(buttonAt(a, 583, 8), -1) << "the gap is no button";
  EXPECT_EQ(buttonAt(a, 20, 8), -1);

  // The root leaf of a panel showing nothing: the two split buttons at the right edge.
  TitleLayout root = layoutTitle(Rect(0, 0, 600, 400), 50, 13, 0x30, false, true);
  EXPECT_EQ(root.buttons[splitHorizontally], Rect(572, 2, 585, 15));
  EXPECT_EQ(root.buttons[splitVertically], Rect(586, 2, 599, 15));

  // Placed in a leaf that does not start at the origin.
  TitleLayout moved = layoutTitle(Rect(302, 100, 600, 400), 50, 13, 0x80, false, true);
  EXPECT_EQ(moved.title, Rect(306, 100, 382, 117));
  EXPECT_EQ(moved.buttons[closeButton], Rect(586, 102, 599, 115));

  // Locked: no button, and the title 16 pixels narrower.
  TitleLayout locked = layoutTitle(Rect(0, 0, 600, 400), 50, 13, 0, true, true);
  EXPECT_EQ(locked.title, Rect(4, 0, 64, 17));
  EXPECT_EQ(locked.shown, 0u);

  // Without title bars: no title and no button, whatever is offered.
  TitleLayout bare = layoutTitle(Rect(10, 20, 600, 400), 50, 13, 0xff, false, false);
  EXPECT_EQ(bare.title, Rect(14, 20, 14, 20));
  EXPECT_EQ(bare.shown, 0u);
}

TEST(PanelGeometry, LongTitlesDropButtonsInOrder) {
  // A 200-pixel leaf with every button: the strip starts at 96; the title ends at 30 + width.
  struct Case {
    int textWidth;
    uint32_t shown;
    int titleRight;
  } cases[] = {
      {60, 0xff, 90},
      {70, 0xfe, 100},
      {90, 0xfc, 120},
      {100, 0xf8, 130},
      // 3 goes with the gap.
      {110, 0xb0, 140},
      {130, 0xa0, 160},
      // 5 goes with the gap, "Close" stays.
      {150, 0x80, 180},
      // Still too long: no title at all, and "Close" stays.
      {160, 0x80, 4},
  };
  for (auto const& c : cases) {
    TitleLayout t = layoutTitle(Rect(0, 0, 200, 100), c.textWidth, 13, 0xff, false, true);
    EXPECT_EQ(t.shown, c.shown) << "text " << c.textWidth;
    EXPECT_EQ(t.title.right, c.titleRight) << "text " << c.textWidth;
    EXPECT_EQ(t.buttons[closeButton], Rect(186, 2, 199, 15)) << "text " << c.textWidth;
  }
  // Dropping a button that is not offered changes nothing: straight to the next one.
  TitleLayout t = layoutTitle(Rect(0, 0, 200, 100), 100, 13, 0xfa, false, true);
  EXPECT_EQ(t.shown, 0xf8u);
}
