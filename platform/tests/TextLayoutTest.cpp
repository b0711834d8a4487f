// DrawTextW's text model: prefix characters, and line breaking at line ends, at blanks and by
// character, from the extents of a monospaced stand-in (each character 10 wide, a pair too).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/TextLayout.h"

using platform::breakLines;
using platform::LineBreakRules;
using platform::takePrefixes;
using platform::TextLine;

namespace {

std::vector<int> tenEach(const std::u16string& text) {
  std::vector<int> e(text.size());
  int w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool low =
        text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
    if (!low)
      w += 10;
    e[i] = w;
    if (low)
      e[i - 1] = w;  // both units of a pair end after it
  }
  return e;
}

// The lines as "text|text|..." with their widths, for readable expectations.
std::string render(const std::u16string& text, const LineBreakRules& rules) {
  std::string out;
  for (const platform::TextLine& l : breakLines(text, tenEach(text), rules)) {
    if (!out.empty())
      out += "|";
    for (int i = 0; i < l.length; ++i) {
      char16_t c = text[std::size_t(l.start + i)];
      out += c < 0x80 ? char(c) : 'P';  // each unit of a pair
    }
    out += ':';
    out += std::to_string(l.width);
  }
  return out;
}

struct WrapCase {
  const char16_t* text;
  int width;
  const char* lines;
};

TEST(TextLayout, WrapsAtBlanksAndBreaksLongWordsByCharacter) {
  const WrapCase cases[] = {
      {u"", 100, ""},
      {u"abc", 100, "abc:30"},
      {u"abc def", 70, "abc def:70"},            // exactly the width: one line
      {u"abc def", 69, "abc:30|def:30"},         // the blank at the wrap is dropped
      {u"abc   def", 50, "abc:30|def:30"},       // so is a run of blanks
      {u"abcdefgh", 30, "abc:30|def:30|gh:20"},  // a long word by character
      {u"ab cdefgh", 40, "ab:20|cdef:40|gh:20"},
      {u"a\r\nb", 100, "a:10|b:10"},
      {u"a\nb\rc", 100, "a:10|b:10|c:10"},
      {u"a\r\n\r\nb", 100, "a:10|:0|b:10"},  // an empty line between
      {u"a\r\n", 100, "a:10"},               // no line after a final line end
      {u"abc", 0, "a:10|b:10|c:10"},         // nothing fits: one character a line
      {u"  ab", 100, "  ab:40"},             // leading blanks of a paragraph stay
      {u"ab \xD83D\xDE00\xD83D\xDE00", 25, "ab:20|PPPP:20"},
      {u"\xD83D\xDE00\xD83D\xDE00", 15, "PP:10|PP:10"},  // a pair is never split
  };
  for (const WrapCase& c : cases) {
    LineBreakRules rules;
    rules.wordBreak = true;
    rules.maxWidth = c.width;
    EXPECT_EQ(render(c.text, rules), c.lines) << "width " << c.width;
  }
}

TEST(TextLayout, WithoutWordBreakOnlyLineEndsBreak) {
  LineBreakRules rules;
  EXPECT_EQ(render(u"abc def\r\ngh", rules), "abc def:70|gh:20");
  rules.singleLine = true;
  EXPECT_EQ(render(u"ab\r\ncd", rules), "ab\r\ncd:60");
}

struct PrefixCase {
  const char16_t* text;
  bool keep;
  const char16_t* shown;
  std::vector<int> underlined;
};

TEST(TextLayout, PrefixCharacters) {
  const PrefixCase cases[] = {
      {u"&File", false, u"File", {0}},  {u"Save &As", false, u"Save As", {5}},
      {u"A && B", false, u"A & B", {}}, {u"end&", false, u"end", {}},
      {u"&&&x", false, u"&x", {1}},     {u"&File", true, u"&File", {}},
  };
  for (const PrefixCase& c : cases) {
    std::u16string text(c.text);
    platform::PrefixedText p = takePrefixes(text.data(), int(text.size()), c.keep);
    EXPECT_EQ(p.shown, std::u16string(c.shown));
    EXPECT_EQ(p.underlined, c.underlined);
  }
}

// The word-break rule in its plainest form, one unit at a time: the oracle for the searches that
// find where a line stops fitting.
std::vector<TextLine> plainWrap(const std::u16string& t, const std::vector<int>& e, int maxWidth) {
  auto blank = [&](int i) { return t[std::size_t(i)] == u' ' || t[std::size_t(i)] == u'\t'; };
  auto before = [&](int i) { return i > 0 ? e[std::size_t(i - 1)] : 0; };
  auto low = [&](int i) { return t[std::size_t(i)] >= 0xDC00 && t[std::size_t(i)] <= 0xDFFF; };
  int end = int(t.size());
  std::vector<TextLine> lines;
  for (int pos = 0; pos < end || lines.empty();) {
    if (!lines.empty()) {
      while (pos < end && blank(pos))
        ++pos;
      if (pos == end)
        break;
    }
    int fit = pos;
    while (fit < end && e[std::size_t(fit)] - before(pos) <= maxWidth)
      ++fit;
    int stop = fit;
    if (fit < end) {
      int b = fit;
      while (b > pos && !blank(b))
        --b;
      if (b > pos) {
        stop = b;
        while (stop > pos && blank(stop - 1))
          --stop;
        if (stop == pos)
          stop = b;
      } else {
        if (stop > pos && low(stop))
          --stop;
        if (stop == pos)
          stop = pos + 1 + (pos + 1 < end && low(pos + 1) ? 1 : 0);
      }
    }
    lines.push_back(TextLine{pos, stop - pos, stop > pos ? e[std::size_t(stop - 1)] - before(pos) : 0});
    pos = stop;
  }
  return lines;
}

// The width a unit adds, from the extents; its code point is not needed.
struct UnitAdvance {
  const std::u16string* text;
  const std::vector<int>* extents;
  int operator()(int i, char32_t) const {
    return (*extents)[std::size_t(i)] - (i > 0 ? (*extents)[std::size_t(i - 1)] : 0);
  }
};

// The same, four units at once where none is a surrogate (and, to mix both ways within a line,
// not where the first of them stands at a multiple of 3).
struct FourAdvance : UnitAdvance {
  bool quickFour(const char16_t* units, int* width) const {
    int i = int(units - text->data());
    if (i % 3 == 0)
      return false;
    for (int k = 0; k < 4; ++k)
      if (units[k] >= 0xD800 && units[k] <= 0xDFFF)
        return false;
    *width = (*extents)[std::size_t(i + 3)] - (i > 0 ? (*extents)[std::size_t(i - 1)] : 0);
    return true;
  }
};

TEST(TextLayout, WrapsLikeThePlainRuleWhateverTheWidths) {
  // Paragraphs whose units differ wildly in width (none, hairline, wide, wider than the line),
  // and whose halves differ in average width, so that a guess from the average is far off;
  // wrapped from their extents and while they are measured.
  std::uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const int widthsOf[][5] = {{6, 6, 6, 6, 6}, {0, 1, 7, 9, 40}, {3, 3, 12, 30, 250}, {0, 0, 0, 0, 5}};
  const int maxWidths[] = {0, 1, 25, 100, 400, 5000};
  for (int round = 0; round < 300; ++round) {
    int length = 1 + int(next() % 700);
    std::u16string text;
    std::vector<int> extents;
    int width = 0;
    for (int i = 0; i < length; ++i) {
      const int* widths = widthsOf[(round + (i * 2 >= length ? 1 : 0)) % 4];
      std::uint32_t r = next();
      char16_t unit = r % 7 == 0 ? u' ' : r % 23 == 0 ? u'\t' : char16_t(u'a' + r % 26);
      if (r % 31 == 0 && i + 1 < length) {
        text += u"\xD83D\xDE00";  // a pair: both units end after it
        width += widths[4];
        extents.push_back(width);
        extents.push_back(width);
        ++i;
        continue;
      }
      text += unit;
      width += widths[r % 5];
      extents.push_back(width);
    }
    for (int maxWidth : maxWidths) {
      std::vector<TextLine> fast;
      platform::wrapParagraph(text, extents.data(), 0, int(text.size()), maxWidth, &fast);
      std::vector<TextLine> plain = plainWrap(text, extents, maxWidth);
      // The same lines found while measuring, each unit's width asked for as the walk meets it,
      // and four units at a time where the advance offers it.
      std::vector<TextLine> walked, byFours;
      platform::wrapMeasuring(text, maxWidth, UnitAdvance{&text, &extents}, &walked);
      platform::wrapMeasuring(text, maxWidth, FourAdvance{{&text, &extents}}, &byFours);
      for (const std::vector<TextLine>* lines : {&fast, &walked, &byFours}) {
        const char* which = lines == &fast     ? "from extents"
                            : lines == &walked ? "while measuring"
                                               : "by fours";
        ASSERT_EQ(lines->size(), plain.size()) << which << ", round " << round << ", width " << maxWidth;
        for (std::size_t i = 0; i < plain.size(); ++i) {
          const TextLine& l = (*lines)[i];
          EXPECT_EQ(l.start, plain[i].start)
              << which << ", round " << round << ", width " << maxWidth << ", line " << i;
          EXPECT_EQ(l.length, plain[i].length)
              << which << ", round " << round << ", width " << maxWidth << ", line " << i;
          EXPECT_EQ(l.width, plain[i].width)
              << which << ", round " << round << ", width " << maxWidth << ", line " << i;
        }
      }
    }
  }
}

}  // namespace
