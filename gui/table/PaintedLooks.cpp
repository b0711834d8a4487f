// PaintedLooks: the keys of the cells on screen, line by line.
#include "gui/table/PaintedLooks.h"

#include <utility>

void PaintedLooks::startLine(int line, Color color, int columns) {
  if (line < 0 || columns < 0)
    return;
  if (uint32_t(line) >= lines_.size())
    lines_.resize(uint32_t(line) + 1);
  Line& l = lines_[uint32_t(line)];
  if (l.painted && l.color == color && l.cells.size() == uint32_t(columns))
    return;
  l.color = color;
  l.painted = true;
  l.cells.clear();
  l.cells.resize(uint32_t(columns));
}

PaintedLooks::Cell* PaintedLooks::cell(int line, int column) {
  if (line < 0 || uint32_t(line) >= lines_.size() || column < 0)
    return nullptr;
  Line& l = lines_[uint32_t(line)];
  return uint32_t(column) < l.cells.size() ? &l.cells[uint32_t(column)] : nullptr;
}

void PaintedLooks::note(int line, int column, string&& key) {
  if (Cell* c = cell(line, column)) {
    c->key = std::move(key);
    c->known = true;
  }
}

void PaintedLooks::forget(int line, int column) {
  if (Cell* c = cell(line, column))
    c->known = false;
}

bool PaintedLooks::sameLine(int line, Color color, int columns) const {
  if (line < 0 || uint32_t(line) >= lines_.size())
    return false;
  Line const& l = lines_[uint32_t(line)];
  return l.painted && l.color == color && l.cells.size() == uint32_t(columns);
}

bool PaintedLooks::sameKey(int line, int column, string const& key) const {
  if (line < 0 || uint32_t(line) >= lines_.size() || column < 0)
    return false;
  Line const& l = lines_[uint32_t(line)];
  if (uint32_t(column) >= l.cells.size())
    return false;
  Cell const& c = l.cells[uint32_t(column)];
  return c.known && c.key == key;
}
