// LineChartDrawer: lines, ranges and the drawing of background, legend, axes, grid and lines.
#include "drawing/chart/LineChartDrawer.h"

#include <cmath>

#include "drawing/TimeAxisLabelLayout.h"
#include "drawing/ValueAxisLabelLayout.h"

// Draws series as lines with filled areas and keeps the settings that shape the picture. Each
// setter apart from setCursor stores its value and fires a change, as does an event from a
// subscribed series or style; nothing is laid out until draw. draw settles the ranges, has the two
// axis layouts fit them to the area the legend leaves, and passes the resulting geometry to
// drawLine for each line. drawLine walks the series' own cursor and collects points in the shared
// path_, which closePiece paints and empties at each gap and at the end.
LineChartDrawer::LineChartDrawer(Session* session)
    : ChartDrawer(session), listener_(makeListener(this, &LineChartDrawer::onLineChanged)) {}

LineChartDrawer::~LineChartDrawer() {
  // The subscriptions go before the listener's owner.
  lines_.clear();
}

void LineChartDrawer::onLineChanged(IEvent*) {
  fireChanged();
}

// The line holds both subscriptions, so erasing it from lines_ also ends its notifications.
void LineChartDrawer::addLine(ChartData* series, ChartLineStyle* style) {
  Line& line = lines_.emplace_back();
  line.series = series;
  line.style = style;
  line.seriesSubscription = subscribe(series->changed(), listener_);
  line.styleSubscription = subscribe(style->changed(), listener_);
  fireChanged();
}

// Fires even when no line matches; a series added twice needs two calls.
void LineChartDrawer::removeLine(ChartData* series) {
  for (unsigned i = 0; i < lines_.size(); ++i) {
    if (lines_[i].series.get() == series) {
      lines_.erase(lines_.begin() + i);
      break;
    }
  }
  fireChanged();
}

void LineChartDrawer::setTimeLayout(AxisLabelLayout* layout) {
  timeLayout_ = layout;
  fireChanged();
}

void LineChartDrawer::setValueLayout(AxisLabelLayout* layout) {
  valueLayout_ = layout;
  fireChanged();
}

void LineChartDrawer::setLegendPosition(int position) {
  legendPosition_ = position;
  fireChanged();
}

// Only stores the wish: draw uses it unless isNone() holds for it, in which case the span comes
// from the data. The range really shown is known after the next draw.
void LineChartDrawer::setTimeRange(double from, double to) {
  timeRange_ = ChartRange{from, to};
  fireChanged();
}

void LineChartDrawer::setValueRange(double min, double max) {
  valueRange_ = ChartRange{min, max};
  fireChanged();
}

// Fires no change, so moving the cursor does not by itself announce a new picture.
void LineChartDrawer::setCursor(int x, int y) {
  cursor_ = Point{x, y};
}

ChartRange LineChartDrawer::getDataTimeSpan() {
  // Starts inverted so that the first usable span replaces both ends. Without one, the inverted
  // pair is returned as it is.
  ChartRange span{DBL_MAX, -DBL_MAX};
  for (Line const& line : lines_) {
    ChartRange r = line.series->getTimeSpan();
    if (r.isNone())
      continue;
    span.min = std::fmin(span.min, r.min);
    span.max = std::fmax(span.max, r.max);
  }
  return span;
}

ChartRange LineChartDrawer::getDataValueRange(double from, double to) {
  ChartRange range{DBL_MAX, -DBL_MAX};
  bool any = false;
  for (Line const& line : lines_) {
    ChartRange r = line.series->getValueRange(from, to);
    if (r.isNone())
      continue;
    any = true;
    range.min = std::fmin(range.min, r.min);
    range.max = std::fmax(range.max, r.max);
  }
  return any ? range : noChartRange;
}

void LineChartDrawer::draw(cairo_t* cr, Point size) {
  // What the last drawing showed is reset first, so each early return below leaves no plot
  // rectangle, ranges or legend boxes from an older picture.
  shownTime_ = noChartRange;
  shownValue_ = noChartRange;
  plot_ = Rect();
  legendBoxes_.clear();
  ChartLook const look = this->look();
  if (!look.font)
    return;
  ScaledFont* font = look.font;
  int const fh = int(font->getHeight());
  setChartColor(cr, look.background);
  cairo_paint(cr);
  if (lines_.empty())
    return;

  ChartLegend legend(font, look.text);
  for (Line const& line : lines_)
    legend.add(line.series->getTitle(), line.style->getLegendColor());
  Rect const area = legend.layout(Rect{0, 0, size.x, size.y}, legendPosition_);
  if (area.isEmpty() || area.right - area.left < 4 * fh)
    return;
  int const x0 = area.left, y0 = area.top, x1 = area.right, y1 = area.bottom;

  ChartRange time = timeRange_;
  if (time.isNone())
    time = getDataTimeSpan();
  if (time.isNone())
    time = ChartRange{0, 0};
  // Written as a negation so that a NaN at either end also stops the drawing.
  if (!(time.max >= time.min))
    return;
  ChartRange value = valueRange_;
  if (value.isNone())
    value = getDataValueRange(time.min, time.max);
  if (value.isNone())
    value = ChartRange{0, 0};
  if (!(value.max >= value.min))
    return;

  // Default layouts are made once, from the first line's units, and kept for later drawings, even
  // if that line is removed.
  if (!timeLayout_)
    timeLayout_ = new ValueAxisLabelLayout(lines_[0].series->getXUnit(), false, false, false);
  if (!valueLayout_)
    valueLayout_ = new ValueAxisLabelLayout(lines_[0].series->getUnit(), true, false, true);

  // One font height stays free above the plot and two below it for the x labels. With fh 10 and an
  // area from 0 to 200, the plot is 170 high and runs from 10 to 180. The value axis must be laid
  // out first, since its widest label decides how much width is left for the x axis.
  int const plotHeight = (y1 - y0) - 3 * fh;
  if (!valueLayout_->layout(value.min, value.max, fh, plotHeight, fh, font, false))
    return;
  int labelWidth = 0;
  for (unsigned i = 0; i < valueLayout_->getCount(); ++i)
    labelWidth = std::max(labelWidth, int(font->getTextWidth(valueLayout_->getLabel(i).text)));
  // The labels and one font height go off at the left, half a font height at the right: a width of
  // 400 with labels 30 wide and fh 10 leaves 355, from 40 to 395.
  int const plotWidth = (x1 - x0) - labelWidth - fh - fh / 2;
  if (plotWidth < 0)
    return;
  if (!timeLayout_->layout(time.min, time.max, labelWidth + fh, plotWidth, fh / 2, font, true))
    return;

  // Both layouts have succeeded, so the geometry may be published. The shown ranges are taken from
  // the layouts rather than from the requested ranges, and the same numbers place labels, grid and
  // lines, which keeps them aligned.
  int const left = x0 + labelWidth + fh, bottom = y1 - 2 * fh;
  plot_ = Rect{left, bottom - plotHeight, left + plotWidth, bottom};
  shownTime_ = ChartRange{timeLayout_->getMin(), timeLayout_->getMax()};
  shownValue_ = ChartRange{valueLayout_->getMin(), valueLayout_->getMax()};
  Plot const plot{timeLayout_->getMin(),  timeLayout_->getMax(),    timeLayout_->getScale(),
                  valueLayout_->getMin(), valueLayout_->getScale(), double(left),
                  double(bottom)};

  legend.draw(cr);
  for (ChartLegend::Entry const& e : legend.entries())
    legendBoxes_.push_back(LegendBox{e.text, e.box});

  setChartColor(cr, look.text);
  cairo_set_scaled_font(cr, font->getCairoFont());
  for (unsigned i = 0; i < valueLayout_->getCount(); ++i) {
    AxisLabel label = valueLayout_->getLabel(i);
    double w = font->getTextWidth(label.text);
    // Right-aligned, ending half a font height left of the plot; the baseline lies about half a
    // font height below the grid line, so the text stands beside it.
    cairo_move_to(cr, x0 + fh / 2 + labelWidth - w,
                  y1 - fh - fh / 2 - (label.value - plot.vmin) * plot.vscale);
    cairo_show_text(cr, label.text.c_str());
  }
  for (unsigned i = 0; i < timeLayout_->getCount(); ++i) {
    AxisLabel label = timeLayout_->getLabel(i);
    double w = font->getTextWidth(label.text);
    cairo_move_to(cr, left + (label.value - plot.tmin) * plot.tscale - w / 2, y1 - fh / 2);
    cairo_show_text(cr, label.text.c_str());
  }

  setChartColor(cr, look.grid);
  cairo_set_line_width(cr, 1);
  // Cairo's whole coordinates lie between pixels; the half-pixel shift lets a line of width 1 fill
  // one row or column instead of blurring over two. The grid positions are made whole for the same
  // reason. The series are drawn under this shift too, and it is taken back at the end.
  cairo_translate(cr, 0.5, 0.5);
  cairo_new_path(cr);
  for (unsigned i = 0; i < valueLayout_->getCount(); ++i) {
    double y = bottom - std::trunc((valueLayout_->getLabel(i).value - plot.vmin) * plot.vscale + 0.5);
    cairo_move_to(cr, left, y);
    cairo_line_to(cr, left + plotWidth, y);
  }
  for (unsigned i = 0; i < timeLayout_->getCount(); ++i) {
    double x = left + std::trunc((timeLayout_->getLabel(i).value - plot.tmin) * plot.tscale);
    cairo_move_to(cr, x, y0 + fh);
    cairo_line_to(cr, x, bottom);
  }
  cairo_stroke(cr);
  for (Line const& line : lines_)
    drawLine(cr, line, plot);
  cairo_translate(cr, -0.5, -0.5);
}

// Paints the points gathered in path_ as one unbroken piece and empties it for the next. A piece
// without width, such as a single sample between two gaps, has no line or area and is dropped.
void LineChartDrawer::closePiece(cairo_t* cr, ChartLineStyle* style, double bottom) {
  vector<ChartPoint> const& pts = path_.points();
  if (pts.size() < 2 || pts.front().x == pts.back().x) {
    path_.clear();
    return;
  }
  cairo_new_path(cr);
  path_.build(cr);
  // A line width of 0 leaves only the area. The stroke keeps the path, because the fill extends
  // that same path down to the plot's bottom and back; stroking first also keeps those added edges
  // without an outline.
  if (uint32_t width = style->getLineWidth()) {
    cairo_set_line_width(cr, width);
    setChartColor(cr, style->getLineColor(), style->getLineOpacity() / 100.0);
    cairo_stroke_preserve(cr);
  }
  cairo_line_to(cr, pts.back().x, bottom);
  cairo_line_to(cr, pts.front().x, bottom);
  cairo_close_path(cr);
  setChartColor(cr, style->getFillColor(), style->getFillOpacity() / 100.0);
  cairo_fill(cr);
  path_.clear();
}

// Draws the part of the series between tmin and tmax. find moves the series' cursor, so nothing
// else may read from that series until the walk ends.
void LineChartDrawer::drawLine(cairo_t* cr, Line const& line, Plot const& plot) {
  ChartData* series = line.series;
  ChartLineStyle* style = line.style;
  auto xOf = [&](double t) { return plot.left + (t - plot.tmin) * plot.tscale; };
  auto yOf = [&](double v) { return plot.bottom - (v - plot.vmin) * plot.vscale; };
  path_.clear();
  series->find(plot.tmin);
  ChartSample s = series->getNext();
  while (!s.isEnd() && s.isGap())
    s = series->getNext();
  if (s.isEnd())
    return;
  ChartSample prev = s;
  // The series may begin with a sample left of the plot. The line then enters at the edge with an
  // interpolated value: from 100 at 8 to 200 at 12, a tmin of 10 gives 150. Equal times take the
  // later value, which avoids dividing by zero. If a gap follows, nothing is placed and the loop
  // starts with the gap.
  if (s.x < plot.tmin) {
    ChartSample next = series->getNext();
    if (next.isEnd())
      return;
    if (!next.isGap()) {
      double v =
          next.x == s.x ? next.value : s.value + (next.value - s.value) * (plot.tmin - s.x) / (next.x - s.x);
      prev = ChartSample{plot.tmin, v};
      path_.add(xOf(plot.tmin), yOf(v));
    }
    s = next;
  } else {
    if (s.x > plot.tmax)
      return;
    path_.add(xOf(s.x), yOf(s.value));
    s = series->getNext();
  }
  // s is the next sample to place; prev the last real one placed (or none after a gap).
  bool inPiece = !path_.empty();
  for (;; s = series->getNext()) {
    if (s.isEnd()) {
      closePiece(cr, style, plot.bottom);
      return;
    }
    if (s.isGap()) {
      closePiece(cr, style, plot.bottom);
      inPiece = false;
      continue;
    }
    // The first sample beyond the right edge only serves to cut the line there: from 10 at 18 to
    // 30 at 22, a tmax of 20 gives 20. After a gap there is no point to interpolate from, so
    // inPiece guards the use of prev.
    if (s.x > plot.tmax) {
      if (inPiece) {
        double v = s.x == prev.x
                       ? s.value
                       : prev.value + (s.value - prev.value) * (plot.tmax - prev.x) / (s.x - prev.x);
        path_.add(xOf(plot.tmax), yOf(v));
      }
      closePiece(cr, style, plot.bottom);
      return;
    }
    path_.add(xOf(s.x), yOf(s.value));
    prev = s;
    inPiece = true;
  }
}

// Setting the layout here keeps draw from creating its plain value layout for the x axis.
TimeChartDrawer::TimeChartDrawer(Session* session) : LineChartDrawer(session) {
  setTimeLayout(new TimeAxisLabelLayout(session));
}
