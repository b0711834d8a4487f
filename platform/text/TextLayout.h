// DrawTextW's text model (internal), free of contexts and fonts: prefix characters, and lines
// broken at line ends and, when wrapping, at blanks or by character, from per-unit extents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PrefixedText {
  std::u16string shown;         // the text with its prefix characters taken out
  std::vector<int> underlined;  // positions in `shown` of the characters that follow a single "&"
};

// "&x" shows x underlined, "&&" shows one "&", a last lone "&" shows nothing. With `keep` the
// text is shown as it stands.
PrefixedText takePrefixes(const char16_t* text, int count, bool keep);

struct TextLine {
  int start = 0;   // first unit in the shown text
  int length = 0;  // units drawn (blanks where the line was wrapped are left out)
  int width = 0;
};

struct LineBreakRules {
  bool singleLine = false;  // line ends are drawn as characters
  bool wordBreak = false;
  int maxWidth = 0;  // the rectangle's width, for wordBreak
};

// `extents` holds the cumulative width after each unit of `text` (as GetTextExtentExPointW
// gives it). Lines end at CR LF, CR or LF; a last empty line after a final line end is not
// counted. With wordBreak a line that is too wide breaks after its last blank that keeps it
// within maxWidth, or, with no such blank, after the last character that fits (at least one; a
// surrogate pair stays whole).
std::vector<TextLine> breakLines(const std::u16string& text, const std::vector<int>& extents,
                                 const LineBreakRules& rules);

// The word-break rule of breakLines for one paragraph [start, end) of `text` without line ends
// inside, its lines appended to `lines`; `extents` as above, over the whole of `text`. Callers
// that hold a text already split into paragraphs wrap each without copying it.
void wrapParagraph(std::u16string_view text, const int* extents, int start, int end, int maxWidth,
                   std::vector<TextLine>* lines);

namespace wrapwalk {

// The width unit i of t[0, end) adds: a surrogate pair's whole width at its first unit, none at
// its second. Always inlined: a call would take the address of `advance`, which then could not
// stay in registers through the walk.
template <class Advance>
[[gnu::always_inline]] inline int unitWidth(const char16_t* t, int end, int i, Advance& advance) {
  char16_t u = t[i];
  if ((u & 0xF800) != 0xD800) [[likely]]
    return advance(i, char32_t(u));
  if (u <= 0xDBFF && i + 1 < end && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF)
    return advance(i, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(t[i + 1]) - 0xDC00));
  if (u >= 0xDC00 && i > 0 && t[i - 1] >= 0xD800 && t[i - 1] <= 0xDBFF)
    return 0;
  return advance(i, char32_t(u));
}

}  // namespace wrapwalk

// The lines wrapParagraph gives one whole paragraph `text`, found while the text is measured
// rather than from its extents: `advance(i, c)` answers the width character c adds at unit i (a
// surrogate pair is one character at its first unit; its second adds nothing, as in extents).
// For a caller that needs the lines of a long text but keeps no extents of the parts unseen.
// `advance` is taken by value, so that its copy, which nothing else can reach, stays in
// registers. It may offer `bool quickFour(const char16_t* units, int* width)`: the width of four
// units that are no surrogates found at once, or false (then they are asked for one by one).
template <class Advance>
void wrapMeasuring(std::u16string_view text, int maxWidth, Advance advance, std::vector<TextLine>* lines) {
  const char16_t* const t = text.data();
  const int end = int(text.size());
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  // A line's walk resumes where the one before stopped: the units between the break and the
  // end of the run that fitted were measured already.
  int pos = 0, fit = 0, width = 0;
  bool first = true;
  while (pos < end || first) {
    first = false;
    // [pos, fit) is the longest run that fits, `width` wide. The loop does nothing else: the
    // place to break is looked for afterwards, a word back at most.
    while (fit < end) {
      if constexpr (requires(int w) { advance.quickFour(t, &w); }) {
        int four = 0;
        while (end - fit >= 4 && advance.quickFour(t + fit, &four) && four <= maxWidth - width) {
          width += four;
          fit += 4;
        }
        if (fit == end)
          break;
      }
      int a = wrapwalk::unitWidth(t, end, fit, advance);
      if (a > maxWidth - width)
        break;
      width += a;
      ++fit;
    }
    if (fit == end) {
      lines->push_back(TextLine{pos, end - pos, width});
      break;
    }
    // The last blank in (pos, fit] (the unit that did not fit counts as well), and the width
    // before it.
    int lastBlank = fit, lastBlankWidth = width;
    while (lastBlank > pos && !blank(t[lastBlank])) {
      --lastBlank;
      lastBlankWidth -= wrapwalk::unitWidth(t, end, lastBlank, advance);
    }
    int lineEnd = fit, lineWidth = width;
    if (lastBlank > pos) {
      // The line ends before the run of blanks at the break, unless only blanks fit: then they
      // form it.
      lineEnd = lastBlank;
      lineWidth = lastBlankWidth;
      while (lineEnd > pos && blank(t[lineEnd - 1])) {
        --lineEnd;
        lineWidth -= wrapwalk::unitWidth(t, end, lineEnd, advance);
      }
      if (lineEnd == pos) {
        lineEnd = lastBlank;
        lineWidth = lastBlankWidth;
      }
    } else {
      if (lineEnd > pos && low(t[lineEnd])) {
        --lineEnd;  // not between the two units of a pair
        lineWidth -= wrapwalk::unitWidth(t, end, lineEnd, advance);
      }
      if (lineEnd == pos) {
        lineWidth =
            wrapwalk::unitWidth(t, end, pos, advance);  // a character wider than the line still takes one
        lineEnd = pos + 1;
        if (lineEnd < end && low(t[lineEnd])) {
          lineWidth += wrapwalk::unitWidth(t, end, lineEnd, advance);
          ++lineEnd;
        }
      }
    }
    lines->push_back(TextLine{pos, lineEnd - pos, lineWidth});
    // Blanks at a wrap belong to neither line.
    int carried = width - lineWidth;
    for (pos = lineEnd; pos < end && blank(t[pos]); ++pos)
      if (pos < fit)
        carried -= wrapwalk::unitWidth(t, end, pos, advance);
    if (pos <= fit) {
      width = carried;
    } else {
      fit = pos;
      width = 0;
    }
  }
}

}  // namespace platform
