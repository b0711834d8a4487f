// The panel tree's geometry as plain functions: how a split divides its rectangle, where a divider
// drag puts the share, which title-bar buttons a leaf offers and where its title and buttons go.
// The tree (PanelSplit, PanelLeaf) computes every rectangle from these each time it needs one.
#pragma once

#include <cstdint>

#include "base/Rect.h"

namespace paneltree {

// The title-bar buttons of a leaf, bit n for button n.
enum Button : int {
  insertLeft = 0,
  insertRight = 1,
  insertAbove = 2,
  insertBelow = 3,
  splitHorizontally = 4,
  splitVertically = 5,
  gap = 6,
  closeButton = 7,
  buttonCount = 8,
};

inline constexpr uint32_t buttonBit(int button) {
  return 1u << unsigned(button);
}

// What an empty leaf hides: the four insert buttons.
inline constexpr uint32_t emptyLeafHidden = 0x0f;
// What the root leaf loses besides its panel's hidden set: the gap and "Close".
inline constexpr uint32_t rootHidden = buttonBit(gap) | buttonBit(closeButton);
// The share of a split's first child is given in this many parts of the whole.
inline constexpr int64_t shareScale = 100000;
// The divider between the two children.
inline constexpr int dividerSize = 3;
// A leaf narrower or lower than this offers no button that would divide it further that way.
inline constexpr int smallestDivisible = 32;
// A divider drag keeps at least this many pixels on either side.
inline constexpr int dragMargin = 5;

struct SplitRects {
  Rect first;
  Rect divider;
  Rect second;
};

// The children's rectangles in a split's rectangle. splitType 1 divides top and bottom, any other
// value left and right. The share is clamped to 0..shareScale and the product taken in 64 bits: a
// share from the server is not trusted, and 32-bit arithmetic overflowed for large panes or
// shares. When the first child would take all but one pixel or more, it takes the whole
// rectangle and the second child gets an all-zero rectangle (the divider too).
[[nodiscard]] SplitRects splitRects(Rect const& r, uint32_t splitType, uint32_t share);

// The split's size along its direction.
[[nodiscard]] int splitLength(Rect const& r, uint32_t splitType);
// The coordinate of a point along the split, from the split's start.
[[nodiscard]] int splitPosition(Rect const& r, uint32_t splitType, int x, int y);

// The share a divider dragged to pos (from the split's start) gives, pos kept dragMargin pixels
// from either end. -1 when the split has no size along its direction: the share divides by it, so
// such a drag is ignored.
[[nodiscard]] int64_t dragShare(int pos, int total);

// The buttons a leaf of this size offers before its title is laid out: 0, 1 and 4 when it is wider
// than smallestDivisible, 2, 3 and 5 when it is higher, 6 and 7 always; then none when locked,
// else without the hidden set and, for the root leaf, without rootHidden.
[[nodiscard]] uint32_t offeredButtons(int width, int height, uint32_t hidden, bool locked, bool root);

struct TitleLayout {
  // Empty (right == left) when no title text fits.
  Rect title;
  // The buttons left after dropping those the title needed the room of.
  uint32_t shown = 0;
  // 13 x 13 per shown button with an image; all zero for the others.
  Rect buttons[buttonCount];
};

// The height of the title band above a leaf's window: the text's height and the padding, 0
// without title bars.
[[nodiscard]] int titleBandHeight(int textHeight, bool titleBars);

// The title and button strip of a leaf whose title text measures textSize in the title font.
// Without title bars there is no title (an empty rectangle at the leaf's top-left corner inside
// the 4-pixel indent) and no button.
[[nodiscard]] TitleLayout layoutTitle(Rect const& leaf, int textWidth, int textHeight, uint32_t offered,
                                      bool locked, bool titleBars);

// The button under a point, or -1.
[[nodiscard]] int buttonAt(TitleLayout const& layout, int x, int y);

}  // namespace paneltree
