// ChartPath: the points of one piece of a chart line on their way to cairo. Points far outside
// the picture are moved to a band well inside cairo's fixed-point range (where it would wrap),
// with the crossing points added so that the visible part keeps its slopes. More points than
// pixel columns are reduced to each column's first, lowest, highest and last, which draws the
// same pixels within one.
#pragma once

#include <cairo.h>

#include "runtime/Vector.h"

struct ChartPoint {
  double x;
  double y;
};

class ChartPath {
 public:
  // Far beyond any picture, and far inside cairo's 24.8 fixed-point coordinates.
  static constexpr double band = 1 << 20;

  // Starts a new piece.
  void clear();
  void add(double x, double y);
  // The piece's points so far (the column in progress included).
  vector<ChartPoint> const& points();
  bool empty() { return points().empty(); }

  // Builds the piece as a path on the context: a move, then straight segments.
  void build(cairo_t* cr);
  // How many points went in, and how many are drawn.
  unsigned added() const { return added_; }

 private:
  void addClipped(double x, double y);
  void flushColumn();

  vector<ChartPoint> out_;
  // The column in progress: its points in order (at most four are kept: the first, the lowest,
  // the highest and the last, in the order they came).
  ChartPoint column_[4];
  unsigned count_ = 0;
  long columnX_ = 0;
  bool haveColumn_ = false;
  ChartPoint prev_{0, 0};
  bool havePrev_ = false;
  unsigned added_ = 0;
};
