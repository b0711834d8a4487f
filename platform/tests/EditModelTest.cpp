// The EDIT control's model apart from any window: lines kept up to date paragraph by paragraph
// equal the lines laid out afresh after every edit of a long random session (line ends of every
// kind meeting and parting at the edges), positions on lines measured only when asked about yet
// equal to a fresh measure, and the word moves and double-click words by table.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/controls/edit/EditBuffer.h"
#include "platform/controls/edit/EditLayout.h"
#include "platform/text/TextLayout.h"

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

// The made-up font for a layout: lines broken by DrawTextW's rule over the extents, and a count
// of the units whose extents the layout asked for (it asks only where a position is looked at).
class FakeMetrics final : public EditLayout::Metrics {
 public:
  void extents(const char16_t* text, int count, int* out) override {
    measured += count;
    fakeMeasure(text, count, out);
  }
  void lines(std::u16string_view paragraph, bool wrap, int maxWidth,
             std::vector<platform::TextLine>* out) override {
    std::vector<int> e(paragraph.size());
    fakeMeasure(paragraph.data(), int(paragraph.size()), e.data());
    if (wrap)
      platform::wrapParagraph(paragraph, e.data(), 0, int(e.size()), maxWidth, out);
    else
      out->push_back(platform::TextLine{0, int(e.size()), e.empty() ? 0 : e.back()});
  }
  long measured = 0;
};

// The x of a caret at `pos` on its line, measured afresh from the line's start: what the
// layout's kept extents must agree with.
int freshX(const EditLayout& layout, const std::u16string& text, int pos) {
  EditLayout::Line l = layout.line(layout.lineOf(pos));
  int to = std::clamp(pos, l.start, l.start + l.length);
  std::vector<int> e(std::size_t(to - l.start) + 1);
  fakeMeasure(text.data() + l.start, to - l.start, e.data());
  return to > l.start ? e[std::size_t(to - l.start - 1)] : 0;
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
  std::mt19937 asking(11);  // apart, so that the session is the same whatever is asked
  for (bool wrap : {true, false}) {
    EditBuffer buffer;
    EditLayout kept;
    // Asked about a few positions a round: it holds paragraphs measured and unmeasured side by
    // side when the next edit moves them.
    EditLayout sparse;
    FakeMetrics metrics;
    kept.setRules(false, wrap, 60);
    kept.reset(buffer.text(), metrics);
    sparse.setRules(false, wrap, 60);
    sparse.reset(buffer.text(), metrics);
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
      kept.update(buffer.text(), c.start, c.removed, c.inserted, metrics);
      sparse.update(buffer.text(), c.start, c.removed, c.inserted, metrics);
      EditLayout fresh;
      fresh.setRules(false, wrap, 60);
      fresh.reset(buffer.text(), metrics);
      ASSERT_EQ(describe(kept), describe(fresh)) << "round " << round << (wrap ? " wrapped" : "");
      ASSERT_EQ(describe(sparse), describe(fresh)) << "round " << round << (wrap ? " wrapped" : "");
      for (int pos = 0; pos <= buffer.length(); ++pos) {
        ASSERT_EQ(kept.lineOf(pos), fresh.lineOf(pos));
        ASSERT_EQ(kept.xOf(buffer.text(), pos), fresh.xOf(buffer.text(), pos));
        ASSERT_EQ(kept.xOf(buffer.text(), pos), freshX(kept, buffer.text(), pos)) << "round " << round;
      }
      for (int pos = int(asking() % 40); pos <= buffer.length(); pos += 1 + int(asking() % 60))
        ASSERT_EQ(sparse.xOf(buffer.text(), pos), freshX(sparse, buffer.text(), pos)) << "round " << round;
    }
  }
}

TEST(EditModel, PositionsOnLinesNeverSplitAPair) {
  EditLayout layout;
  layout.setRules(true, false, 1000);
  const std::u16string text =
      u"a\xD83D\xDE00\xD83D\xDE00"
      u"b";
  FakeMetrics metrics;
  layout.reset(text, metrics);
  // x: a 0..7, first pair 7..19, second 19..31, b 31..38.
  const std::pair<int, int> cases[] = {{0, 0}, {3, 0}, {4, 1}, {12, 1}, {14, 3}, {30, 5}, {36, 6}, {99, 6}};
  for (auto [x, pos] : cases)
    EXPECT_EQ(layout.posAt(text, 0, x), pos) << "x " << x;
  EXPECT_EQ(layout.xOf(text, 3), 19);
  EXPECT_EQ(layout.xOf(text, 6), 38);
}

// A long text: paragraphs "p<n> " followed by words, each paragraph wrapping to a few lines.
std::u16string longText(int paragraphs) {
  std::u16string out;
  for (int i = 0; i < paragraphs; ++i) {
    if (i > 0)
      out += i % 3 ? u"\r\n" : u"\n";
    out += u"p" + std::u16string(1, char16_t(u'a' + i % 26)) + u" ";
    for (int w = 0; w < 3 + i % 7; ++w)
      out += w % 2 ? u"word " : u"longer words ";
  }
  return out;
}

TEST(EditModel, ExtentsAreMeasuredOnlyWherePositionsAreAskedAbout) {
  const std::u16string text = longText(400);
  EditLayout layout;
  FakeMetrics metrics;
  layout.setRules(false, true, 100);
  layout.reset(text, metrics);
  // The lines are all known at once (a scroll range counts them), no extents yet.
  EditLayout full;
  FakeMetrics fullMetrics;
  full.setRules(false, true, 100);
  full.reset(text, fullMetrics);
  for (int pos = 0; pos <= int(text.size()); ++pos)
    ASSERT_EQ(full.xOf(text, pos), freshX(full, text, pos));
  EXPECT_EQ(describe(layout), describe(full));
  EXPECT_EQ(metrics.measured, 0);

  struct Query {
    const char* what;
    int pos;  // a position far below the top, or near the end
    int x;    // where the caret's line is hit
  } const queries[] = {
      {"the last paragraph", int(text.size()) - 3, 30},
      {"the middle", int(text.size()) / 2, 55},
      {"a paragraph's start", int(text.find(u"pq ", text.size() / 3)), 0},
      {"the first paragraph", 2, 99},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.what);
    long before = metrics.measured;
    int line = layout.lineOf(q.pos);
    EXPECT_EQ(line, full.lineOf(q.pos));
    EXPECT_EQ(layout.xOf(text, q.pos), full.xOf(text, q.pos));
    EXPECT_EQ(layout.posAt(text, line, q.x), full.posAt(text, line, q.x));
    // One paragraph measured, once.
    EXPECT_GT(metrics.measured, before);
    EXPECT_LT(metrics.measured - before, 120);
    long once = metrics.measured;
    EXPECT_EQ(layout.xOf(text, q.pos), full.xOf(text, q.pos));
    EXPECT_EQ(metrics.measured, once);
  }

  // A new width breaks the lines again and keeps the extents: the answers follow the new lines.
  long kept = metrics.measured;
  layout.setRules(false, true, 70);
  layout.rewrap(text);
  full.setRules(false, true, 70);
  full.rewrap(text);
  EXPECT_EQ(describe(layout), describe(full));
  for (const Query& q : queries) {
    SCOPED_TRACE(q.what);
    EXPECT_EQ(layout.xOf(text, q.pos), freshX(layout, text, q.pos));
    EXPECT_EQ(layout.posAt(text, layout.lineOf(q.pos), q.x), full.posAt(text, full.lineOf(q.pos), q.x));
  }
  EXPECT_EQ(metrics.measured, kept);

  // An edit near the top moves the paragraphs below, measured or not, and their answers with them.
  const std::u16string insert = u"inserted\r\nlines ";
  std::u16string edited = text;
  edited.insert(5, insert);
  layout.update(edited, 5, 0, int(insert.size()), metrics);
  EditLayout after;
  FakeMetrics afterMetrics;
  after.setRules(false, true, 70);
  after.reset(edited, afterMetrics);
  EXPECT_EQ(describe(layout), describe(after));
  for (int pos = 0; pos <= int(edited.size()); pos += 7) {
    ASSERT_EQ(layout.xOf(edited, pos), freshX(layout, edited, pos)) << "at " << pos;
    ASSERT_EQ(layout.xOf(edited, pos), after.xOf(edited, pos)) << "at " << pos;
  }

  // A new text forgets every extent, though its paragraphs stand where the old ones stood.
  std::u16string other = edited;
  std::replace(other.begin(), other.end(), u'o', u' ');
  layout.reset(other, metrics);
  for (int pos = 0; pos <= int(other.size()); pos += 7)
    ASSERT_EQ(layout.xOf(other, pos), freshX(layout, other, pos)) << "at " << pos;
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
