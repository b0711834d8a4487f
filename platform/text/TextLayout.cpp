// Prefix characters and line breaking for DrawTextW.
#include "platform/text/TextLayout.h"

namespace platform {
namespace {

int widthOf(const int* extents, int start, int end) {
  if (end <= start)
    return 0;
  return extents[end - 1] - (start > 0 ? extents[start - 1] : 0);
}

bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

bool isLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

void wrapParagraph(std::u16string_view text, const int* extents, int start, int end, int maxWidth,
                   std::vector<TextLine>* lines) {
  int pos = start;
  bool first = true;
  while (pos < end || first) {
    if (!first) {
      while (pos < end && isBlank(text[std::size_t(pos)]))
        ++pos;  // blanks at a wrap belong to neither line
      if (pos == end)
        break;
    }
    first = false;
    // Longest prefix that fits; extents never fall, so search by halves.
    int base = pos > 0 ? extents[pos - 1] : 0;
    int lo = pos, hi = end;
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      if (extents[mid] - base <= maxWidth)
        lo = mid + 1;
      else
        hi = mid;
    }
    int fit = lo;  // units [pos, fit) fit
    if (fit == end) {
      lines->push_back(TextLine{pos, end - pos, widthOf(extents, pos, end)});
      break;
    }
    int breakAt = -1;
    for (int j = fit; j > pos; --j) {
      if (isBlank(text[std::size_t(j)])) {
        breakAt = j;
        break;
      }
    }
    int lineEnd;
    if (breakAt > pos) {
      lineEnd = breakAt;
      while (lineEnd > pos && isBlank(text[std::size_t(lineEnd - 1)]))
        --lineEnd;
      if (lineEnd == pos)
        lineEnd = breakAt;  // only blanks fit: they form the line
    } else {
      lineEnd = fit;
      if (lineEnd > pos && lineEnd < end && isLowSurrogate(text[std::size_t(lineEnd)]))
        --lineEnd;  // not between the two units of a pair
      if (lineEnd == pos) {
        lineEnd = pos + 1;  // a character wider than the line still takes one
        if (lineEnd < end && isLowSurrogate(text[std::size_t(lineEnd)]))
          ++lineEnd;
      }
    }
    lines->push_back(TextLine{pos, lineEnd - pos, widthOf(extents, pos, lineEnd)});
    pos = lineEnd;
  }
}

PrefixedText takePrefixes(const char16_t* text, int count, bool keep) {
  PrefixedText out;
  if (keep) {
    out.shown.assign(text, std::size_t(count));
    return out;
  }
  out.shown.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    if (text[i] != u'&') {
      out.shown += text[i];
      continue;
    }
    if (i + 1 == count)
      break;
    ++i;
    if (text[i] != u'&')
      out.underlined.push_back(int(out.shown.size()));
    out.shown += text[i];
  }
  return out;
}

std::vector<TextLine> breakLines(const std::u16string& text, const std::vector<int>& extents,
                                 const LineBreakRules& rules) {
  const int* at = extents.data();
  std::vector<TextLine> lines;
  int n = int(text.size());
  if (n == 0)
    return lines;
  if (rules.singleLine) {
    lines.push_back(TextLine{0, n, widthOf(at, 0, n)});
    return lines;
  }
  int start = 0;
  while (start < n) {
    int end = start;
    while (end < n && text[std::size_t(end)] != u'\r' && text[std::size_t(end)] != u'\n')
      ++end;
    if (rules.wordBreak)
      wrapParagraph(text, at, start, end, rules.maxWidth, &lines);
    else
      lines.push_back(TextLine{start, end - start, widthOf(at, start, end)});
    if (end == n)
      break;
    start =
        end + (text[std::size_t(end)] == u'\r' && end + 1 < n && text[std::size_t(end + 1)] == u'\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace platform
