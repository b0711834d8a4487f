// The panel tree's geometry: split rectangles, divider drags, offered buttons, title layout.
#include "client/panel/PanelGeometry.h"

#include <algorithm>

namespace paneltree {

namespace {

// Converts between shares, pixels and button sets for the panel tree, keeping no state between
// calls. splitRects turns a share into rectangles, and dragShare turns a position, as
// splitPosition and splitLength measure it, back into a share. For title bars, offeredButtons
// picks the candidates by size, layoutTitle thins them out and places them, and buttonAt tests a
// point against that result.
constexpr int titleIndent = 4;
constexpr int titleExtra = 26;
constexpr int lockedTitleExtra = 10;
constexpr int titlePadding = 4;
constexpr int buttonStep = 14;
constexpr int gapStep = 4;
constexpr int buttonSize = 13;
constexpr int stripMargin = 2;

// The order in which buttons give their room to a long title; "Close" never does.
constexpr uint32_t dropSteps[] = {
    buttonBit(insertLeft),        buttonBit(insertRight),
    buttonBit(insertAbove),       buttonBit(insertBelow) | buttonBit(gap),
    buttonBit(splitHorizontally), buttonBit(splitVertically) | buttonBit(gap),
};

// Must add up the same steps by which layoutTitle advances x, or the strip would miss the leaf's
// right edge. All eight bits give 7 * 14 + 4 = 102.
int stripWidth(uint32_t shown) {
  int width = 0;
  for (int b = 0; b < buttonCount; ++b) {
    if (shown & buttonBit(b))
      width += b == gap ? gapStep : buttonStep;
  }
  return width;
}

}  // namespace

SplitRects splitRects(Rect const& r, uint32_t splitType, uint32_t share) {
  bool vertical = splitType == 1;
  int64_t total = std::max<int64_t>(0, vertical ? r.height() : r.width());
  int64_t first = total * std::min<int64_t>(share, shareScale) / shareScale;
  SplitRects out;
  // A total of 0 or 1 ends here whatever the share.
  if (first >= total - 1) {
    out.first = r;
    return out;
  }
  // first is at most total - 2 here, so every value below fits the rectangle's 32 bits.
  int firstLength = int(first) - 1;
  // The second child takes what is left, so rounding loses no pixel: a total of 100 at share 50000
  // gives 49, 3 and 48.
  int secondLength = int(total) - firstLength - dividerSize;
  if (vertical) {
    out.first = Rect(r.left, r.top, r.right, r.top + firstLength);
    out.divider = Rect(r.left, out.first.bottom, r.right, out.first.bottom + dividerSize);
    out.second = Rect(r.left, out.divider.bottom, r.right, out.divider.bottom + secondLength);
  } else {
    out.first = Rect(r.left, r.top, r.left + firstLength, r.bottom);
    out.divider = Rect(out.first.right, r.top, out.first.right + dividerSize, r.bottom);
    out.second = Rect(out.divider.right, r.top, out.divider.right + secondLength, r.bottom);
  }
  return out;
}

int splitLength(Rect const& r, uint32_t splitType) {
  return splitType == 1 ? r.height() : r.width();
}

int splitPosition(Rect const& r, uint32_t splitType, int x, int y) {
  return splitType == 1 ? y - r.top : x - r.left;
}

int64_t dragShare(int pos, int total) {
  if (total <= 0)
    return -1;
  // The far margin is applied last and wins in a narrow split. With a total of 200, pos 2 is kept
  // at 5 and gives 2500; with a total of 8, any pos of 3 or more gives 3, so 37500.
  int64_t kept = std::min<int64_t>(int64_t(total) - dragMargin, std::max(pos, dragMargin));
  // A split narrower than two margins would give a negative share; the share stays in its range.
  return std::clamp<int64_t>(kept * shareScale / total, 0, shareScale);
}

uint32_t offeredButtons(int width, int height, uint32_t hidden, bool locked, bool root) {
  if (locked)
    return 0;
  uint32_t offered = buttonBit(gap) | buttonBit(closeButton);
  if (width > smallestDivisible)
    offered |= buttonBit(insertLeft) | buttonBit(insertRight) | buttonBit(splitHorizontally);
  if (height > smallestDivisible)
    offered |= buttonBit(insertAbove) | buttonBit(insertBelow) | buttonBit(splitVertically);
  offered &= ~hidden;
  if (root)
    offered &= ~rootHidden;
  return offered;
}

int titleBandHeight(int textHeight, bool titleBars) {
  return titleBars ? textHeight + titlePadding : 0;
}

TitleLayout layoutTitle(Rect const& leaf, int textWidth, int textHeight, uint32_t offered, bool locked,
                        bool titleBars) {
  TitleLayout out;
  int left = leaf.left + titleIndent;
  if (!titleBars) {
    // shown stays 0 here, so buttonAt finds nothing.
    out.title = Rect(left, leaf.top, left, leaf.top);
    return out;
  }
  out.title = Rect(left, leaf.top, left + textWidth + (locked ? lockedTitleExtra : titleExtra),
                   leaf.top + titleBandHeight(textHeight, true));
  out.shown = offered & 0xff;
  int stripLeft = leaf.right - stripWidth(out.shown) - stripMargin;
  // Drops one step at a time and measures again, so no more buttons go than needed. In a leaf from
  // 0 to 200 with all bits offered, the strip starts at 96; an unlocked title 80 wide ends at 110,
  // and dropping insertLeft moves the strip to 110, which is enough.
  for (uint32_t step : dropSteps) {
    if (out.title.right <= stripLeft)
      break;
    out.shown &= ~step;
    stripLeft = leaf.right - stripWidth(out.shown) - stripMargin;
  }
  // Even the last step left too little room, so the title collapses to zero width.
  if (out.title.right > stripLeft)
    out.title.right = out.title.left;
  int x = stripLeft + stripMargin;
  for (int b = 0; b < buttonCount; ++b) {
    if (!(out.shown & buttonBit(b)))
      continue;
    if (b == gap) {
      x += gapStep;
      continue;
    }
    out.buttons[b] = Rect(x, leaf.top + stripMargin, x + buttonSize, leaf.top + stripMargin + buttonSize);
    x += buttonStep;
  }
  return out;
}

int buttonAt(TitleLayout const& layout, int x, int y) {
  for (int b = 0; b < buttonCount; ++b) {
    // The gap can be set in shown but has no rectangle, so it never counts as a hit.
    if (b != gap && (layout.shown & buttonBit(b)) && layout.buttons[b].contains(Point{x, y}))
      return b;
  }
  return -1;
}

}  // namespace paneltree
