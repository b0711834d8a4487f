// Word wrapping, measuring and drawing of text blocks (TextBlock.h).
#include "drawing/TextBlock.h"

#include <cmath>

#include "drawing/TextOps.h"

namespace {

// The code points of one piece of text with their ink boxes: the ink width of any run of them is
// the span of their boxes, so a line is fitted in one pass over its own code points instead of
// measuring ever longer prefixes from the start of the text.
class ClusterRun {
 public:
  ClusterRun(ScaledFont* font, string const& text) : end_(text.size()) {
    ok_ = font->clusterInk(text, clusters_);
  }

  bool ok() const { return ok_; }
  unsigned count() const { return clusters_.size(); }
  // The byte where a code point starts; the text's length for count().
  unsigned byteAt(unsigned cluster) const {
    return cluster < clusters_.size() ? clusters_[cluster].byte : end_;
  }
  // The end of the longest run of code points from `first` whose ink is at most limit wide;
  // count() when the rest fits whole. Ink only grows as code points are added, so this is the
  // longest fitting prefix.
  unsigned fitFrom(unsigned first, double limit) const {
    double left = INFINITY, right = -INFINITY;
    for (unsigned c = first; c < clusters_.size(); ++c) {
      double l = std::fmin(left, clusters_[c].left), r = std::fmax(right, clusters_[c].right);
      if (r > l && r - l > limit)
        return c;
      left = l;
      right = r;
    }
    return clusters_.size();
  }

 private:
  vector<ScaledFont::ClusterInk> clusters_;
  unsigned end_;
  bool ok_ = false;
};

}  // namespace

bool TextBlock::setText(ScaledFont* font, string const& text, int widthLimit, int heightLimit) {
  font_ = font;
  lines_.clear();
  size_ = Point();
  measured_ = false;
  widthLimit_ = widthLimit;
  if (!font)
    return false;
  bool fitted = true;
  for (string const& piece : splitLines(cleanText(text))) {
    fitted = addLine(piece, widthLimit, heightLimit);
    if (!fitted)
      break;
  }
  return fitted;
}

bool TextBlock::addLine(string const& text, int widthLimit, int heightLimit) {
  if (widthLimit == noLimit)
    return appendLine(text, heightLimit);
  ClusterRun run(font_, text);
  if (!run.ok())
    return appendLine(text, heightLimit);
  unsigned first = 0;
  while (first < run.count()) {
    unsigned fit = run.fitFrom(first, widthLimit);
    if (fit == run.count())
      return appendLine(text.substr(run.byteAt(first)), heightLimit);
    // At least one code point goes on each line, or a limit narrower than one character would
    // never make progress.
    if (fit == first)
      fit = first + 1;
    // The last blank at or before the end of what fits: the line ends before it and the blank
    // is dropped.
    unsigned blank = fit;
    while (blank > first && !(blank < run.count() && text[run.byteAt(blank)] == ' '))
      --blank;
    bool atBlank = blank < run.count() && text[run.byteAt(blank)] == ' ';
    unsigned lineEnd = atBlank ? blank : fit;
    unsigned from = run.byteAt(first);
    if (!appendLine(text.substr(from, run.byteAt(lineEnd) - from), heightLimit))
      return false;
    first = atBlank ? blank + 1 : fit;
  }
  return true;
}

bool TextBlock::appendLine(string const& text, int heightLimit) {
  if (heightLimit != noLimit && (lines_.size() + 1) * font_->getHeight() > heightLimit)
    return false;
  lines_.push_back(text);
  return true;
}

Point TextBlock::getSize() {
  if (!measured_ && font_) {
    measured_ = true;
    double width = 0;
    for (string const& line : lines_)
      width = std::fmax(width, font_->getTextWidth(line));
    size_ = Point{int(width), int(lines_.size() * font_->getHeight())};
    if (widthLimit_ == noLimit)
      widthLimit_ = size_.x;
  }
  return size_;
}

void TextBlock::draw(cairo_t* cr, double x, double y, int alignment) {
  if (!font_)
    return;
  if (alignment == 1)
    getSize();
  cairo_set_scaled_font(cr, font_->getCairoFont());
  double baseline = y + font_->getAscent();
  for (string const& line : lines_) {
    double left = alignment == 1 ? x + widthLimit_ - font_->getTextWidth(line) : x;
    cairo_move_to(cr, left, baseline);
    cairo_show_text(cr, line.c_str());
    baseline += font_->getHeight();
  }
}
