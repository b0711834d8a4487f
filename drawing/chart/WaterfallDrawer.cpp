// WaterfallDrawer: the row fill from the scans, incremental fills on new scans, scrolling, the
// point under the pointer and the drawing of scale, axes, rows and grid.
#include "drawing/chart/WaterfallDrawer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "drawing/TimeAxisLabelLayout.h"
#include "drawing/ValueAxisLabelLayout.h"
#include "drawing/chart/SpectralPicture.h"
#include "runtime/Ostream.h"

using namespace spectral_picture;

// Keeps a picture of scans in a buffer, frequency across and time downwards, with origin_ as the
// time at the top of row 0. Settings that alter the pixels drop the buffer, and the next draw
// builds and fills a new one. New scans refill only the rows they affect, and scrolling shifts the
// rows and fills those uncovered. Drawing also records where the picture lies, which pointAt needs
// to turn a position into frequency and time.
WaterfallDrawer::WaterfallDrawer(Session* session)
    : session_(session), listener_(makeListener(this, &WaterfallDrawer::onDataChanged)) {}

WaterfallDrawer::~WaterfallDrawer() {
  subscription_ = nullptr;
}

ChartLook WaterfallDrawer::look() {
  return chartLookOf(session_);
}

void WaterfallDrawer::reset() {
  xUnit_ = string();
  valueUnit_ = string();
  // Reversed limits, so that the first scan's range replaces both through min and max.
  frequencyRange_ = ChartRange{DBL_MAX, -DBL_MAX};
  scaleLabelWidth_ = 0;
  timeLabelWidth_ = 0;
  secondsPerRow_ = 1;
  origin_ = 0;
  detail_ = 1;
  timeRepresentation_ = time_representation::absolute;
  lastFilledRow_ = 0;
  buffer_ = nullptr;
}

void WaterfallDrawer::setData(SpectralScans* data) {
  subscription_ = nullptr;
  data_ = data;
  if (data_)
    subscription_ = subscribe(data_->changed(), listener_);
  // Detail, seconds per row, origin and time representation return to their defaults, so they have
  // to be set after the data; the gradient stays. The empty value unit makes draw stop after the
  // background until onDataChanged has read a scan.
  reset();
  onChange();
}

void WaterfallDrawer::setSecondsPerRow(double seconds) {
  // A period of 0 (or not a number) would put every time in one row and divide by zero.
  if (!(seconds > 0) || !std::isfinite(seconds) || seconds == secondsPerRow_)
    return;
  secondsPerRow_ = seconds;
  buffer_ = nullptr;
  onChange();
}

void WaterfallDrawer::setDetail(int detail) {
  // A detail of 0 or less would leave rows of no height; it counts as 1 rather than stopping
  // the program.
  detail_ = detail < 1 ? 1 : detail;
  buffer_ = nullptr;
  onChange();
}

void WaterfallDrawer::setGradient(Gradient const& gradient) {
  gradient_ = gradient;
  buffer_ = nullptr;
  onChange();
}

void WaterfallDrawer::setTimeRepresentation(int representation) {
  // Only the time labels depend on this, so the buffer stays.
  timeRepresentation_ = representation;
  onChange();
}

// Fills the rows from `from` up to but not including `to`, after cutting both to the buffer. It
// walks the scans once, holding the current and the next one, since a scan's rows last until the
// next scan begins.
void WaterfallDrawer::fill(int from, int to) {
  if (!buffer_ || !buffer_->valid() || !data_)
    return;
  int const width = buffer_->width(), height = buffer_->height();
  from = std::max(from, 0);
  to = std::min(to, height);
  double const period = rowPeriod();
  double t = origin_ + from * period;
  data_->seek(t, secondsPerRow_);
  SpectralScans::Scan cur = data_->next(), nxt = data_->next();
  double const min = frequencyRange_.min, bin = (frequencyRange_.max - min) / width;
  cout << "WaterfallDrawer: "
       << "fill " << from << "-" << to << ", " << width << "," << height << '\n';
  if (rowValues_.size() != unsigned(width))
    rowValues_ = vector<double>(unsigned(width), -DBL_MAX);
  for (int r = from; r < to; ++r) {
    double const end = t + period;
    uint32_t* pixels = buffer_->row(r);
    // White where there is no scan, where the current one begins after the row, or where the last
    // one began before it. With a period of 1 and the last scan at 4.5, row 4 is coloured and row
    // 5 is white; between two scans the earlier one is carried on.
    if (!cur.data || cur.time > end || (!nxt.data && cur.time < t)) {
      for (int x = 0; x < width; ++x)
        pixels[x] = Gradient::white;
      t = end;
      continue;
    }
    if (nxt.data && nxt.time < end) {
      cur = nxt;
      nxt = data_->next();
    }
    ChartData* scan = cur.data;
    if (!(nxt.data && nxt.time < end)) {
      // One scan for the row (the common case): straight to the pixels.
      for (int i = 0; i < width; ++i) {
        double const v = scan->getRange(min + i * bin, min + (i + 1) * bin);
        pixels[i] = v == -DBL_MAX ? Gradient::white : gradient_.map(v);
      }
      t = end;
      continue;
    }
    for (int i = 0; i < width; ++i)
      rowValues_[i] = scan->getRange(min + i * bin, min + (i + 1) * bin);
    // Several scans in one row keep the largest value per column. For the row from 10 to 11 and
    // scans at 9.7, 10.2, 10.6, 10.9 and 11.3, the step above moves to 10.2, this loop merges 10.6
    // and 10.9, and 11.3 waits for the next row.
    while (nxt.data && nxt.time < end) {
      cur = nxt;
      nxt = data_->next();
      for (int i = 0; i < width; ++i)
        rowValues_[i] = std::max(rowValues_[i], cur.data->getRange(min + i * bin, min + (i + 1) * bin));
    }
    for (int i = 0; i < width; ++i)
      pixels[i] = rowValues_[i] == -DBL_MAX ? Gradient::white : gradient_.map(rowValues_[i]);
    t = end;
  }
}

void WaterfallDrawer::onDataChanged(IEvent*) {
  if (!data_)
    return;
  ChartRange const span = data_->getTimeSpan();
  data_->seek(span.max, secondsPerRow_);
  SpectralScans::Scan scan = data_->next();
  if (scan.data) {
    xUnit_ = scan.data->getXUnit();
    valueUnit_ = scan.data->getUnit();
    ChartRange const f = scan.data->getTimeSpan();
    if (!f.isNone()) {
      frequencyRange_.min = std::min(frequencyRange_.min, f.min);
      frequencyRange_.max = std::max(frequencyRange_.max, f.max);
    }
    if (buffer_ && buffer_->valid()) {
      double const period = rowPeriod(), t = scan.time;
      double const row = std::trunc((t - origin_) / period);
      int const height = buffer_->height();
      // Limited while still a double, because converting a value beyond int's range is undefined.
      int const r = row < -1 ? -1 : row > height ? height : int(row);
      int const g = std::clamp(r, 0, height - 1);
      // Seeking just before the newest scan finds its predecessor, whose rows below were white
      // while nothing followed it and now have to be filled.
      data_->seek(t - 0.000001, secondsPerRow_);
      double const t2 = data_->next().time;
      int k = std::max(r, 0);
      if (t2 != 0 && t2 < t) {
        double const before = std::trunc((t2 - origin_) / period);
        k = before < 0 ? 0 : before > height ? height : int(before);
      }
      // Starts no lower than the first row not yet filled. With origin 0, period 1, a predecessor
      // at 40.3, the new scan at 43.6 and 41 rows filled, rows 40 to 43 are filled and the count
      // becomes 44.
      k = std::min(k, lastFilledRow_);
      if (g >= k) {
        fill(k, g + 1);
        lastFilledRow_ = g + 1;
      }
    }
  }
  onChange();
}

void WaterfallDrawer::scrollRows(int n) {
  if (n == 0)
    return;
  // The origin moves before any fill, which takes its row times from it, and moves even without a
  // buffer.
  origin_ += n * rowPeriod();
  if (!buffer_ || !buffer_->valid())
    return;
  int const h = buffer_->height();
  buffer_->shiftRows(n);
  // Beyond the whole height no row can be kept. Otherwise only the uncovered rows are filled: the
  // last n when moving forward, the first -n when moving back.
  if (n > h || n < -h)
    fill(0, h);
  else if (n > 0)
    fill(h - n, h);
  else
    fill(0, -n);
}

void WaterfallDrawer::scrollToTime(double time) {
  // Whole rows only, so that kept pixels still match their times: with a period of 0.5 and origin
  // 10, a time of 12.2 is 4.4 rows away, and the origin moves 4 rows to 12.
  double const rows = std::round((time - origin_) / rowPeriod());
  if (!std::isfinite(rows) || rows == 0)
    return;
  // Calendar times are far more rows from an origin of 0 than an int counts: such a jump moves
  // the origin by itself and refills every row, as any scroll beyond the buffer does.
  if (std::fabs(rows) >= INT_MAX / 2) {
    origin_ += rows * rowPeriod();
    if (buffer_ && buffer_->valid())
      fill(0, buffer_->height());
    return;
  }
  scrollRows(int(rows));
}

WaterfallDrawer::FrequencyTime WaterfallDrawer::pointAt(int x, int y) {
  if (!buffer_ || !buffer_->valid() || !data_)
    return FrequencyTime{0, 0};
  int const width = buffer_->width();
  double const height = buffer_->height() * detail_;
  // Outside the picture, as outside the recording's time span below, the answer is {0, 0}.
  if (x < pictureX_ || y < pictureY_ || x >= pictureX_ + width || y >= pictureY_ + height)
    return FrequencyTime{0, 0};
  // Counts picture lines, not buffer rows: a buffer row is detail_ lines tall, and secondsPerRow_
  // is the time of one line.
  double const time = (y - pictureY_) * secondsPerRow_ + origin_;
  ChartRange const span = data_->getTimeSpan();
  if (time < span.min || time > span.max)
    return FrequencyTime{0, 0};
  double const min = frequencyRange_.min, max = frequencyRange_.max;
  return FrequencyTime{min + (max - min) / width * (x - pictureX_), time};
}

ChartRange WaterfallDrawer::getShownTimeRange(int height) {
  ChartLook const l = look();
  if (!l.font)
    return ChartRange{0, 0};
  int const fh = int(l.font->getHeight());
  // Leaves out the half font height above the picture and the two below the grid.
  return ChartRange{origin_, origin_ + (height - fh / 2 - 2 * fh) * secondsPerRow_};
}

void WaterfallDrawer::draw(cairo_t* cr, Point size) {
  ChartLook const l = look();
  if (!l.font)
    return;
  setChartColor(cr, l.background);
  cairo_paint(cr);
  if (!data_ || valueUnit_.empty())
    return;
  ScaledFont* font = l.font;
  int const fh = int(font->getHeight()), W = size.x, H = size.y;
  if (!drawScale(cr, font, l.text, gradient_, valueUnit_, H, &scaleLabelWidth_))
    return;
  int const S = scaleLabelWidth_;

  // The time axis, in the chosen representation.
  double from = origin_, to = origin_ + (H - 2 * fh) * secondsPerRow_;
  ref_ptr<AxisLabelLayout> times;
  ChartRange const span = data_->getTimeSpan();
  if (timeRepresentation_ == time_representation::fromStart) {
    times = new AbsoluteTimeAxisLabelLayout(0);
    from -= span.min;
    to -= span.min;
  } else if (timeRepresentation_ == time_representation::fromEnd) {
    times = new AbsoluteTimeAxisLabelLayout(0);
    from -= span.max;
    to -= span.max;
    // The newest row reads exactly 0 rather than a fraction of a row period off it.
    if (std::fabs(to) < rowPeriod()) {
      from -= to;
      to = 0;
    }
  } else {
    times = new TimeAxisLabelLayout(session_);
  }
  if (!times->layout(from, to, fh, H - 2 * fh, fh, font, false))
    return;
  // The width never shrinks between resets: a narrower label would change the plot width and force
  // a new buffer and a full refill.
  timeLabelWidth_ = std::max(timeLabelWidth_, widestLabel(times, font));
  int const T2 = timeLabelWidth_;
  setChartColor(cr, l.text);
  for (unsigned i = 0; i < times->getCount(); ++i) {
    AxisLabel const a = times->getLabel(i);
    showRightAligned(cr, font, S + 3 * fh + T2, (a.value - times->getMin()) * times->getScale() + fh, a.text);
  }

  // With a font height of 12, a width of 800, S 40 and T2 60, the plot is 652 wide and starts at
  // 142, ending 6 short of the right edge.
  int const plotWidth = W - S - T2 - 4 * fh;
  int const X0 = S + 3 * fh + T2 + fh / 2;
  if (plotWidth <= 0)
    return;
  ref_ptr<ValueAxisLabelLayout> frequencies = new ValueAxisLabelLayout(xUnit_, false, false, false);
  if (!frequencies->layout(frequencyRange_.min, frequencyRange_.max, fh / 2, plotWidth, fh / 2, font, true))
    return;
  for (unsigned i = 0; i < frequencies->getCount(); ++i) {
    AxisLabel const a = frequencies->getLabel(i);
    showCentred(cr, font, X0 + (a.value - frequencies->getMin()) * frequencies->getScale(), H - fh / 2,
                a.text);
  }

  int const rows = (H - 2 * fh) / int(detail_);
  if (rows <= 0)
    return;
  // A dropped buffer or a changed plot size needs every row filled anew; otherwise the pixels kept
  // between paints are used as they are.
  if (!buffer_ || buffer_->width() != plotWidth || buffer_->height() != rows) {
    rowValues_ = vector<double>(unsigned(plotWidth), -DBL_MAX);
    buffer_ = new PixelBuffer(plotWidth, rows);
    fill(0, rows);
    lastFilledRow_ = rows;
  }
  pictureX_ = X0;
  pictureY_ = fh / 2;
  paintBuffer(cr, buffer_, X0, fh / 2, plotWidth, rows * detail_);

  cairo_save(cr);
  // With the truncated coordinates below, the half pixel lets each one-pixel grid line cover
  // exactly one row or column of pixels.
  cairo_translate(cr, 0.5, 0.5);
  cairo_new_path(cr);
  for (unsigned i = 0; i < frequencies->getCount(); ++i) {
    double const x =
        std::trunc(X0 + (frequencies->getLabel(i).value - frequencies->getMin()) * frequencies->getScale());
    cairo_move_to(cr, x, H - 2 * fh);
    cairo_line_to(cr, x, fh / 2);
  }
  for (unsigned i = 0; i < times->getCount(); ++i) {
    double const y = std::trunc(fh / 2 + (times->getLabel(i).value - times->getMin()) * times->getScale());
    cairo_move_to(cr, X0, y);
    cairo_line_to(cr, W - fh / 2, y);
  }
  cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 0.5);
  cairo_set_line_width(cr, 1);
  // One stroke for the whole grid, so the half-transparent lines do not darken where they cross.
  cairo_stroke(cr);
  cairo_restore(cr);
}
