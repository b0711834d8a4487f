// The layout base, the explicit and the proxy layouts (AxisLabelLayout.h).
#include "drawing/AxisLabelLayout.h"

#include <cfloat>
#include <cmath>

#include "common/convert/text/NumberText.h"
#include "drawing/FontFace.h"

// A range of 0 to 50 over 200 pixels gives a scale of 4, which puts 25 at pixel 100. A single
// value gets 0 instead of a division by zero.
void AxisLabelLayout::setRange(double min, double max, int length) {
  min_ = min;
  max_ = max;
  scale_ = max > min ? length / (max - min) : 0;
}

int labelSize(ScaledFont* font, bool horizontal, string const& a, string const& b) {
  double size = horizontal ? std::fmax(font->getTextWidth(a), font->getTextWidth(b)) : font->getHeight();
  // A label of no size would divide the room by zero.
  int n = int(size);
  return n > 0 ? n : 1;
}

void ExplicitAxisLabelLayout::setLabel(double value, string const& text) {
  texts_[value] = text;
}

string ExplicitAxisLabelLayout::formatValue(double value) {
  if (string const* text = texts_.get(value))
    return *text;
  return formatScaled(value, 6);
}

bool ExplicitAxisLabelLayout::layout(double min, double max, int before, int length, int after,
                                     ScaledFont* font, bool horizontal) {
  // The old labels go before the checks, so a refused layout shows none, while the range and scale
  // stay as they were.
  labels_.clear();
  if (!(min <= max) || !std::isfinite(min) || !std::isfinite(max) || !font)
    return false;
  setRange(min, max, length);
  double height = font->getHeight();
  // Lower than any label's start, so the first label in the range is kept.
  double lastEnd = -DBL_MAX;
  for (auto it = texts_.lower_bound(min); it != texts_.end() && it->key <= max; ++it) {
    double x = (it->key - min) * scale_;
    // The room on each side of a label's centre. For a 30-pixel text in a 10-pixel font it is 20:
    // after a label at 0, an equal one at 40 is dropped and one at 41 is kept, so side-by-side
    // texts stay more than a font height apart. A dropped label does not move lastEnd.
    double h = horizontal ? (font->getTextWidth(it->value) + height) / 2 : height;
    if (lastEnd < x - h) {
      labels_.push_back(AxisLabel{it->key, it->value});
      lastEnd = x + h;
    }
  }
  return true;
}

string ProxyAxisLabelLayout::formatValue(double value) {
  return inner_ ? inner_->formatValue(value) : string();
}

bool ProxyAxisLabelLayout::layout(double min, double max, int before, int length, int after, ScaledFont* font,
                                  bool horizontal) {
  if (!inner_)
    return false;
  // The inner layout may be exchanged by whoever listens to it; keep this one alive meanwhile.
  ref_ptr<AxisLabelLayout> inner = inner_;
  bool done = inner->layout(min, max, before, length, after, font, horizontal);
  // Copied even when the inner layout reports false, because the base's getters are not virtual
  // and read these members. Labels are not copied; getCount and getLabel ask the inner layout.
  min_ = inner->getMin();
  max_ = inner->getMax();
  scale_ = inner->getScale();
  return done;
}

unsigned ProxyAxisLabelLayout::getCount() {
  return inner_ ? inner_->getCount() : 0;
}

AxisLabel ProxyAxisLabelLayout::getLabel(unsigned index) {
  return inner_ ? inner_->getLabel(index) : AxisLabel();
}
