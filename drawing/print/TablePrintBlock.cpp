// The table block: header row, rule, rows and separators, continued across pages.
#include "drawing/print/TablePrintBlock.h"

#include <cmath>

#include "drawing/TextBlock.h"

// Prints a table page by page, repeating the titles, rule and column separators on each page. The
// next object to print and the row number are kept between calls to print, so a call after a full
// page resumes where the last one stopped. A null current object means that no rows are left.
TablePrintBlock::TablePrintBlock(IEnum* objects) : objects_(objects) {
  current_ = objects_ ? objects_->next(nullptr) : nullptr;
}

void TablePrintBlock::addColumn(CellPainter const& paint, string const& title, int width) {
  columns_.push_back({paint, title, width});
}

// Columns are one h apart: with widths 100 and 50 and h 10, column 2 starts at 20 + 150 = 170.
int TablePrintBlock::columnOffset(uint32_t i, int h) const {
  int offset = int(i) * h;
  for (uint32_t j = 0; j < i; ++j)
    offset += columns_[j].width;
  return offset;
}

bool TablePrintBlock::print(cairo_t* cr, ScaledFont* font, Rect& area) {
  int h = int(font->getHeight());
  // The header takes two h and a row one more; the area is left untouched, which lets PrintDrawer
  // detect a block that never fits.
  if (area.height() < 3 * h)
    return true;
  int blockTop = area.top;
  // The titles' one line needs the font's whole height: within the truncated height no line
  // fitted and the header row stayed empty.
  int oneLine = int(std::ceil(font->getHeight()));
  for (uint32_t i = 0; i < columns_.size(); ++i) {
    TextBlock title;
    (void)title.setText(font, columns_[i].title, columns_[i].width, oneLine);
    title.draw(cr, area.left + columnOffset(i, h), area.top, 0);
  }
  double ruleY = area.top + h + h / 2;
  cairo_move_to(cr, area.left, ruleY);
  cairo_line_to(cr, area.right, ruleY);
  cairo_stroke(cr);
  area.top += 2 * h;
  bool full = false;
  while (current_) {
    if (area.height() < h) {
      full = true;
      break;
    }
    for (uint32_t i = 0; i < columns_.size(); ++i) {
      int offset = columnOffset(i, h);
      int right = offset + columns_[i].width;
      // A column crossing the right edge is cut there, and one starting beyond it is skipped
      // below.
      if (right > area.width())
        right = area.width();
      Rect cell(area.left + offset, area.top, area.left + right, area.top + h);
      if (cell.width() <= 0 || !columns_[i].paint)
        continue;
      // A text wider than its column stays inside its cell.
      cairo_save(cr);
      cairo_rectangle(cr, cell.left, cell.top, cell.width(), cell.height());
      cairo_clip(cr);
      columns_[i].paint(cr, current_, int(rowCounter_), cell);
      cairo_restore(cr);
    }
    area.top += h;
    // Advances only after printing, so a row that did not fit opens the next page.
    current_ = objects_->next(current_);
    ++rowCounter_;
  }
  if (columns_.size() >= 2) {
    int widths = 0;
    for (uint32_t i = 0; i + 1 < columns_.size(); ++i) {
      widths += columns_[i].width;
      // The middle of the gap: with first width 100 and h 10, x is 105, between 100 and 110.
      double x = area.left + h / 2 + widths + int(i) * h;
      cairo_move_to(cr, x, blockTop);
      cairo_line_to(cr, x, area.top);
    }
    cairo_stroke(cr);
  }
  return full;
}
