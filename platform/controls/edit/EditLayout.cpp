// The EDIT control's paragraphs and lines, wrapped by DrawTextW's rules, and their extents measured
// when first asked for.
#include "platform/controls/edit/EditLayout.h"

#include <algorithm>

#include "platform/controls/edit/EditBuffer.h"
#include "platform/text/UnitScan.h"

namespace platform {
void EditLayout::setRules(bool singleLine, bool wrap, int maxWidth) {
  singleLine_ = singleLine;
  wrap_ = wrap && !singleLine;
  maxWidth_ = std::max(maxWidth, 1);
}

void EditLayout::layParagraph(const std::u16string& text, Paragraph& p) const {
  p.lines.clear();
  if (p.length > 0)
    metrics_->lines(std::u16string_view(text.data() + p.start, std::size_t(p.length)), wrap_, maxWidth_,
                    &p.lines);
  if (p.lines.empty())
    p.lines.push_back(TextLine{0, 0, 0});
}

std::size_t EditLayout::parse(const std::u16string& text, int from, int to, bool last,
                              std::vector<Paragraph>* out, std::size_t reuse,
                              const std::vector<int>* lineEnds) const {
  // Entries of `out` from `reuse` on are overwritten, their buffers kept, before new ones are
  // added: setting a long text again makes no allocation per paragraph.
  std::size_t used = reuse;
  auto next = [&]() -> Paragraph& {
    if (used == out->size())
      out->emplace_back();
    return (*out)[used++];
  };
  const char16_t* units = text.data();
  int pos = from;
  std::size_t known = 0;  // the first of `lineEnds` that may lie at or after pos
  auto lineEndFrom = [&](int at) {
    if (!lineEnds)
      return findLineEnd(units, at, to);
    while (known < lineEnds->size() && (*lineEnds)[known] < at)
      ++known;
    return known < lineEnds->size() ? std::min((*lineEnds)[known], to) : to;
  };
  for (;;) {
    Paragraph& p = next();
    p.start = pos;
    p.breakLength = 0;
    p.measured = false;
    int end = singleLine_ ? to : lineEndFrom(pos);
    p.length = end - pos;
    if (end < to)
      p.breakLength = units[end] == u'\r' && end + 1 < int(text.size()) && units[end + 1] == u'\n' ? 2 : 1;
    layParagraph(text, p);
    pos = end + p.breakLength;
    if (end >= to || pos >= to) {
      // A text that ends with a line end has an empty last line, where the caret can stand.
      if (last && pos == to && p.breakLength > 0) {
        Paragraph& tail = next();
        tail.start = pos;
        tail.length = 0;
        tail.breakLength = 0;
        tail.measured = false;
        tail.lines.clear();
        tail.lines.push_back(TextLine{0, 0, 0});
      }
      return used;
    }
  }
}

void EditLayout::countLines() {
  firstLine_.resize(paragraphs_.size());
  int n = 0;
  for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
    firstLine_[i] = n;
    n += int(paragraphs_[i].lines.size());
  }
  lineTotal_ = n;
}

void EditLayout::reset(const std::u16string& text, Metrics& metrics, const std::vector<int>* lineEnds) {
  metrics_ = &metrics;
  std::size_t used = parse(text, 0, int(text.size()), true, &paragraphs_, 0, lineEnds);
  paragraphs_.erase(paragraphs_.begin() + std::ptrdiff_t(used), paragraphs_.end());
  countLines();
}

void EditLayout::update(const std::u16string& text, int start, int removed, int inserted, Metrics& metrics) {
  if (singleLine_ || paragraphs_.empty()) {
    reset(text, metrics);
    return;
  }
  metrics_ = &metrics;
  // One paragraph more on each side: a CR and an LF may meet or part at the edges.
  int first = std::max(0, paragraphOf(start) - 1);
  int last = std::min(int(paragraphs_.size()) - 1, paragraphOf(start + removed) + 1);
  int delta = inserted - removed;
  const Paragraph& tail = paragraphs_[std::size_t(last)];
  bool toEnd = last == int(paragraphs_.size()) - 1;
  int from = paragraphs_[std::size_t(first)].start;
  int to = toEnd ? int(text.size()) : tail.start + tail.length + tail.breakLength + delta;
  std::vector<Paragraph> fresh;
  fresh.resize(parse(text, from, to, toEnd, &fresh, 0));
  paragraphs_.erase(paragraphs_.begin() + first, paragraphs_.begin() + last + 1);
  for (std::size_t i = std::size_t(first); i < paragraphs_.size(); ++i)
    paragraphs_[i].start += delta;
  paragraphs_.insert(paragraphs_.begin() + first, std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
  countLines();
}

void EditLayout::rewrap(const std::u16string& text) {
  // The extents measured so far stay: a width changes only where the lines break.
  for (Paragraph& p : paragraphs_)
    layParagraph(text, p);
  countLines();
}

int EditLayout::paragraphOf(int pos) const {
  // The last paragraph that starts at or before pos.
  auto it = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), pos,
                             [](int v, const Paragraph& p) { return v < p.start; });
  return it == paragraphs_.begin() ? 0 : int(it - paragraphs_.begin()) - 1;
}

int EditLayout::paragraphOfLine(int line) const {
  auto it = std::upper_bound(firstLine_.begin(), firstLine_.end(), line);
  return it == firstLine_.begin() ? 0 : int(it - firstLine_.begin()) - 1;
}

EditLayout::Line EditLayout::line(int index) const {
  if (paragraphs_.empty())
    return Line{};
  index = std::clamp(index, 0, lineTotal_ - 1);
  int pi = paragraphOfLine(index);
  const Paragraph& p = paragraphs_[std::size_t(pi)];
  int li = index - firstLine_[std::size_t(pi)];
  const TextLine& l = p.lines[std::size_t(li)];
  int end = li + 1 < int(p.lines.size()) ? p.lines[std::size_t(li + 1)].start : p.length;
  return Line{p.start + l.start, l.length, p.start + end, l.width};
}

int EditLayout::lineOf(int pos) const {
  if (paragraphs_.empty())
    return 0;
  int pi = paragraphOf(pos);
  const Paragraph& p = paragraphs_[std::size_t(pi)];
  int rel = std::clamp(pos - p.start, 0, p.length);
  // The last line that starts at or before the position.
  auto it = std::upper_bound(p.lines.begin(), p.lines.end(), rel,
                             [](int v, const TextLine& l) { return v < l.start; });
  int li = it == p.lines.begin() ? 0 : int(it - p.lines.begin()) - 1;
  return firstLine_[std::size_t(pi)] + li;
}

const std::vector<int>& EditLayout::extentsOf(const std::u16string& text, const Paragraph& p) const {
  if (!p.measured) {
    p.extents.resize(std::size_t(p.length));
    if (p.length > 0)
      metrics_->extents(text.data() + p.start, p.length, p.extents.data());
    p.measured = true;
  }
  return p.extents;
}

int EditLayout::xOf(const std::u16string& text, int pos) const {
  if (paragraphs_.empty())
    return 0;
  int index = lineOf(pos);
  Line l = line(index);
  const Paragraph& p = paragraphs_[std::size_t(paragraphOf(l.start))];
  const std::vector<int>& extents = extentsOf(text, p);
  int rel = std::clamp(pos, l.start, l.start + l.length) - p.start;
  return extentBefore(extents, rel) - extentBefore(extents, l.start - p.start);
}

int EditLayout::posAt(const std::u16string& text, int index, int x) const {
  if (paragraphs_.empty())
    return 0;
  Line l = line(index);
  const Paragraph& p = paragraphs_[std::size_t(paragraphOf(l.start))];
  const std::vector<int>& extents = extentsOf(text, p);
  int base = extentBefore(extents, l.start - p.start);
  // The first boundary whose x reaches the point, then the nearer of it and the one before.
  int lo = l.start, hi = l.start + l.length;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (extentBefore(extents, mid - p.start) - base < x)
      lo = mid + 1;
    else
      hi = mid;
  }
  int pos = lo;
  if (pos > l.start) {
    int right = extentBefore(extents, pos - p.start) - base;
    int left = extentBefore(extents, pos - 1 - p.start) - base;
    if (x - left < right - x)
      --pos;
  }
  // Between the two units of a pair is no place for a caret; its x is the pair's end, so the
  // caret goes there.
  if (pos > l.start && pos < int(text.size()) && EditBuffer::isLowSurrogate(text[std::size_t(pos)]) &&
      EditBuffer::isHighSurrogate(text[std::size_t(pos - 1)]))
    ++pos;
  return pos;
}

int EditLayout::widest() const {
  int w = 0;
  for (const Paragraph& p : paragraphs_)
    for (const TextLine& l : p.lines)
      w = std::max(w, l.width);
  return w;
}

}  // namespace platform
