// The EDIT control's model apart from any window: lines kept up to date paragraph by paragraph
// equal the lines laid out afresh after every edit of a long random session (line ends of every
// kind meeting and parting at the edges), and the word moves and double-click words by table.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/controls/edit/EditBuffer.h"
#include "platform/controls/edit/EditLayout.h"

namespace {

using platform::EditBuffer;
using platform::EditLayout;

// Widths of a made-up font: blanks 3, pairs 12 for both units together, the rest 7.
void fakeMeasure(const char16_t* text, int count, int* extents) {
  int w = 0;
  for (int i = 0; i < count; ++i) {
    if (!(i > 0 && EditBuffer::isLowSurrogate(text[i]) && EditBuffer::isHighSurrogate(text[i - 1])))
      w += text[i] == u' ' ? 3 : EditBuffer::isHighSurrogate(text[i]) ? 12 : 7;
    extents[i] = w;
  }
}

std::string describe(const EditLayout& layout) {
  std::string out;
  for (int i = 0; i < layout.lineCount(); ++i) {
    EditLayout::Line l = layout.line(i);
    out += std::to_string(l.start) + "+" + std::to_string(l.length) + ">" + std::to_string(l.end) + "/" +
           std::to_string(l.width) + " ";
  }
  return out;
}

TEST(EditModel, LinesFollowedEditByEditEqualLinesLaidOutAfresh) {
  const std::u16string pieces[] = {u"a",    u"word ",        u" ",         u"\r", u"\n",
                                   u"\r\n", u"\xD83D\xDE00", u"longerword"};
  std::mt19937 random(7);
  for (bool wrap : {true, false}) {
    EditBuffer buffer;
    EditLayout kept;
    kept.setRules(false, wrap, 60);
    kept.reset(buffer.text(), fakeMeasure);
    for (int round = 0; round < 3000; ++round) {
      int length = buffer.length();
      int a = length ? int(random() % std::uint32_t(length + 1)) : 0;
      int b = length ? int(random() % std::uint32_t(length + 1)) : 0;
      buffer.select(a, b);
      bool done = false;
      switch (random() % 4) {
        case 0:
          done = buffer.deleteBackward();
          break;
        case 1:
          done = buffer.deleteForward();
          break;
        default:
          done = buffer.replaceSelection(pieces[random() % std::size(pieces)]);
          break;
      }
      if (!done)
        continue;
      const EditBuffer::Change& c = buffer.lastChange();
      kept.update(buffer.text(), c.start, c.removed, c.inserted, fakeMeasure);
      EditLayout fresh;
      fresh.setRules(false, wrap, 60);
      fresh.reset(buffer.text(), fakeMeasure);
      ASSERT_EQ(describe(kept), describe(fresh)) << "round " << round << (wrap ? " wrapped" : "");
      for (int pos = 0; pos <= buffer.length(); ++pos) {
        ASSERT_EQ(kept.lineOf(pos), fresh.lineOf(pos));
        ASSERT_EQ(kept.xOf(pos), fresh.xOf(pos));
      }
    }
  }
}

TEST(EditModel, PositionsOnLinesNeverSplitAPair) {
  EditLayout layout;
  layout.setRules(true, false, 1000);
  const std::u16string text =
      u"a\xD83D\xDE00\xD83D\xDE00"
      u"b";
  layout.reset(text, fakeMeasure);
  // x: a 0..7, first pair 7..19, second 19..31, b 31..38.
  const std::pair<int, int> cases[] = {{0, 0}, {3, 0}, {4, 1}, {12, 1}, {14, 3}, {30, 5}, {36, 6}, {99, 6}};
  for (auto [x, pos] : cases)
    EXPECT_EQ(layout.posAt(text, 0, x), pos) << "x " << x;
  EXPECT_EQ(layout.xOf(3), 19);
  EXPECT_EQ(layout.xOf(6), 38);
}

TEST(EditModel, WordMovesAndWords) {
  EditBuffer b;
  ASSERT_TRUE(b.setText(u"one  two\r\nthree"));
  struct Case {
    int from;
    int previous, next;
    int wordStart, wordEnd;
  } const cases[] = {
      {0, 0, 5, 0, 3},   // at "one": the next word starts after the blanks
      {2, 0, 5, 0, 3},   // inside "one"
      {3, 0, 5, 3, 5},   // on the blanks: the run of blanks
      {5, 0, 8, 5, 8},   // at "two"
      {8, 5, 10, 5, 8},  // at the line end: the word before it is meant
      {10, 8, 15, 10, 15}, {15, 10, 15, 10, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(b.previousWord(c.from, false), c.previous);
    EXPECT_EQ(b.nextWord(c.from, false), c.next);
    int s = -1, e = -1;
    b.wordAt(c.from, false, &s, &e);
    EXPECT_EQ(s, c.wordStart);
    EXPECT_EQ(e, c.wordEnd);
  }
  // A password is one word.
  int s = -1, e = -1;
  b.wordAt(6, true, &s, &e);
  EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 15));
  EXPECT_EQ(b.nextWord(1, true), 15);
  EXPECT_EQ(b.previousWord(9, true), 0);
}

}  // namespace
