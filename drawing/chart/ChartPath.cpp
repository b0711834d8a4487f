// ChartPath: band clipping and per-column reduction of a chart line's points.
#include "drawing/chart/ChartPath.h"

#include <cmath>

void ChartPath::clear() {
  out_.clear();
  count_ = 0;
  haveColumn_ = false;
  havePrev_ = false;
  added_ = 0;
}

void ChartPath::add(double x, double y) {
  ++added_;
  if (!std::isfinite(y))
    y = y > 0 ? band * 2 : -band * 2;
  if (havePrev_) {
    // Where the segment leaves or enters the band, its crossing is a point of its own.
    double const edges[2] = {-band, band};
    double px = prev_.x, py = prev_.y;
    double ts[2];
    int n = 0;
    for (double e : edges) {
      if ((py < e) != (y < e) && py != y) {
        double t = (e - py) / (y - py);
        if (t > 0 && t < 1)
          ts[n++] = t;
      }
    }
    if (n == 2 && ts[0] > ts[1]) {
      double s = ts[0];
      ts[0] = ts[1];
      ts[1] = s;
    }
    for (int i = 0; i < n; ++i)
      addClipped(px + (x - px) * ts[i], py + (y - py) * ts[i]);
  }
  prev_ = ChartPoint{x, y};
  havePrev_ = true;
  addClipped(x, y);
}

void ChartPath::addClipped(double x, double y) {
  y = std::fmax(-band, std::fmin(band, y));
  x = std::fmax(-band, std::fmin(band, x));
  long col = long(std::floor(x));
  if (haveColumn_ && col != columnX_)
    flushColumn();
  haveColumn_ = true;
  columnX_ = col;
  ChartPoint p{x, y};
  if (count_ < 4) {
    column_[count_++] = p;
    return;
  }
  // Four kept already: the first, two extremes, the last. The old last joins the extremes'
  // candidates; the lowest and the highest of the three stay, in their order, and the new
  // point becomes the last.
  ChartPoint const c[3] = {column_[1], column_[2], column_[3]};
  unsigned lo = 0, hi = 0;
  for (unsigned i = 1; i < 3; ++i) {
    if (c[i].y < c[lo].y)
      lo = i;
    if (c[i].y > c[hi].y)
      hi = i;
  }
  if (lo == hi) {
    column_[1] = c[lo];
    column_[2] = p;
    count_ = 3;
    return;
  }
  column_[1] = c[lo < hi ? lo : hi];
  column_[2] = c[lo < hi ? hi : lo];
  column_[3] = p;
}

void ChartPath::flushColumn() {
  for (unsigned i = 0; i < count_; ++i)
    out_.push_back(column_[i]);
  count_ = 0;
  haveColumn_ = false;
}

vector<ChartPoint> const& ChartPath::points() {
  flushColumn();
  return out_;
}

void ChartPath::build(cairo_t* cr) {
  vector<ChartPoint> const& pts = points();
  for (unsigned i = 0; i < pts.size(); ++i) {
    if (i == 0)
      cairo_move_to(cr, pts[i].x, pts[i].y);
    else
      cairo_line_to(cr, pts[i].x, pts[i].y);
  }
}
