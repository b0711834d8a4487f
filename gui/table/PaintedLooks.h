// PaintedLooks: what each screen line of a table shows, cell by cell, as the look keys its
// columns gave when the cells were last painted, with the line's text colour. A row whose values
// change in place repaints only the cells whose key is not the one on screen.
//
// A cell painted only in part notes its key as well. That holds because of how changes reach the
// screen: a change of a row compares its cells with the keys here and invalidates each one that
// differs whole, and whatever else changes what a line shows (scrolling, rows moving or going,
// columns, fonts, the selection) invalidates whole lines. A cell's look that differs from its key
// is therefore waiting to be painted whole, and a cell painted in part shows one look throughout.
#pragma once

#include "base/Color.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class PaintedLooks {
 public:
  // The line is being painted in this colour over this many columns. Another colour or column
  // count than the line had forgets its keys: the cells outside the clip show the old ones.
  void startLine(int line, Color color, int columns);
  // A cell of the line just started: painted with this key, or painted without one.
  void note(int line, int column, string&& key);
  void forget(int line, int column);

  // True when the line was painted in this colour over this many columns.
  bool sameLine(int line, Color color, int columns) const;
  // True when the cell of such a line shows the key.
  bool sameKey(int line, int column, string const& key) const;

 private:
  struct Cell {
    string key;
    bool known = false;
  };
  struct Line {
    Color color;
    bool painted = false;
    vector<Cell> cells;
  };
  // The line or cell held for these numbers, null when none is.
  Line const* lineAt(int line) const;
  Cell const* cellAt(int line, int column) const;

  vector<Line> lines_;
};
