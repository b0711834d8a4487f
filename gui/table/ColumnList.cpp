// ColumnList: hit tests over the visible columns, widths, and the header's painting.
#include "gui/table/ColumnList.h"

#include <algorithm>

#include "gui/draw/BitmapResource.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "platform/Program.h"

// Maps header and row positions to columns, carries user widths in and out, and paints the header.
// Hit tests and painting both add up the widths of visible columns from the left, so they have to
// skip hidden ones alike to agree. Indices count hidden columns too, and the internal columns come
// before the user's.
ColumnList::ColumnList() {
  // The arrows are made with the first list, before any header is painted.
  sortArrow(0);
}

Icon* ColumnList::sortArrow(int index) {
  // Kept for the rest of the program, as every table shares them.
  static ref_ptr<Icon>* arrows = [] {
    auto* made = new ref_ptr<Icon>[4];
    // Resources 300 to 303 match the arrow index computed in paintHeader.
    for (int i = 0; i < 4; ++i)
      made[i] = loadIconFromBitmap(platform::programInstance(), uint32_t(300 + i));
    return made;
  }();
  return index >= 0 && index < 4 ? arrows[index].get() : nullptr;
}

int ColumnList::columnAtX(Point p) const {
  int start = 0;
  for (int i = 0; i < size(); ++i) {
    TableColumn* c = at(i);
    if (!c->visible())
      continue;
    // The right end is exclusive: with widths 50 and 30, x = 49 hits the first column and x = 50
    // the second.
    if (start <= p.x && p.x < start + c->width())
      return i;
    start += c->width();
  }
  return -1;
}

int ColumnList::headerColumnAt(Point p) const {
  if (p.y < 0 || p.y >= headerHeight())
    return -1;
  return columnAtX(p);
}

int ColumnList::headerBorderAt(Point p) const {
  if (p.y < 0 || p.y >= headerHeight())
    return -1;
  int edge = 0;
  for (int i = 0; i < size(); ++i) {
    TableColumn* c = at(i);
    if (!c->visible())
      continue;
    edge += c->width();
    // A border at 50 is caught from 47 to 52 and belongs to the column on its left; where zones
    // overlap, the earlier column wins.
    if (edge - 3 <= p.x && p.x <= edge + 2)
      return i;
  }
  return -1;
}

int ColumnList::userColumnAt(Point p) const {
  int index = columnAtX(p);
  // A miss (-1) also lies below internalCount, so it stays -1.
  return index < internalCount ? -1 : index - internalCount;
}

int ColumnList::widthBefore(int index) const {
  int sum = 0;
  for (int i = 0; i < index && i < size(); ++i) {
    if (at(i)->visible())
      sum += at(i)->width();
  }
  return sum;
}

int ColumnList::setWidths(vector<uint32_t> const& widths) {
  // Surplus widths are ignored, and columns without a given width keep theirs.
  int count = std::min(int(widths.size()), userCount());
  for (int i = 0; i < count; ++i)
    at(i + internalCount)->setWidth(int(widths[uint32_t(i)]));
  return count;
}

void ColumnList::getWidths(vector<uint32_t>& widths) const {
  widths.clear();
  // Hidden columns are included, so positions match those setWidths expects.
  for (int i = internalCount; i < size(); ++i)
    widths.push_back(uint32_t(at(i)->width()));
}

void ColumnList::paintHeader(DC* dc, Rect const& header, vector<SortKey> const& keys, bool strict,
                             int pressed) {
  // The strict check below reads at(0), which needs at least one column.
  if (columns_.empty())
    return;
  ref_ptr<Brush> face = createSolidBrush(Color(COLOR_BTNFACE));
  dc->fillRect(header, face);

  ref_ptr<Pen> shadow = createSolidPen(Color(COLOR_BTNSHADOW));
  dc->selectPen(shadow);
  dc->line(header.left, header.bottom - 1, header.right, header.bottom - 1);
  // Starting one pixel early puts each separator on its column's last pixel: left 0 and width 50
  // give x = 49.
  int x = header.left - 1;
  dc->line(x, header.top, x, header.bottom - 1);
  for (int i = 0; i < size(); ++i) {
    if (!at(i)->visible())
      continue;
    x += at(i)->width();
    dc->line(x, header.top, x, header.bottom - 1);
  }

  ref_ptr<Pen> highlight = createSolidPen(Color(COLOR_BTNHIGHLIGHT));
  ref_ptr<Brush> pressedFace = createSolidBrush(Color(COLOR_BTNFACE).scaled(87));
  dc->selectPen(highlight);
  if (strict && !at(0)->visible())
    dc->line(header.left, header.top, header.left, header.bottom - 1);
  x = header.left;
  for (int i = 0; i < size(); ++i) {
    TableColumn* c = at(i);
    if (!c->visible())
      continue;
    int w = c->width();
    if (i == pressed)
      dc->fillRect(Rect(x, header.top, x + w - 1, header.bottom - 1), pressedFace);
    // In strict mode the first column is lit at the bottom and right instead of the top and left,
    // so it looks sunken.
    if (i == 0 && strict) {
      dc->line(x, header.bottom - 2, x + w - 1, header.bottom - 2);
      dc->line(x + w - 2, header.top, x + w - 2, header.bottom - 1);
    } else {
      dc->line(x, header.top, x + w - 1, header.top);
      dc->line(x, header.top, x, header.bottom - 1);
    }
    x += w;
  }
  dc->line(x, header.top, header.right, header.top);
  dc->line(x, header.top, x, header.bottom - 1);

  dc->selectFont(getDefaultFont());
  dc->setTextColor(Color(COLOR_BTNTEXT));
  // Transparent text keeps the button face, pressed or not, visible behind the title.
  int oldMode = dc->setBkMode(TRANSPARENT);
  int textHeight = dc->getTextExtent("W").y;
  int y = header.top + (headerHeight() - textHeight) / 2;
  x = header.left;
  for (int i = 0; i < size(); ++i) {
    TableColumn* c = at(i);
    if (!c->visible())
      continue;
    int w = c->width();
    int space = w - 4;
    if (!strict && w > 12) {
      // Only the first two sort keys have arrows.
      for (uint32_t k = 0; k < keys.size() && k < 2; ++k) {
        if (keys[k].column != i)
          continue;
        // The first key gives 0 descending or 1 ascending, the second 2 or 3.
        int arrow = int(k) * 2 + (keys[k].ascending ? 1 : 0);
        if (Icon* icon = sortArrow(arrow))
          dc->drawIcon(x + 2 + w - 17, header.top + 2, icon, 0);
        // Room for the arrow: a width of 60 leaves 44 for the title instead of 56. Widths 13 to 15
        // go negative, and the title is then skipped.
        space = w - 16;
        break;
      }
    }
    int offset = 0;
    // Centres the first title: space 56 and text 20 give 18; a title that is too wide starts at 0.
    if (i == 0)
      offset = std::max(0, space - dc->getTextExtent(c->title()).x) / 2;
    if (space > 0)
      dc->textOutEllipsized(x + 2 + offset, y, c->title(), space);
    x += w;
  }
  dc->setBkMode(oldMode);
}
