// Prefix characters and line breaking for DrawTextW.
#include "platform/text/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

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

// How many of the first `count` extents are at most `limit` (extents never
// fall, so they are a prefix). The halving picks its half without a branch,
// which the processor would mispredict half the time.
int fittingUnits(const int* extents, int count, std::int64_t limit) {
  if (count <= 0)
    return 0;
  const int* at = extents;
  int n = count;
  while (n > 1) {
    int half = n / 2;
    at = at[half] <= limit ? at + half : at;
    n -= half;
  }
  return int(at - extents) + (*at <= limit ? 1 : 0);
}

#if defined(__x86_64__)
// How many of the 16 extents from `at` are at most `limit`, four compared at a time. Those that
// fit come first, so the mask of those above the limit is a run of set bits at its top.
int fittingOf16(const int* at, int limit) {
  const __m128i bound = _mm_set1_epi32(limit);
  unsigned above = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4 * k));
    above |= unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(four, bound)))) << (4 * k);
  }
  return above ? __builtin_ctz(above) : 16;
}
#endif

// The same, looked for around a guess: a wrapped paragraph searches once per
// line, and its lines hold about as many units each, so a guess from the
// paragraph's average unit width is a few units off. Sixteen extents around it
// are compared at once; only when the place lies outside them is the rest
// halved.
int fittingUnitsNear(const int* extents, int count, std::int64_t limit, int guess) {
  if (limit >= INT_MAX)
    return count;
  if (limit < INT_MIN)
    return 0;
#if defined(__x86_64__)
  if (count >= 16) {
    int from = std::clamp(guess - 8, 0, count - 16);
    int n = fittingOf16(extents + from, int(limit));
    // The fitting units are a prefix: a count strictly inside the window places
    // its end there.
    if ((n > 0 || from == 0) && (n < 16 || from + 16 == count))
      return from + n;
  }
#endif
  return fittingUnits(extents, count, limit);
}

// The last blank in (from, to]; -1 when there is none. Eight units are compared
// at a time: the blank that ends a line's last word lies a few units back, and
// a loop that stops after a word's length is a branch the processor
// mispredicts.
int lastBlank(std::u16string_view text, int from, int to) {
  int j = to;
#if defined(__x86_64__)
  const __m128i space = _mm_set1_epi16(u' ');
  const __m128i tab = _mm_set1_epi16(u'\t');
  for (; j - 7 > from; j -= 8) {
    __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + j - 7));
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(eight, space), _mm_cmpeq_epi16(eight, tab)));
    if (mask)
      return j - 7 + (31 - __builtin_clz(unsigned(mask))) / 2;
  }
#endif
  for (; j > from; --j)
    if (isBlank(text[std::size_t(j)]))
      return j;
  return -1;
}

bool isLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

void wrapParagraph(std::u16string_view text, const int* extents, int start, int end, int maxWidth,
                   std::vector<TextLine>* lines) {
  int pos = start;
  bool first = true;
  // Units of a full line at the paragraph's average width.
  std::int64_t total = widthOf(extents, start, end);
  int guess = total > 0
                  ? int(std::min<std::int64_t>(end - start, std::int64_t(maxWidth) * (end - start) / total))
                  : end - start;
  while (pos < end || first) {
    if (!first) {
      while (pos < end && isBlank(text[std::size_t(pos)]))
        ++pos;  // blanks at a wrap belong to neither line
      if (pos == end)
        break;
    }
    first = false;
    // Longest prefix that fits; extents never fall.
    int base = pos > 0 ? extents[pos - 1] : 0;
    int fit = pos + fittingUnitsNear(extents + pos, end - pos, std::int64_t(base) + maxWidth,
                                     guess);  // [pos, fit) fit
    if (fit == end) {
      lines->push_back(TextLine{pos, end - pos, widthOf(extents, pos, end)});
      break;
    }
    int breakAt = lastBlank(text, pos, fit);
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
