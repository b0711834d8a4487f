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

}  // namespace platform
