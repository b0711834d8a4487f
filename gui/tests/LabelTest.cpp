// Labels, separators, click boxes and indicators on the headless display: cutting with "..." and
// the tooltip of the full text, mouse selection and the clipboard read back, sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ControlBench.h"
#include "base/MemberListener.h"
#include "base/Utf.h"
#include "gui/control/ClickBox.h"
#include "gui/control/Indicator.h"
#include "gui/control/Label.h"
#include "gui/control/SenderEvent.h"
#include "gui/control/Separator.h"
#include "gui/draw/GdiObjects.h"
#include "platform/WinClipboard.h"

namespace {

namespace hl = platform::headless;
using guitest::ControlTest;

constexpr char const* sentence = "The quick brown fox jumps over the lazy dog";

class LabelTest : public ControlTest {
 protected:
  // A selectable label 20 characters wide, placed at its preferred size.
  Label* selectable(char const* text) {
    // The 20 is a width in characters, not a cut after 20 characters: the label is sized for 20
    // times the width of "W" plus its frame.
    label_ = createSelectableLabel(frame->window, text, 20);
    Point size = label_->getPreferredSize(0, 0);
    place(label_->getWindow(), Rect(10, 10, 10 + size.x, 10 + size.y));
    return label_;
  }
  // Expected widths are measured on the frame window's measuring DC and not written as numbers, so
  // they follow the font in use.
  int textWidth(char const* text) {
    ref_ptr<DC> dc = createMeasureDC(frame->window);
    return dc->getTextExtent(text).x;
  }
  int textHeight() {
    ref_ptr<DC> dc = createMeasureDC(frame->window);
    return dc->getTextExtent("X").y;
  }
  // The rightmost column in the band of the label's client area that is not its white
  // background, or -1 when the band is bare.
  static int inkRight(Label* label, Rect const& band) {
    HWND hwnd = label->getHandle();
    COLORREF ground = Color::rgb(255, 255, 255).colorRef();
    // Scans from the right and stops at the first column with a pixel that is not white. The
    // band's right and bottom are exclusive, so a band from 0 to 30 starts at x = 29. The label
    // must have been given a white background beforehand.
    for (int x = band.right - 1; x >= band.left; --x) {
      for (int y = band.top; y < band.bottom; ++y) {
        if (hl::pixel(hwnd, x, y) != ground)
          return x;
      }
    }
    return -1;
  }
  // Takes x in the label's client area and aims at half its height. label_ must be set and placed
  // first.
  Point screenPoint(int x) {
    return onScreen(label_->getWindow(), x, label_->getWindow()->getClientRect().height() / 2);
  }

  // The label that screenPoint aims at. Tests that make their own label and use screenPoint or
  // need it kept alive store it here.
  ref_ptr<Label> label_;
};

TEST_F(LabelTest, ACutTextShowsDotsAndOffersTheWholeTextAsTooltip) {
  Label* label = selectable(sentence);
  string const& shown = label->getDisplayedText();
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(std::string(shown.substr(shown.size() - 3).c_str()), "...");
  // rfind with position 0 looks only at the start of the sentence, so this asks whether the shown
  // text without its dots is a prefix of it.
  EXPECT_EQ(std::string(sentence).rfind(shown.substr(0, shown.size() - 3).c_str(), 0), 0u);
  ref_ptr<IWindow> tip = label->getTooltip(Point{5, 5});
  ASSERT_TRUE(tip);
  // Gives back the count that came with the answer; the ref_ptr's own count keeps the tooltip
  // alive for destroy().
  tip->release();  // the answer came counted
  tip->destroy();

  Label* fitting = createLabel(frame->window, "short", false);
  ref_ptr<Label> hold = fitting;
  Point size = fitting->getPreferredSize(0, 0);
  place(fitting->getWindow(), Rect(10, 50, 10 + size.x, 50 + size.y));
  EXPECT_EQ(std::string(fitting->getDisplayedText().c_str()), "short");
  EXPECT_EQ(fitting->getTooltip(Point{1, 1}), nullptr);
}

TEST_F(LabelTest, ANewTextIsCutInsideTheFrameWhetherPaintedOrReadFirst) {
  // The cut leaves the sunken frame and its gap out, whoever makes it: the paint after a new text
  // or a reader of the displayed text. The paint used to cut to the whole client width.
  Label* label = selectable("short");
  // The 7 pixels are what a selectable label adds to the width of its text in its preferred size.
  int inner = label->getWindow()->getClientRect().width() - 7;
  for (bool paintFirst : {true, false}) {
    // The new text arrives without a new layout, so the cut must be made by the paint or by the
    // read, whichever comes first.
    label->setText(sentence);
    if (paintFirst)
      settle();
    std::string shown = label->getDisplayedText().c_str();
    ASSERT_GT(shown.size(), 3u) << paintFirst;
    EXPECT_EQ(shown.substr(shown.size() - 3), "...") << paintFirst;
    EXPECT_LT(textWidth(shown.c_str()), inner) << paintFirst << ": " << shown;
    // One character more than is shown. If "The quick..." is shown, its size is 12 and 9
    // characters were kept; 12 - 2 = 10 takes the next one as well. That this does not fit proves
    // the cut is no shorter than needed.
    std::string longer = std::string(sentence).substr(0, shown.size() - 2) + "...";
    EXPECT_GE(textWidth(longer.c_str()), inner) << paintFirst << ": one character more would not fit";
    // Back to an uncut, painted text, so the second round cannot pass on the cut left by the
    // first.
    label->setText("short");
    settle();
  }
}

TEST_F(LabelTest, EachLayoutCutsToTheWidthItLeaves) {
  // A layout at the width of the cut keeps it; one at another width cuts again, for the paint
  // after it as for a reader of the displayed text.
  Label* label = createLabel(frame->window, sentence, false);
  label_ = label;
  int whole = textWidth(sentence);
  struct Step {
    int width;
    bool readFirst;
  };
  // The order matters: it repeats a width, narrows and widens, with the paint first or the read
  // first, so a cut kept from an earlier step would show at the next different width.
  Step const steps[] = {{whole + 10, false}, {60, false}, {60, true},         {120, true},
                        {120, false},        {60, true},  {whole + 10, true}, {whole + 10, false}};
  for (Step const& s : steps) {
    // A read first comes between the layout and the paint; otherwise the paint cuts.
    label->getWindow()->setRect(nullptr, Rect(10, 10, 10 + s.width, 30), 0);
    if (!s.readFirst)
      settle();
    std::string shown = label->getDisplayedText().c_str();
    // The wide steps must bring back the whole sentence, without any dots left from a narrower
    // one.
    if (s.width > whole) {
      EXPECT_EQ(shown, sentence) << s.width;
      continue;
    }
    ASSERT_GT(shown.size(), 3u) << s.width;
    EXPECT_EQ(shown.substr(shown.size() - 3), "...") << s.width;
    // A plain label may fill its width exactly, whereas the selectable one above must stay below
    // its inner width.
    EXPECT_LE(textWidth(shown.c_str()), s.width) << s.width << ": " << shown;
    std::string longer = std::string(sentence).substr(0, shown.size() - 2) + "...";
    EXPECT_GT(textWidth(longer.c_str()), s.width) << s.width << ": one character more would not fit";
    // A cut that was read first is painted here, so the next step starts from a settled label.
    settle();
  }
}

TEST_F(LabelTest, EachLineOfTheTextHasARowOfItsOwn) {
  // Lines end at CR LF, CR or LF; a last line end opens no row. A label used to show the whole
  // text on one row, its line ends as missing-glyph boxes, and measured one row high.
  struct Case {
    char const* text;
    std::vector<std::string> rows;
  } const cases[] = {
      {"one line", {"one line"}},
      {"first\r\nthe second line\r\nthird", {"first", "the second line", "third"}},
      {"line feed\nends it", {"line feed", "ends it"}},
      {"carriage return\ralone", {"carriage return", "alone"}},
      {"above\r\n\r\nbelow an empty row", {"above", "", "below an empty row"}},
      {"a last line end\r\n", {"a last line end"}},
  };
  int rowHeight = textHeight();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    ref_ptr<Label> label = createLabel(frame->window, c.text, false);
    // inkRight takes white as the bare ground, so without this the whole label would count as ink.
    label->setBackgroundColor(Color::rgb(255, 255, 255));
    int widest = 0;
    for (std::string const& row : c.rows)
      widest = std::max(widest, textWidth(row.c_str()));
    Point size = label->getPreferredSize(0, 0);
    // The widest row sets the width and the number of rows the height: "above", an empty line and
    // "below an empty row" make three row heights.
    EXPECT_EQ(size, (Point{widest, int(c.rows.size()) * rowHeight}));
    place(label->getWindow(), Rect(Point{10, 10}, size));
    EXPECT_EQ(std::string(label->getDisplayedText().c_str()), c.text) << "nothing is cut";
    EXPECT_EQ(label->getTooltip(Point{1, 1}), nullptr);
    // Ink on every row that holds text, and only as far as its line reaches.
    for (unsigned i = 0; i < c.rows.size(); ++i) {
      // Row i covers the pixels from i * rowHeight up to, but not including, the next row's top.
      Rect band(0, int(i) * rowHeight, size.x, int(i + 1) * rowHeight);
      int right = inkRight(label, band);
      int reach = textWidth(c.rows[i].c_str());
      if (c.rows[i].empty()) {
        EXPECT_EQ(right, -1) << "row " << i << " is empty";
      } else {
        // Ink beyond half the measured width shows that the line was really drawn, and none beyond
        // its full width shows that no longer line was drawn in this row.
        EXPECT_GT(right, reach / 2) << "row " << i << " " << c.rows[i];
        EXPECT_LE(right, reach) << "row " << i << " " << c.rows[i];
      }
    }
    // Each case places its label at the same spot, so the old one has to go first.
    label->getWindow()->destroy();
  }
}

TEST_F(LabelTest, EachRowIsCutOnItsOwn) {
  ref_ptr<Label> label = createLabel(frame->window, "short\r\nThe quick brown fox jumps\r\nend", false);
  // Wide enough for "short" and "end", but not for the middle line, so exactly one row must be
  // cut.
  int width = textWidth("The quick brown");
  place(label->getWindow(), Rect(10, 10, 10 + width, 10 + 3 * textHeight()));
  std::string shown = label->getDisplayedText().c_str();
  size_t first = shown.find("\r\n");
  // Starts 2 further on to step over the first CR LF.
  size_t second = shown.find("\r\n", first + 2);
  ASSERT_NE(second, std::string::npos) << shown;
  EXPECT_EQ(shown.substr(0, first), "short");
  EXPECT_EQ(shown.substr(second), "\r\nend");
  // The middle row lies between the two line ends. With "The quick..." in it, first is 5 and
  // second 19, so 19 - 5 - 2 = 12 characters are taken from position 7.
  std::string cut = shown.substr(first + 2, second - first - 2);
  ASSERT_GT(cut.size(), 3u) << shown;
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_EQ(std::string("The quick brown fox jumps").rfind(cut.substr(0, cut.size() - 3), 0), 0u) << cut;
  EXPECT_LE(textWidth(cut.c_str()), width);
  // A cut row offers the whole text.
  ref_ptr<IWindow> tip = label->getTooltip(Point{1, 1});
  ASSERT_TRUE(tip);
  tip->release();  // the answer came counted
  tip->destroy();
  label->getWindow()->destroy();
}

TEST_F(LabelTest, ANewBackgroundColourIsPaintedAtTheNextPaint) {
  // Without text, the pixel in the middle of the label can show nothing but the background.
  Label* label = createLabel(frame->window, "", false);
  label_ = label;
  place(label->getWindow(), Rect(10, 10, 110, 30));
  // The first colour comes twice, so setting an unchanged colour must leave it on the screen too.
  for (Color colour :
       {Color::rgb(200, 30, 40), Color::rgb(200, 30, 40), Color::rgb(10, 120, 220), Color::rgb(0, 0, 0)}) {
    label->setBackgroundColor(colour);
    settle();
    EXPECT_EQ(hl::pixel(label->getHandle(), 50, 10), colour.colorRef()) << std::hex << colour.colorRef();
  }
}

TEST_F(LabelTest, ADoubleClickCopiesTheWholeTextOfACutLabel) {
  clearClipboard();
  selectable(sentence);
  Point p = screenPoint(20);
  // Two clicks at the same point make the double click.
  hl::click(p.x, p.y);
  hl::click(p.x, p.y);
  settle();
  // The clipboard gets the full sentence, while the selection indexes below count only the
  // characters shown, dots included.
  EXPECT_EQ(clipboardText(), sentence);
  EXPECT_EQ(label_->getSelectionStart(), 0u);
  EXPECT_EQ(label_->getSelectionEnd(), WString(label_->getDisplayedText()).length());
}

TEST_F(LabelTest, ADragOverTheDotsSelectsToTheEndAndCopiesTheRest) {
  clearClipboard();
  selectable(sentence);
  // From just after "The " to the last pixel of the label, which lies on the "...".
  int start = textWidth("The ") + 3;
  Point from = screenPoint(start + 1);
  Point to = screenPoint(label_->getWindow()->getClientRect().width() - 5);
  hl::moveMouse(from.x, from.y);
  hl::mouseButton(0, true);
  hl::moveMouse(to.x, to.y);
  hl::mouseButton(0, false);
  settle();
  unsigned shownLength = WString(label_->getDisplayedText()).length();
  EXPECT_EQ(label_->getSelectionStart(), 4u);
  EXPECT_EQ(label_->getSelectionEnd(), shownLength);
  label_->copySelection();
  // A selection that reaches the dots stands for all they hide, so the copy runs from index 4 to
  // the end of the full sentence.
  EXPECT_EQ(clipboardText(), "quick brown fox jumps over the lazy dog");
}

TEST_F(LabelTest, CharacterIndexesCountWholeCharactersPastTheInset) {
  selectable("Hello world");
  int h = textWidth("H");
  int he = textWidth("He");
  struct Case {
    // The text starts at x = 3, so "H" is passed at h + 3 and not yet at h + 2. A point left of
    // the text gives 0, and one far to the right stops at 11, the length of "Hello world".
    int x;
    unsigned index;
  } const cases[] = {{0, 0},    {h + 2, 0}, {h + 3, 1}, {he + 3, 2}, {textWidth("Hello world") + 3, 11},
                     {1000, 11}};
  for (Case const& c : cases)
    EXPECT_EQ(label_->charIndexAt(c.x), c.index) << "x " << c.x;
}

TEST_F(LabelTest, APlainLabelIgnoresTheMouse) {
  ref_ptr<Label> label = createLabel(frame->window, sentence, false);
  place(label->getWindow(), Rect(10, 10, 110, 30));
  Point from = onScreen(label->getWindow(), 5, 10);
  hl::moveMouse(from.x, from.y);
  hl::mouseButton(0, true);
  // The same press and drag that would select text in a selectable label; here the selection stays
  // empty and the mouse is not captured.
  hl::moveMouse(from.x + 60, from.y);
  hl::mouseButton(0, false);
  settle();
  EXPECT_EQ(label->getSelectionStart(), label->getSelectionEnd());
  EXPECT_FALSE(label->getWindow()->hasCapture());
}

TEST_F(LabelTest, SizesFollowTheKindOfLabel) {
  ref_ptr<DC> dc = createMeasureDC(frame->window);
  TEXTMETRICW metrics{};
  dc->getTextMetrics(&metrics);
  Point x = dc->getTextExtent("X");
  ref_ptr<Label> empty = createLabel(frame->window, "", false);
  EXPECT_EQ(empty->getPreferredSize(0, 0), x) << "an empty label measures like \"X\"";
  EXPECT_EQ(empty->getPreferredSize(300, 999), (Point{300, x.y}))
      << "the width hint widens, the height hint not";
  ref_ptr<Label> chars = createSelectableLabel(frame->window, "anything", 20);
  // The character count is multiplied by the width of "W" whatever the text, and 7 pixels are
  // added each way.
  EXPECT_EQ(chars->getPreferredSize(0, 0), (Point{20 * dc->getCharWidth('W') + 7, metrics.tmHeight + 7}));
  ref_ptr<Label> wrapped = createLabel(frame->window, sentence, true);
  Point block = dc->measureWrappedText(sentence, 600);
  // Wrapped text is measured against a width of 600, with 6 pixels added each way.
  EXPECT_EQ(wrapped->getPreferredSize(0, 0), (Point{block.x + 6, block.y + 6}));
  // The cache goes with a new text.
  empty->setText("a much longer text than X");
  EXPECT_EQ(empty->getPreferredSize(0, 0), dc->getTextExtent("a much longer text than X"));
}

TEST_F(LabelTest, SeparatorsAreFourPixelsAcrossAndTakeTheHintAlong) {
  ref_ptr<Separator> vertical = createSeparator(frame->window, true);
  ref_ptr<Separator> horizontal = createSeparator(frame->window, false);
  // Across the line the hint is ignored and the size is 4; along it the hint is used, with a
  // negative one counting as 0.
  struct Case {
    Separator* separator;
    int widthHint, heightHint;
    Point size;
  } const cases[] = {
      {vertical, 50, 30, {4, 30}},  {vertical, 50, -5, {4, 0}},  {vertical, 0, 0, {4, 0}},
      {horizontal, 70, 9, {70, 4}}, {horizontal, -1, 9, {0, 4}},
  };
  for (Case const& c : cases)
    EXPECT_EQ(c.separator->getPreferredSize(c.widthHint, c.heightHint), c.size);
}

// Keeps one entry for each event received, null when it is not a SenderEvent, so both the number
// of events and their origin can be checked.
class ClickCounter : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    auto* sender = dynamic_cast<SenderEvent*>(event);
    senders.push_back(sender ? sender->sender.get() : nullptr);
  }
  // Bare pointers without a reference, meant for comparing identities only.
  std::vector<IBase*> senders;
};

TEST_F(LabelTest, AClickBoxTellsItsListenerAndAnIndicatorShowsItsImages) {
  ref_ptr<ClickCounter> counter = new ClickCounter;
  ref_ptr<ClickBox> box = createClickBox(frame->window, Point{40, 20}, counter);
  // A hint of 10 is below the box's own width of 40 and loses, while 60 widens it; the height
  // stays 20 under either hint.
  EXPECT_EQ(box->getPreferredSize(10, 99), (Point{40, 20}));
  EXPECT_EQ(box->getPreferredSize(60, 0), (Point{60, 20}));
  place(box->getWindow(), Rect(10, 10, 50, 30));
  Point p = onScreen(box->getWindow(), 5, 5);
  hl::click(p.x, p.y);
  settle();
  ASSERT_EQ(counter->senders.size(), 1u);
  // The cast gives the box's IBase address, the same type the listener stored.
  EXPECT_EQ(counter->senders[0], static_cast<IBase*>(box.get()));

  ref_ptr<Indicator> indicator = createIndicator(frame->window, "Link");
  ref_ptr<DC> dc = createMeasureDC(frame->window);
  Point text = dc->getTextExtent("Link");
  // The image takes 18 pixels beside the text, and the height is at least 16 even when the text is
  // lower.
  EXPECT_EQ(indicator->getPreferredSize(0, 0), (Point{text.x + 18, std::max(text.y, 16)}));
  place(indicator->getWindow(), Rect(10, 40, 110, 60));
  HWND hwnd = indicator->getHandle();
  // The same pixel, 7 across and 10 down, is read in both states, so a difference comes from the
  // image and not from the place.
  COLORREF off = hl::pixel(hwnd, 7, 10);
  indicator->setOn(true);
  settle();
  COLORREF on = hl::pixel(hwnd, 7, 10);
  EXPECT_NE(off, on) << "images 201 and 202 differ in the middle";
  // Also rules out that the second image is simply missing and the button face shows through.
  EXPECT_NE(on, GetSysColor(COLOR_BTNFACE));
}

}  // namespace
