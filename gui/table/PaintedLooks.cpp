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
  // Clearing first rebuilds each cell as unknown; resize alone would keep the old keys when 5
  // columns become 6.
  l.cells.clear();
  l.cells.resize(uint32_t(columns));
}

PaintedLooks::Line const* PaintedLooks::lineAt(int line) const {
  return line >= 0 && uint32_t(line) < lines_.size() ? &lines_[uint32_t(line)] : nullptr;
}

// The pointer reaches into the vectors, so a later startLine may leave it dangling.
PaintedLooks::Cell const* PaintedLooks::cellAt(int line, int column) const {
  Line const* l = lineAt(line);
  return l && column >= 0 && uint32_t(column) < l->cells.size() ? &l->cells[uint32_t(column)] : nullptr;
}

void PaintedLooks::note(int line, int column, string&& key) {
  // Without a cell made by startLine the key is dropped.
  if (Cell* c = const_cast<Cell*>(cellAt(line, column))) {
    c->key = std::move(key);
    c->known = true;
  }
}

void PaintedLooks::forget(int line, int column) {
  // The old key text stays, but sameKey now fails even for an equal key.
  if (Cell* c = const_cast<Cell*>(cellAt(line, column)))
    c->known = false;
}

bool PaintedLooks::sameLine(int line, Color color, int columns) const {
  Line const* l = lineAt(line);
  return l && l->painted && l->color == color && l->cells.size() == uint32_t(columns);
}

bool PaintedLooks::sameKey(int line, int column, string const& key) const {
  Cell const* c = cellAt(line, column);
  // known tells a cell painted with an empty key from one never noted.
  return c && c->known && c->key == key;
}
