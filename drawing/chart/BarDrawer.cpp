// BarDrawer: groups of each paint, folding into "other", the layout loop, the value axis and
// the bars.
#include "drawing/chart/BarDrawer.h"

#include <cmath>

#include "drawing/TextBlock.h"
#include "drawing/ValueText.h"
#include "drawing/chart/PieDrawer.h"
#include "drawing/chart/SliceLegend.h"
#include "platform/WinUser.h"
#include "runtime/Map.h"

// Sums the source list into groups of bars and paints them over a value axis. Each draw sweeps the
// list twice, first for the distinct keys and then for the sums, and ranks a group by its largest
// single sum. Axis and group count depend on each other, since folding raises sums and a wider
// axis column leaves less room, so draw repeats the axis layout until the groups fit. Group width,
// axis column and staggering carry over between paints and never shrink back.
uint64_t BarDrawer::Group::size() const {
  uint64_t largest = 0;
  for (uint64_t s : sums)
    largest = std::max(largest, s);
  return largest;
}

BarDrawer::~BarDrawer() {
  // The callback captures this, so the subscription goes before the members do.
  subscription_ = nullptr;
}

ChartLook BarDrawer::look() {
  return chartLookOf(session_);
}

void BarDrawer::setSource(IEnum* source) {
  // The old subscription belongs to the old list and is dropped before that list is replaced.
  subscription_ = nullptr;
  source_ = source;
  if (source_)
    subscription_ = source_->subscribe([this](unsigned, BaseObject*) { onChange(); });
}

void BarDrawer::setKey(MemberAccess key, IConvertor* keyConvertor) {
  keyField_ = key;
  keyConvertor_ = keyConvertor;
}

void BarDrawer::addItem(MemberAccess value, string const& name, uint32_t color) {
  series_.push_back(Series{value, name, color});
}

vector<BarDrawer::Group> BarDrawer::keepLargestGroups(vector<Group> groups, int limit, unsigned seriesCount) {
  if (limit <= 0)
    return {};
  Group other{"other", vector<uint64_t>(seriesCount, uint64_t(0))};
  // Only a last group of this name is taken out of the ranking. That is where an earlier fold puts
  // it, so folding again adds to it instead of making a second one.
  if (!groups.empty() && groups.back().text == "other") {
    other = groups.back();
    groups.pop_back();
  }
  vector<Group> rest;
  vector<Group> kept = keepLargest(
      groups, limit, [](Group const& g) { return g.size(); }, &rest);
  auto addTo = [](Group& into, Group const& from) {
    for (unsigned i = 0; i < into.sums.size() && i < from.sums.size(); ++i)
      into.sums[i] += from.sums[i];
  };
  for (Group const& g : rest)
    addTo(other, g);
  // A remainder whose sums are all zero gets no group.
  if (other.size() > 0) {
    // "other" needs a place within the limit, so the last kept group joins it. With one series,
    // limit 3 and sums 50, 40, 30 and 5, the result is 50, 40 and other 35.
    if (int(kept.size()) >= limit) {
      addTo(other, kept.back());
      kept.pop_back();
    }
    kept.push_back(other);
  }
  return kept;
}

bool BarDrawer::layoutAxis(ScaledFont* font, Rect const& plot, uint64_t largest, vector<string>* texts,
                           int* column) {
  int const fh = int(font->getHeight());
  // Half a line stays free above the top mark; draw takes off the same amount when it scales the
  // bars, and the two must agree.
  int const h = plot.bottom - plot.top - fh / 2;
  if (h <= 0 || fh <= 0)
    return false;
  int const q = (h + fh) / fh - 2;
  if (q < 0)
    return false;
  // The number of marks grows with the square root of the lines that fit: h 200 and line height 20
  // give q 9 and n 5.
  double const m = 2 + std::sqrt(double(q));
  int const n = std::min(int(m), 11);
  if (n <= 1)
    return false;
  static double const factors[] = {1, 1.5, 2, 2.5, 4, 5, 7.5};
  double const max = double(largest);
  double step = 0;
  for (double power = 1; step == 0 && std::isfinite(power); power *= 10) {
    for (double c : factors) {
      // Fewer than n intervals means at most n marks, zero included. For a largest sum of 900 and
      // n 5, step 200 needs 5 and fails, step 250 needs 4 and gives a top of 1000.
      if (std::ceil(max / (c * power)) < n) {
        step = c * power;
        break;
      }
    }
  }
  if (step == 0)
    return false;
  double const top = std::ceil(max / step) * step;
  texts->clear();
  int widest = 0;
  // Rounding guards against a quotient just below a whole number, which would lose the top label.
  for (int i = 0; i <= int(std::lround(top / step)); ++i) {
    texts->push_back(formatSI(i * step));
    widest = std::max(widest, int(font->getTextWidth(texts->back())));
  }
  int const width = fh + widest;
  if (width > plot.right - plot.left)
    return false;
  // Keeps the widest column so far, so the plot's left edge does not move back when the labels get
  // shorter.
  valueAxisWidth_ = std::max(valueAxisWidth_, width);
  *column = valueAxisWidth_;
  axisStep_ = step;
  axisTop_ = top;
  return true;
}

void BarDrawer::draw(cairo_t* cr, Point size) {
  // Cleared first, so that a paint that returns early reports no groups, bars or axis.
  drawnGroups_.clear();
  drawnBars_.clear();
  axisStep_ = axisTop_ = 0;
  setChartColor(cr, GetSysColor(COLOR_BTNFACE));
  cairo_paint(cr);
  ChartLook const l = look();
  if (!l.font)
    return;
  int const fh = int(l.font->getHeight());
  Rect r{fh / 2, fh / 2, size.x - fh / 2, size.y - fh / 2};
  groupWidth_ = std::max(groupWidth_, 5 * fh);

  SliceLegend legend(l.font, 0);
  for (Series const& s : series_)
    legend.add(s.name, s.color);
  Rect rest;
  // Without room for the legend, r is left alone and the chart takes the whole area.
  if (legend.layout(r, 4, &rest)) {
    legend.draw(cr, l.text);
    r = rest;
  }
  if (!caption_.empty() && r.right > r.left) {
    TextBlock caption;
    (void)caption.setText(l.font, caption_, r.right - r.left, TextBlock::noLimit);
    Point const cs = caption.getSize();
    setChartColor(cr, l.text);
    caption.draw(cr, r.left + (r.right - r.left - cs.x) / 2, r.bottom - cs.y, 0);
    r.bottom -= cs.y + cs.y / 2;
    r = Rect{r.left + fh / 2, r.top + fh / 2, r.right - fh / 2, r.bottom - fh / 2};
  }
  // Legend and caption are painted by now and stay visible without data.
  if (series_.empty() || !source_ || !keyField_ || !keyConvertor_)
    return;

  unsigned const count = series_.size();
  map<string, unsigned> index;
  vector<Group> groups;
  for (BaseObject* o = source_->next(nullptr); o; o = source_->next(o)) {
    string key = keyConvertor_->toString(keyField_(o));
    if (key.empty())
      continue;
    if (!index.contains(key))
      index[key] = 0;
  }
  // Groups in key order, as the pie's slices.
  for (auto& [key, at] : index) {
    // The map's value becomes the group's position, which the second sweep uses to find it.
    at = groups.size();
    groups.push_back(Group{key, vector<uint64_t>(count, uint64_t(0))});
  }
  for (BaseObject* o = source_->next(nullptr); o; o = source_->next(o)) {
    string key = keyConvertor_->toString(keyField_(o));
    if (key.empty())
      continue;
    // Relies on both sweeps seeing the same keys; a key turning up only now would have no entry.
    Group& g = groups[*index.get(key)];
    for (unsigned i = 0; i < count; ++i) {
      // The member is read as a raw unsigned 32-bit value, so addItem must not be given one of
      // another type. A series without a member keeps sums of 0.
      if (series_[i].field)
        g.sums[i] += *static_cast<uint32_t const*>(series_[i].field(o));
    }
  }
  // Measured before folding, so a long key widens the groups even if it ends up in "other".
  for (Group const& g : groups)
    groupWidth_ = std::max(groupWidth_, int(l.font->getTextWidth(g.text)) + fh);

  // A first cap only: two staggered rows hold up to twice the groups of one, so 600 pixels at
  // width 100 allow 12. The loop below finds the real number.
  int const n = (r.right - r.left) / groupWidth_ * 2;
  // Room for no group at all draws no bars (folding into a last kept group that is not there
  // would read past the groups).
  groups = keepLargestGroups(groups, n, count);
  if (groups.empty())
    return;

  Rect plot;
  vector<string> texts;
  int column = 0;
  for (;;) {
    int const textRows = staggered_ ? 2 : 1;
    // Each text row takes a line and a half, less half a line at the end: with line height 20, one
    // row reserves 20 pixels and two rows 50.
    plot = Rect{r.left, r.top + fh, r.right, r.bottom - textRows * (fh + fh / 2) + fh / 2};
    uint64_t largest = 0;
    for (Group const& g : groups)
      largest = std::max(largest, g.size());
    if (!layoutAxis(l.font, plot, largest, &texts, &column))
      return;
    int const width = plot.right - plot.left - column;
    if (!staggered_) {
      if (int(groups.size()) <= width / groupWidth_)
        break;
      // Staggering is tried before any folding and stays on for later paints. The second text row
      // makes the plot lower, so the axis must be laid out again.
      staggered_ = 1;
      groupWidth_ = std::max(groupWidth_, 100);
      continue;
    }
    // Staggered groups advance by half a group width, so k of them cover (k + 1) halves: 500
    // pixels at width 100 hold 9.
    int const k = (2 * width - groupWidth_) / groupWidth_;
    if (int(groups.size()) <= k)
      break;
    if (k <= 0)
      return;
    // The group count falls with each fold, which ends the loop; the larger "other" may need a new
    // axis.
    groups = keepLargestGroups(groups, k, count);
  }

  // Value labels and grid.
  int const plotHeight = plot.bottom - plot.top;
  // Pixels per axis step: a plot height of 210, line height 20, top 1000 and step 250 give 200 / 4
  // = 50.
  double const perStep = (plotHeight - fh / 2) / (axisTop_ / axisStep_);
  cairo_set_scaled_font(cr, l.font->getCairoFont());
  setChartColor(cr, l.text);
  for (unsigned i = 0; i < texts.size(); ++i) {
    double const w = l.font->getTextWidth(texts[i]);
    // Right-aligned one line height before the plot, half a line above the grid line it names.
    cairo_move_to(cr, plot.left + column - fh - w, plot.bottom - fh / 2 - i * perStep);
    cairo_show_text(cr, texts[i].c_str());
  }
  plot.left += column;
  cairo_save(cr);
  // The half-pixel shift puts one-pixel lines on whole pixels; the group texts below take it off
  // again.
  cairo_translate(cr, 0.5, 0.5);
  cairo_new_path(cr);
  for (unsigned i = 0; i < texts.size(); ++i) {
    double const y = std::trunc(plot.bottom - i * perStep);
    cairo_move_to(cr, plot.left, y);
    cairo_line_to(cr, plot.right, y);
  }
  cairo_set_line_width(cr, 1);
  setChartColor(cr, l.grid);
  cairo_stroke(cr);

  int const step = staggered_ ? groupWidth_ / 2 : groupWidth_;
  // A group's bars share at most four line heights, less when the step is narrow: line height 20,
  // step 120 and two series give (100 - 20) / 2 = 40 each.
  double const b = double(std::min(step, 5 * fh) - fh) / count;
  double const barScale = (plotHeight - fh / 2) / axisTop_;
  int x = plot.left;
  for (unsigned gi = 0; gi < groups.size(); ++gi) {
    Group const& g = groups[gi];
    double const tw = l.font->getTextWidth(g.text);
    double const baseline = plot.bottom + fh / 2 + (staggered_ && gi % 2 == 1 ? fh + fh / 2 : 0);
    setChartColor(cr, l.text);
    cairo_move_to(cr, x + (groupWidth_ - tw) / 2 - 0.5, baseline - 0.5);
    cairo_show_text(cr, g.text.c_str());
    // A staggered text is centred over a full group width, which is two steps, so the bars move
    // half a step right to stay under its middle.
    int x0 = int((step - count * b) / 2) + fh / 2 + x + (staggered_ ? step / 2 : 0);
    for (unsigned si = 0; si < count; ++si) {
      double const height = double(g.sums[si]) * barScale;
      int const bw = int(b);
      cairo_new_path(cr);
      cairo_rectangle(cr, x0, plot.bottom - height, bw, height);
      setChartColor(cr, series_[si].color);
      // Filling keeps the path, so the outline is stroked around the same rectangle.
      cairo_fill_preserve(cr);
      setChartColor(cr, l.text);
      cairo_stroke(cr);
      // The stored group number indexes the list saved as drawnGroups_ at the end, so the groups
      // must not be reordered in between.
      drawnBars_.push_back(DrawnBar{gi, si, Rect{x0, int(plot.bottom - height), x0 + bw, plot.bottom}});
      x0 += bw;
    }
    x += step;
  }
  cairo_restore(cr);
  drawnGroups_ = groups;
}
